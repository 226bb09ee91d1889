// Title-screen songs from soundcheck's MIDI files.
#include "tools/transcribe/title_transcription.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "tools/soundcheck/pattern_marker.h"
#include "tools/transcribe/voice_assignment.h"

namespace ostinato {
namespace {

// What starts at a frame of a voice.
struct Start {
  int64_t frame = 0;
  // Stays -1 on the noise voice, whose MIDI notes are not read.
  int key = -1;    // a sounding note's key as written, or -1
  int sound = -1;  // a noise sound 0 to 4, or -1
  bool rest = false;
  bool length = false;  // a length command of its own
};

// Goes through the note text parser, so a key gets the same pitch as its written name would. A
// name that parses to no note gives the default Pitch, which is also what rests use below.
Pitch pitch_of_key(int key) {
  const std::vector<Note> named = Pattern::parse_notes(key_name(key) + ".1");
  return named.empty() ? Pitch() : named[0].pitch();
}

}  // namespace

// Collects the markers, then the starts of each voice by frame, and last cuts the starts at each
// marker into patterns. Durations come from the distance between starts, not from the ends of the
// MIDI notes.
absl::StatusOr<Song> title_song_from_marks(const MidiFile& file, bool intro) {
  auto frame_of = [&file](int64_t tick) {
    // A quarter note is 24 frames: at division 480, tick 50 is 2.5 frames and rounds to 3.
    return std::llround(static_cast<double>(tick) * 24 / file.division);
  };
  struct Marker {
    int64_t frame;
    PatternMarker mark;
  };
  std::vector<Marker> markers;
  for (const MidiText& text : file.markers) {
    Marker m{frame_of(text.tick), {}};
    // Marker texts that do not parse as pattern markers are skipped.
    if (parse_pattern_marker(text.text, &m.mark)) markers.push_back(m);
  }
  if (markers.empty()) {
    return absl::InvalidArgumentError(
        "a title-screen song is read back only from a MIDI file that soundcheck "
        "--game_engine wrote of it, with its pattern markers; this file has none");
  }
  std::array<const MidiTrackData*, 4> tracks = {nullptr, nullptr, nullptr, nullptr};
  for (const MidiTrackData& track : file.tracks) {
    for (int v = 0; v < 4; ++v) {
      // Of two tracks with the same name, the later one is used.
      if (track.name == kVoiceTrackNames[v]) tracks[v] = &track;
    }
  }
  for (int v = 0; v < 4; ++v) {
    if (tracks[v] == nullptr) {
      return absl::InvalidArgumentError(absl::StrCat(
          "the file has pattern markers and no track named \"", kVoiceTrackNames[v], "\""));
    }
  }
  const int64_t song_end = frame_of(file.end);

  // The starts of each voice, by frame.
  std::array<std::map<int64_t, Start>, 4> starts;
  // Kept apart from the starts because a repeat ends a channel's notes and starts none.
  std::array<std::vector<int64_t>, 4> repeats;
  for (int v = 0; v < 4; ++v) {
    if (intro && v == kPulse2Voice) continue;  // the echo of channel 0
    // Everything at one frame shares one Start, so a length mark joins the note or rest that
    // begins there, whichever is read first.
    auto at = [&](int64_t frame) -> Start& {
      Start& s = starts[v][frame];
      s.frame = frame;
      return s;
    };
    if (v != kNoiseVoice) {
      for (const MidiNote& note : tracks[v]->notes) {
        at(frame_of(note.start)).key = note.key + (v == kTriangleVoice ? 12 : 0);
      }
    }
    for (const MidiText& text : tracks[v]->texts) {
      const int64_t frame = frame_of(text.tick);
      if (text.text == kRestText) at(frame).rest = true;
      if (text.text == kLengthText) at(frame).length = true;
      if (text.text == kRepeatText) repeats[v].push_back(frame);
      if (text.text.size() == 2 && text.text[0] == 'n' && text.text[1] >= '0' &&
          text.text[1] < '0' + Note::kTitleNoiseSounds) {
        at(frame).sound = text.text[1] - '0';
      }
    }
  }

  Song song;
  std::map<int, size_t> by_number;
  std::vector<Pattern> patterns;
  std::vector<Byte> sequence;
  for (size_t i = 0; i < markers.size(); ++i) {
    const int64_t begin = markers[i].frame;
    const int64_t end = i + 1 < markers.size() ? markers[i + 1].frame : song_end;
    // A marker with no frames before the next one adds neither a pattern nor a sequence entry.
    if (end <= begin) continue;
    std::array<std::vector<Note>, 4> channels;
    for (int v = 0; v < 4; ++v) {
      int64_t cut = end;
      for (int64_t r : repeats[v]) {
        // The earliest repeat inside the pattern ends the channel; one exactly at begin does not
        // count, as it would leave the channel empty.
        if (r > begin && r < cut) cut = r;
      }
      auto it = starts[v].lower_bound(begin);
      while (it != starts[v].end() && it->first < cut) {
        const Start& s = it->second;
        ++it;
        // The last start lasts to the cut: starts at frames 0 and 12 with a cut at 48 last 12 and
        // 36 frames.
        const int64_t next = it != starts[v].end() && it->first < cut ? it->first : cut;
        // Clamped before the cast, so that a huge gap cannot wrap round to a length that looks
        // valid.
        const Note::Duration duration = Note::title_duration(
            static_cast<int>(std::min<int64_t>(next - s.frame, std::numeric_limits<int>::max())));
        if (duration == Note::kNoCode) {
          return absl::InvalidArgumentError(absl::StrCat(
              "a note of ", kVoiceNames[v], " at frame ", s.frame, " lasts ", next - s.frame,
              " frames, which the title engine's length commands cannot set"));
        }
        if (v == kNoiseVoice && s.sound >= 0) {
          // Sound 3 gives the byte 2 + 4 * 3 = 14.
          channels[v].push_back(Note::title_noise(static_cast<uint8_t>(2 + 4 * s.sound),
                                                  duration, s.length));
        } else if (s.key >= 0 && !s.rest) {
          channels[v].push_back(Note::title(pitch_of_key(s.key), duration, s.length));
        } else {
          // Reached by a rest mark, even with a note at the same frame, by a length mark standing
          // alone, and by a noise start without a sound.
          channels[v].push_back(Note::title(Pitch(), duration, s.length));
        }
      }
    }
    const PatternMarker& m = markers[i].mark;
    const Pattern pattern(Byte(static_cast<uint8_t>(m.voicing1)),
                          Byte(static_cast<uint8_t>(m.voicing2)), channels[0], channels[1],
                          channels[2], channels[3]);
    // The first marker with a given number supplies the pattern; later ones only add its index to
    // the sequence.
    auto found = by_number.find(m.number);
    size_t index = patterns.size();
    if (found != by_number.end()) {
      index = found->second;
    } else {
      by_number[m.number] = index;
      patterns.push_back(pattern);
    }
    // Indices stop at 254 and the sequence at 255 entries, so each index fits the byte it is
    // stored in.
    if (index > 254 || sequence.size() >= 255) {
      return absl::InvalidArgumentError(
          "the file marks more than 255 patterns or sequence entries, more than a song holds");
    }
    sequence.push_back(Byte(static_cast<uint8_t>(index)));
  }
  // Patterns in the order of their numbers.
  std::vector<size_t> renumber(patterns.size());
  size_t n = 0;
  // The map runs by ascending number, while index is the order of first appearance. Markers 5, 2,
  // 5 give the sequence 0 1 0; pattern 2 is added first, so renumber turns that into 1 0 1.
  for (const auto& [number, index] : by_number) {
    renumber[index] = n++;
    song.add_pattern(patterns[index]);
  }
  // Must follow the loop above, which fills renumber for every index in the sequence.
  for (Byte& entry : sequence) entry = Byte(static_cast<uint8_t>(renumber[entry.value()]));
  song.set_sequence(sequence);
  return song;
}

}  // namespace ostinato
