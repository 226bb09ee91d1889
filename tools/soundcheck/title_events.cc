// Title-screen song to frame-timed note events, following the title engine.
#include "tools/soundcheck/title_events.h"

#include <algorithm>
#include <vector>

#include "ostinato/formats/music_format.h"

namespace ostinato {
namespace {

// Lays the notes from start on, cut at end; with repeat, starts them over until end.
void place(const std::vector<Note>& notes, Voice voice, int64_t start, int64_t end,
           bool repeat, std::vector<NoteEvent>& out) {
  int64_t pass = 0;
  for (const Note& note : notes) pass += note.title_frames();
  if (pass == 0) return;  // nothing advances time
  int64_t frame = start;
  do {
    for (const Note& note : notes) {
      if (frame >= end) return;
      const int64_t length = std::min<int64_t>(note.title_frames(), end - frame);
      const Pitch pitch = note.is_noise_sound() ? noise_pitch() : note.pitch();
      if (length > 0 && sounds(voice, pitch)) out.push_back(NoteEvent{frame, length, pitch});
      frame += length;
    }
  } while (repeat && frame < end);
}

}  // namespace

SongEvents title_song_events(const Song& song, bool intro) {
  SongEvents events;
  for (Byte entry : song.sequence()) {
    if (entry.value() >= song.pattern_count()) {
      ++events.skipped_entries;
      continue;
    }
    const Pattern& pattern = song.patterns()[entry.value()];
    int64_t length = 0;
    for (const Note& note : pattern.notes(Pattern::kChannel0)) length += note.title_frames();
    const int64_t start = events.length;
    for (Pattern::Channel channel : Pattern::kChannels) {
      if (intro && channel == Pattern::kChannel1) continue;
      const Voice voice = voice_of(channel);
      place(pattern.notes(channel), voice, start, start + length, voice == Voice::kNoise,
            events.channels[channel]);
    }
    events.length += length;
  }
  if (intro) {
    // Pulse 1 echoes channel 0, up to the end of the song.
    for (NoteEvent event : events.channels[Pattern::kChannel0]) {
      event.start += kTitleIntroEchoFrames;
      if (event.start >= events.length) break;
      event.length = std::min(event.length, events.length - event.start);
      events.channels[Pattern::kChannel1].push_back(event);
    }
  }
  return events;
}

}  // namespace ostinato
