// The title engine's note data: decoding, encoding, and what it cannot store.
#include "ostinato/formats/title_format.h"

#include <algorithm>
#include <sstream>

#include "absl/log/log.h"

namespace ostinato {
namespace {

// Tells the channels on which byte 0x00 is a note; on channels 0 and 3 it ends the data.
bool is_pulse_or_triangle(Pattern::Channel channel) {
  return channel == Pattern::kChannel1 || channel == Pattern::kChannel2;
}

}  // namespace

// The length is both input and output: notes before the first length command use the caller's
// value, and the value in force at the end is left there. Channel 0 runs to its end byte whatever
// frames says; the other channels also stop once their notes fill frames.
TitleChannel TitleChannelReader::read(Address address, Pattern::Channel channel,
                                      uint64_t frames, int* length, ByteSet* touched) const {
  TitleChannel read;
  std::vector<Note>& notes = read.notes;
  if (channel != Pattern::kChannel0 && frames == 0) return read;  // the pattern is over
  uint64_t& total = read.frames;
  bool command = false;
  // The bytes read are one run from address on: added to touched once, where reading ends.
  const auto touch_to = [&](Address end) {
    if (touched != nullptr) touched->add(address, end.value() - address.value());
  };
  // The duration of the length in force, worked out again only when a command changes it.
  int duration_frames = *length;
  Note::Duration duration = Note::title_duration(duration_frames);
  // The bytes that the channel may take: 256 (the engine reaches them through a one-byte
  // index), or fewer where the image ends.
  const absl::Span<const uint8_t> bytes = image_.bytes(address, kMaxChannelBytes);
  notes.reserve(bytes.size());  // one block, however many notes the bytes hold
  for (size_t i = 0; i < bytes.size(); ++i) {
    const Address a = address + static_cast<int64_t>(i);
    const uint8_t b = bytes.data()[i];
    // A length command takes no time itself. It only marks the next note as having an explicit
    // length, and of several in a row the last one counts.
    if (b >= TitleTables::kLengthCommand) {
      *length = tables_.frames(b);
      command = true;
      continue;
    }
    if (b == 0x00 && !is_pulse_or_triangle(channel)) {
      // The end byte belongs to the run, hence a + 1.
      touch_to(a + 1);
      return read;
    }
    if (*length != duration_frames) {
      duration_frames = *length;
      duration = Note::title_duration(duration_frames);
    }
    if (channel == Pattern::kChannel3) {
      notes.push_back(Note::title_noise(b, duration, command));
    } else {
      const Pitch pitch = b == TitleTables::kRestByte ? Pitch() : tables_.period(b);
      notes.push_back(Note::title(pitch, duration, command));
    }
    command = false;
    total += static_cast<uint64_t>(*length);
    // Tested after the note is added, so the last note is kept whole and the total may pass
    // frames: with 96 frames and notes of 64, reading stops after the second note at 128.
    if (channel != Pattern::kChannel0 && total >= frames) {
      touch_to(a + 1);
      return read;
    }
  }
  const Address end = address + static_cast<int64_t>(bytes.size());
  // Falling out of the loop means the bytes ran out. If the image goes on past them, the limit of
  // kMaxChannelBytes was the cause; otherwise the image's end was.
  if (end.value() < Image::kSize) {
    LOG(WARNING) << "The title-screen notes at " << address << " end within "
                 << kMaxChannelBytes << " bytes neither with an end byte nor after "
                 << frames << " frames; they end there";
    touch_to(end);
    return read;
  }
  LOG(WARNING) << "The title-screen notes at " << address
               << " run to the end of the image; they end there";
  // For an address already past the image, the image's end would lie before the start; the larger
  // of the two makes the run empty instead of negative.
  touch_to(std::max(address, Address(Image::kSize)));
  return read;
}

std::vector<Byte> encode_title_channel(const std::vector<Note>& notes, Pattern::Channel channel,
                                       const TitleTables& tables, bool pad) {
  std::vector<Byte> bytes;
  // The most it can take: a length byte and a note byte for each note, and one end byte.
  bytes.reserve(2 * notes.size() + 1);
  // No length has been written yet, so a first note with a real duration gets its length byte even
  // when it is not explicit.
  Note::Duration previous = Note::kNoCode;
  for (const Note& note : notes) {
    // Three notes lasting 8, 8 and 16 frames, none explicit, become five bytes: length, note,
    // note, length, note.
    if (note.explicit_length() || note.duration() != previous) {
      bytes.push_back(Byte(tables.length_byte(note.duration()).value_or(TitleTables::kLengthCommand)));
      previous = note.duration();
    }
    // Each note writes exactly one note byte. One that the channel cannot play, such as a pitch on
    // channel 3, falls back to the rest byte; title_unstorable() is what reports such notes.
    uint8_t b = TitleTables::kRestByte;
    if (channel == Pattern::kChannel3) {
      if (note.is_noise_sound()) b = note.noise_byte();
    } else if (!note.is_noise_sound()) {
      b = tables.note_byte(note.pitch(), channel).value_or(TitleTables::kRestByte);
    }
    bytes.push_back(Byte(b));
  }
  if (pad) bytes.push_back(Byte(0));
  return bytes;
}

// Decides where the end byte 0x00 goes. Channel 0 needs it, as nothing else stops its reading.
// Channels 1 and 2 must not have it, since it would be a note there. Channel 3 gets it only when
// its notes fall short: with 96 frames on channel 0, a noise part of 48 is ended by the byte,
// while one of 96 is ended by the frame count.
bool title_pad(const Pattern& pattern, Pattern::Channel channel) {
  if (channel == Pattern::kChannel0) return true;
  if (channel != Pattern::kChannel3 || pattern.notes(channel).empty()) return false;
  return title_frames(pattern, channel) < title_frames(pattern, Pattern::kChannel0);
}

std::vector<Byte> encode_title_note_data(const Pattern& pattern, const TitleTables& tables,
                                         std::array<uint64_t, 4>* channel_bytes) {
  std::vector<Byte> bytes;
  for (Pattern::Channel channel : Pattern::kChannels) {
    // The sizes stored below include the end byte, so adding them up in channel order gives each
    // channel's offset in the data.
    const std::vector<Byte> part =
        encode_title_channel(pattern.notes(channel), channel, tables, title_pad(pattern, channel));
    (*channel_bytes)[channel] = part.size();
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

uint64_t title_frames(const Pattern& pattern, Pattern::Channel channel) {
  uint64_t frames = 0;
  for (const Note& note : pattern.notes(channel)) frames += note.title_frames();
  return frames;
}

uint64_t title_song_frames(const Song& song) {
  // Each pattern's frames once: a sequence may name one long pattern again and again.
  std::vector<uint64_t> pattern_frames;
  pattern_frames.reserve(song.pattern_count());
  for (const Pattern& pattern : song.patterns()) {
    // Channel 0 alone sets how long a pattern lasts.
    pattern_frames.push_back(title_frames(pattern, Pattern::kChannel0));
  }
  uint64_t frames = 0;
  for (const Byte entry : song.sequence()) {
    // A sequence entry that names no pattern of the song adds no time.
    if (entry.value() < pattern_frames.size()) frames += pattern_frames[entry.value()];
  }
  return frames;
}

// A title that the map lacks counts as 0 frames. The theme's start is in both sums: with an intro
// of 100 frames, a start of 200 and three further parts of 300 each, start is 300 and loop is
// 1100.
TitleTimes title_times(const SongMap& songs) {
  const auto frames = [&songs](SongTitle title) {
    const auto found = songs.find(title);
    return found != songs.end() ? title_song_frames(found->second) : 0;
  };
  TitleTimes times;
  times.start = frames(SongTitle::kTitleIntro) + frames(SongTitle::kTitleThemeStart);
  for (SongTitle title : {SongTitle::kTitleThemeStart, SongTitle::kTitleThemeBuildup,
                          SongTitle::kTitleThemeMain, SongTitle::kTitleThemeBreakdown}) {
    times.loop += frames(title);
  }
  return times;
}

// Returns the rest of a sentence about the note, or "" when it can be stored. The duration is
// looked at first, so a note with a wrong duration and a wrong pitch is told only of the duration.
std::string title_unstorable(const Note& note, Pattern::Channel channel,
                             const TitleTables& tables) {
  if (!note.has_title_duration() || !tables.length_byte(note.duration()).has_value()) {
    return "has a duration that the title engine cannot store; its durations are 1, 2, 3, 4, "
           "6, 8, 10, 12 and 16 units of 8 frames";
  }
  if (channel == Pattern::kChannel3) {
    // A noise sound may still be none of the five; its name is then "n?".
    if (note.is_noise_sound() && note.name() != "n?") return "";
    return "is not one of the noise channel's five sounds, n0 to n4: the title engine's noise "
           "channel plays no pitches and no rests";
  }
  if (note.is_noise_sound()) return "is a noise sound, which only channel 3 plays";
  if (tables.note_byte(note.pitch(), channel).has_value()) return "";
  // Asking again as channel 1 tells a pitch that only channel 0 lacks from one that the period
  // table does not hold at all.
  if (tables.note_byte(note.pitch(), Pattern::kChannel1).has_value()) {
    return "is " + tables.period(0x00).to_string() + ", which the title engine plays only on "
           "channels 1 and 2: on channel 0 its byte 0x00 ends the pattern";
  }
  return "is not a note of the title screen's period table, which holds " + tables.range() +
         " (and " + tables.period(0x00).to_string() + " on channels 1 and 2)";
}

// The two voicing bytes hold the envelope bases here and the tempo must be 0. Only the first
// problem is returned, and a tempo other than 0 is reported ahead of any wrong base.
std::string title_envelope_problem(const Pattern& pattern) {
  const Byte bases[] = {pattern.voicing1(), pattern.voicing2()};
  for (int channel = 0; channel < 2; ++channel) {
    bool known = false;
    for (uint8_t base : kTitleEnvelopeBases) known = known || bases[channel].value() == base;
    if (known && pattern.tempo().value() == 0) continue;
    std::ostringstream out;
    if (pattern.tempo().value() != 0) {
      out << "a title-screen pattern has no tempo byte but two numbers, the envelope bases of "
             "channels 0 and 1, each 0x00, 0x18 or 0x30";
    } else {
      out << "the envelope base " << bases[channel] << " of channel " << channel
          << " is none of the title engine's three, 0x00, 0x18 and 0x30";
    }
    return out.str();
  }
  return "";
}

// An empty channel is no problem. Against 96 frames on channel 0, a noise part of 48 passes and
// one of 104 does not, while channels 1 and 2 pass at 96 alone.
std::string title_length_problem(const Pattern& pattern, Pattern::Channel channel) {
  if (channel == Pattern::kChannel0 || pattern.notes(channel).empty()) return "";
  const uint64_t frames = title_frames(pattern, channel);
  const uint64_t frames0 = title_frames(pattern, Pattern::kChannel0);
  const bool noise = channel == Pattern::kChannel3;
  if (noise ? frames <= frames0 : frames == frames0) return "";
  std::ostringstream out;
  out << "channel " << static_cast<int>(channel) << " lasts " << frames
      << " frames and channel 0 " << frames0 << ": ";
  if (noise) {
    out << "the noise channel may be shorter than channel 0, and then plays again from its "
           "first note, but not longer";
  } else {
    out << "in a title-screen song channels 1 and 2 last exactly as long as channel 0";
  }
  return out.str();
}

}  // namespace ostinato
