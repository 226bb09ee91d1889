// Song to frame-timed note events, following the game's main sound engine.
#include "tools/soundcheck/song_events.h"

#include <algorithm>

namespace ostinato {

// Channel 3 leaves the switch for the return below, which also gives every path a value.
Voice voice_of(Pattern::Channel channel) {
  switch (channel) {
    case Pattern::kChannel0:
    case Pattern::kChannel1:
      return Voice::kPulse;
    case Pattern::kChannel2:
      return Voice::kTriangle;
    case Pattern::kChannel3:
      break;
  }
  return Voice::kNoise;
}

int frame_length(const Rom& rom, Byte tempo, Note::Duration duration) {
  return frame_length(rom.image(), tempo, duration);
}

// The rest is tested first because it silences noise too. On the other voices period 0x200 is
// silent, its low byte being 0, while 0x101 sounds.
bool sounds(Voice voice, Pitch pitch) {
  if (pitch.is_rest()) return false;
  if (voice == Voice::kNoise) return true;
  return (pitch.value() & 0xff) != 0;
}

namespace {

// Lays the channel's notes from start on, cut at end; with repeat, starts them over from
// the first note until end is reached. Returns nothing: the events go to out.
void place_notes(const Rom& rom, Byte tempo, Voice voice, const std::vector<Note>& notes,
                 int64_t start, int64_t end, bool repeat, std::vector<NoteEvent>& out) {
  int64_t pass_length = 0;
  for (const Note& note : notes) pass_length += frame_length(rom, tempo, note.duration());
  // Also covers a channel without notes. With repeat, the loop below would otherwise never end, as
  // frame would stay at start.
  if (pass_length == 0) return;  // nothing advances time: no pass can end
  int64_t frame = start;
  do {
    for (const Note& note : notes) {
      if (frame >= end) return;
      // Cuts the note at the pattern's end: with end 130, a note of 12 frames at 124 gets 6.
      const int64_t length = std::min<int64_t>(frame_length(rom, tempo, note.duration()),
                                               end - frame);
      // Notes of no length are dropped, which keeps every event at least one frame long. Silent
      // notes add no event but still move frame on.
      if (length > 0 && sounds(voice, note.pitch())) {
        out.push_back(NoteEvent{frame, length, note.pitch()});
      }
      frame += length;
    }
  } while (repeat && frame < end);
}

}  // namespace

int64_t add_pattern_events(const Rom& rom, const Pattern& pattern, int64_t start,
                           SongEvents& events) {
  int64_t length = 0;
  // Channel 0 is measured before any channel is placed, since its length is the end for all four.
  // If it is empty, the pattern takes no frames and no channel gets an event.
  for (const Note& note : pattern.notes(Pattern::kChannel0)) {
    length += frame_length(rom, pattern.tempo(), note.duration());
  }
  const int64_t end = start + length;
  for (Pattern::Channel channel : Pattern::kChannels) {
    const Voice voice = voice_of(channel);
    place_notes(rom, pattern.tempo(), voice, pattern.notes(channel), start, end,
                voice == Voice::kNoise, events.channels[channel]);
  }
  return length;
}

SongEvents song_events(const Rom& rom, const Song& song) {
  SongEvents events;
  for (Byte entry : song.sequence()) {
    // A skipped entry takes no time: the next pattern starts where the last one ended.
    if (entry.value() >= song.pattern_count()) {
      ++events.skipped_entries;
      continue;
    }
    // The length so far is the pattern's start. add_pattern_events() leaves events.length alone,
    // so it is added once, here: patterns of 16, 6 and 16 frames start at 0, 16 and 22.
    events.length += add_pattern_events(rom, song.patterns()[entry.value()], events.length,
                                        events);
  }
  return events;
}

std::ostream& operator<<(std::ostream& out, const NoteEvent& event) {
  return out << "{start " << event.start << ", length " << event.length << ", "
             << event.pitch << "}";
}

// Frame 601 starts at about 10.0 seconds.
double frame_seconds(int64_t frame) { return static_cast<double>(frame) / kFrameRate; }

}  // namespace ostinato
