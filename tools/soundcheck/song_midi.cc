// Song events to a Standard MIDI File.
#include "tools/soundcheck/song_midi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/formats/music_format.h"
#include "tools/soundcheck/midi_writer.h"
#include "tools/soundcheck/pattern_marker.h"

namespace ostinato {
namespace {

// The names of the channel tracks.
constexpr const char* kTrackNames[4] = {"Pulse 1", "Pulse 2", "Triangle", "Noise"};

uint32_t ticks(int64_t frame) { return static_cast<uint32_t>(frame * kTicksPerFrame); }

// A note of a channel timed by the game's frames, placed in the pattern's ticks.
struct Placed {
  uint32_t at = 0;    // the MIDI tick where it starts
  uint32_t stop = 0;  // where it stops sounding: its frames' end, the next note's start or
                      // the pattern's end, whichever comes first
  const Note* note = nullptr;
  bool first_pass = true;  // false for the noise channel's notes played again
};

// The notes of a channel that the game plays in a pattern of frames frames, from MIDI tick
// start to end: each at its frame mapped into the pattern's ticks (frame f at start + f *
// (end - start) / frames, rounded), so that the pattern's tempo plays it at the game's
// frame; never before the note before it nor at or past end. Notes that start at or after
// frame frames are not played; the noise channel plays its notes again from its end to
// the pattern's.
std::vector<Placed> place_by_frames(const Rom& rom, Byte tempo, const std::vector<Note>& notes,
                                    bool noise, int64_t frames, uint32_t start, uint32_t end) {
  std::vector<Placed> out;
  const double ticks_per_frame = static_cast<double>(end - start) / static_cast<double>(frames);
  const auto tick_of = [&](int64_t frame) {
    return start + static_cast<uint32_t>(std::llround(static_cast<double>(frame) *
                                                      ticks_per_frame));
  };
  int64_t pass = 0;
  for (const Note& note : notes) pass += frame_length(rom, tempo, note.duration());
  int64_t frame = 0;
  bool first_pass = true;
  uint32_t last = start;
  while (frame < frames) {
    for (const Note& note : notes) {
      if (frame >= frames) break;
      const int64_t after = frame + frame_length(rom, tempo, note.duration());
      const uint32_t at = std::min(std::max(tick_of(frame), last), end - 1);
      out.push_back(Placed{at, std::min(tick_of(std::min(after, frames)), end), &note,
                           first_pass});
      last = at;
      frame = after;
    }
    first_pass = false;
    if (!noise || pass == 0) break;
  }
  for (size_t i = 0; i + 1 < out.size(); ++i) out[i].stop = std::min(out[i].stop, out[i + 1].at);
  return out;
}

// The name and the instrument of channel's track, at its start.
void start_voice_track(Pattern::Channel channel, MidiTrack* track) {
  const Voice voice = voice_of(channel);
  const int midi_channel = kMidiChannels[channel];
  track->add_name(0, kTrackNames[channel]);
  if (voice == Voice::kPulse) track->add_program(0, midi_channel, kPulseProgram);
  if (voice == Voice::kTriangle) track->add_program(0, midi_channel, kTriangleProgram);
}

}  // namespace

int midi_note(Voice voice, Pitch pitch) {
  switch (voice) {
    case Voice::kPulse:
      return pitch.note_number();
    case Voice::kTriangle:
      return pitch.note_number() - 12;
    case Voice::kNoise:
      break;
  }
  return kNoiseHitNote;
}

namespace {

// Calls add(start, end, key) for each event of channel, in order, whose note MIDI has
// (start and end in frames); warns of the notes left out, whose note numbers lie outside
// 0 to 127.
template <typename Add>
void for_each_midi_note(const std::vector<NoteEvent>& events, Pattern::Channel channel,
                        Add add) {
  const Voice voice = voice_of(channel);
  int left_out = 0;
  for (const NoteEvent& event : events) {
    const int note = midi_note(voice, event.pitch);
    if (note < 0 || note > 127) {
      ++left_out;
      continue;
    }
    add(event.start, event.start + event.length, note);
  }
  if (left_out > 0) {
    LOG(WARNING) << "Left out of the MIDI file " << left_out << " note(s) of channel "
                 << channel << " whose note numbers lie outside 0 to 127";
  }
}

}  // namespace

std::string song_midi(const SongEvents& events, const std::string& song_name) {
  const uint32_t end = ticks(events.length);
  std::vector<MidiTrack> tracks(5);
  tracks[0].add_name(0, song_name);
  tracks[0].add_tempo(0, kMicrosecondsPerQuarter);
  tracks[0].add_time_signature(0, 4, 2);
  tracks[0].end(end);
  for (Pattern::Channel channel : Pattern::kChannels) {
    MidiTrack& track = tracks[channel + 1];
    const int midi_channel = kMidiChannels[channel];
    start_voice_track(channel, &track);
    for_each_midi_note(events.channels[channel], channel,
                       [&](int64_t start, int64_t stop, int note) {
                         track.add_note_on(ticks(start), midi_channel, note, kNoteOnVelocity);
                         track.add_note_off(ticks(stop), midi_channel, note, kNoteOffVelocity);
                       });
    track.end(end);
  }
  return midi_file(tracks, kTicksPerQuarter);
}

std::string song_midi(const Rom& rom, const Song& song, const std::string& song_name) {
  std::vector<MidiTrack> tracks(5);
  tracks[0].add_name(0, song_name);
  tracks[0].add_time_signature(0, 4, 2);
  for (Pattern::Channel channel : Pattern::kChannels) {
    MidiTrack& track = tracks[channel + 1];
    start_voice_track(channel, &track);
  }
  std::array<int, 4> left_out = {0, 0, 0, 0};
  uint32_t start = 0;
  for (Byte entry : song.sequence()) {
    if (entry.value() >= song.pattern_count()) continue;
    const Pattern& pattern = song.patterns()[entry.value()];
    // The engine's clock says whether channels end by their frames, as the game plays.
    const bool by_frames = rom.engine().clock(rom.image(), pattern.tempo()).in_frames();
    const uint32_t length = static_cast<uint32_t>(pattern.length(Pattern::kChannel0));
    int64_t frames = 0;
    for (const Note& note : pattern.notes(Pattern::kChannel0)) {
      frames += frame_length(rom, pattern.tempo(), note.duration());
    }
    int64_t tempo = kMicrosecondsPerQuarter;
    if (length > 0 && frames > 0) {
      tempo = std::llround(static_cast<double>(frames) / kFrameRate * 1e6 * kTicksPerQuarter /
                           length);
      tempo = std::min<int64_t>(std::max<int64_t>(tempo, 1), 0xffffff);
    }
    tracks[0].add_marker(start, pattern_marker(entry.value() + 1, pattern.tempo().value(),
                                               pattern.voicing1().value(),
                                               pattern.voicing2().value()));
    tracks[0].add_tempo(start, static_cast<uint32_t>(tempo));
    const uint32_t end = start + length;
    for (Pattern::Channel channel : Pattern::kChannels) {
      MidiTrack& track = tracks[channel + 1];
      const Voice voice = voice_of(channel);
      const int midi_channel = kMidiChannels[channel];
      const std::vector<Note>& notes = pattern.notes(channel);
      uint32_t pass = 0;
      for (const Note& note : notes) pass += static_cast<uint32_t>(note.length());
      // The game's engine ends a channel by its frames: one whose ticks run past channel
      // 0's would lose notes that the game plays, so it goes by its frames, each note
      // with its mark (the first time through), which carries its duration.
      if (by_frames && channel != Pattern::kChannel0 && pass > length && length > 0 &&
          frames > 0) {
        for (const Placed& p : place_by_frames(rom, pattern.tempo(), notes,
                                               voice == Voice::kNoise, frames, start, end)) {
          if (!p.first_pass && p.note == &notes.front()) track.add_text(p.at, kRepeatText);
          if (p.first_pass) track.add_text(p.at, note_mark(*p.note, voice == Voice::kNoise));
          const int key = midi_note(voice, p.note->pitch());
          if (p.stop <= p.at || !sounds(voice, p.note->pitch())) continue;
          if (key < 0 || key > 127) {
            ++left_out[channel];
            continue;
          }
          track.add_note_on(p.at, midi_channel, key, kNoteOnVelocity);
          track.add_note_off(p.stop, midi_channel, key, kNoteOffVelocity);
        }
        continue;
      }
      uint32_t at = start;
      bool first_pass = true;
      while (pass > 0 && at < end) {
        if (!first_pass) track.add_text(at, kRepeatText);
        for (const Note& note : notes) {
          if (at >= end) break;
          const uint32_t stop = std::min(end, at + static_cast<uint32_t>(note.length()));
          if (stop > at && note.pitch().is_rest()) track.add_text(at, kRestText);
          // Any pitch of the noise channel plays the one hit; the name says which it was.
          if (stop > at && voice == Voice::kNoise && !note.pitch().is_rest() &&
              note.pitch() != noise_pitch()) {
            track.add_text(at, note.pitch().to_string());
          }
          const int key = midi_note(voice, note.pitch());
          if (stop > at && sounds(voice, note.pitch())) {
            if (key < 0 || key > 127) {
              ++left_out[channel];
            } else {
              track.add_note_on(at, midi_channel, key, kNoteOnVelocity);
              track.add_note_off(stop, midi_channel, key, kNoteOffVelocity);
            }
          }
          at = stop;
        }
        first_pass = false;
        if (voice != Voice::kNoise) break;
      }
    }
    start = end;
  }
  for (Pattern::Channel channel : Pattern::kChannels) {
    if (left_out[channel] > 0) {
      LOG(WARNING) << "Left out of the MIDI file " << left_out[channel]
                   << " note(s) of channel " << channel
                   << " whose note numbers lie outside 0 to 127";
    }
  }
  for (MidiTrack& track : tracks) track.end(start);
  return midi_file(tracks, kTicksPerQuarter);
}

std::string title_song_midi(const Song& song, bool intro, const std::string& song_name) {
  const SongEvents events = title_song_events(song, intro);
  // The notes as song_midi writes them, and the marks merged in by tick.
  std::vector<MidiTrack> tracks(5);
  tracks[0].add_name(0, song_name);
  tracks[0].add_tempo(0, kMicrosecondsPerQuarter);
  tracks[0].add_time_signature(0, 4, 2);
  // The marks of each channel by frame, in order.
  std::array<std::vector<std::pair<int64_t, std::string>>, 4> marks;
  int64_t start = 0;
  for (Byte entry : song.sequence()) {
    if (entry.value() >= song.pattern_count()) continue;
    const Pattern& pattern = song.patterns()[entry.value()];
    int64_t length = 0;
    for (const Note& note : pattern.notes(Pattern::kChannel0)) length += note.title_frames();
    tracks[0].add_marker(ticks(start), pattern_marker(entry.value() + 1, 0,
                                                      pattern.voicing1().value(),
                                                      pattern.voicing2().value()));
    const int64_t end = start + length;
    for (Pattern::Channel channel : Pattern::kChannels) {
      if (intro && channel == Pattern::kChannel1) continue;
      const std::vector<Note>& notes = pattern.notes(channel);
      int64_t pass = 0;
      for (const Note& note : notes) pass += note.title_frames();
      int64_t at = start;
      bool first_pass = true;
      while (pass > 0 && at < end) {
        if (!first_pass) marks[channel].push_back({at, kRepeatText});
        for (const Note& note : notes) {
          if (at >= end) break;
          if (note.explicit_length()) marks[channel].push_back({at, kLengthText});
          if (note.is_noise_sound()) {
            marks[channel].push_back({at, note.name()});
          } else if (note.pitch().is_rest()) {
            marks[channel].push_back({at, kRestText});
          }
          at += std::min<int64_t>(note.title_frames(), end - at);
        }
        first_pass = false;
        if (channel != Pattern::kChannel3) break;
      }
    }
    start = end;
  }
  tracks[0].end(ticks(events.length));
  for (Pattern::Channel channel : Pattern::kChannels) {
    MidiTrack& track = tracks[channel + 1];
    const int midi_channel = kMidiChannels[channel];
    start_voice_track(channel, &track);
    // Note offs, then marks, then note ons at each tick.
    struct Event {
      int64_t frame;
      int order;  // 0 off, 1 mark, 2 on
      int key;
      std::string text;
    };
    std::vector<Event> list;
    for_each_midi_note(events.channels[channel], channel,
                       [&](int64_t start, int64_t stop, int note) {
                         list.push_back(Event{start, 2, note, ""});
                         list.push_back(Event{stop, 0, note, ""});
                       });
    for (const auto& [frame, text] : marks[channel]) list.push_back(Event{frame, 1, 0, text});
    std::stable_sort(list.begin(), list.end(), [](const Event& a, const Event& b) {
      return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    for (const Event& e : list) {
      if (e.order == 0) track.add_note_off(ticks(e.frame), midi_channel, e.key, kNoteOffVelocity);
      if (e.order == 1) track.add_text(ticks(e.frame), e.text);
      if (e.order == 2) track.add_note_on(ticks(e.frame), midi_channel, e.key, kNoteOnVelocity);
    }
    track.end(ticks(events.length));
  }
  return midi_file(tracks, kTicksPerQuarter);
}

}  // namespace ostinato
