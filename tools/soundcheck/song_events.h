// A song as the game's main sound engine plays it: for each channel, the notes that sound,
// each with its start and length in video frames.
//
// The engine runs once per frame. A note's length in frames comes from the length table in
// the image, indexed by the pattern's tempo byte and the note's duration code; the pattern
// lasts as long as channel 0's notes. A channel that runs past that end is cut there, one
// that ends early is silent for the rest of the pattern, except channel 3 (noise), which
// plays its notes again from the start of the pattern.
//
// Silence: the rest pitch, and on channels 0 to 2 any period whose low byte is 0. Channel
// 3 sounds one noise hit per note whose pitch is not the rest. (The engine takes a channel
// 3 byte of pitch offset 0 as silence and any other as a hit. The decoded note keeps only
// the pitch: a Rom read in Engine::game_main_engine() decodes offset 0 as the rest whatever
// the pitch table holds there; otherwise this relies on offset 0 decoding to the rest, as
// it does in every image that the system writes, whose pitch table starts with two rests.)
//
// Example, with the length table of tempo 0x18 (24 ticks are 6 frames):
//   pattern 0x18: ch0 "C4.4 r.1", ch3 "x.1"
//   events.channels[0]  // {start 0, length 24, C4}
//   events.channels[3]  // hits at frames 0, 6, 12, 18, 24
//   events.length       // 30
#ifndef TOOLS_SOUNDCHECK_SONG_EVENTS_H_
#define TOOLS_SOUNDCHECK_SONG_EVENTS_H_

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

#include "ostinato/music/note.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/rom.h"
#include "ostinato/music/song.h"
#include "ostinato/image/util.h"

namespace ostinato {

// Video frames per second of the NTSC console, the engine's rate.
constexpr double kFrameRate = 60.0988;

// The sound chip's voice that a pattern channel plays on.
enum class Voice { kPulse, kTriangle, kNoise };
// Channels 0 and 1 play on the pulses, 2 on the triangle, 3 on the noise channel.
Voice voice_of(Pattern::Channel channel);

// The note's length in frames in a pattern of tempo byte tempo, by rom's length table
// (note_length_table.h).
int frame_length(const Rom& rom, Byte tempo, Note::Duration duration);

// Whether a note of pitch sounds on voice (see the file comment for the rule).
bool sounds(Voice voice, Pitch pitch);

// One sounding note.
struct NoteEvent {
  int64_t start = 0;   // the first frame, counted from the song's start
  int64_t length = 0;  // frames, at least 1
  Pitch pitch;         // the period the chip gets; for noise hits the note's pitch

  friend bool operator==(const NoteEvent& a, const NoteEvent& b) {
    return a.start == b.start && a.length == b.length && a.pitch == b.pitch;
  }
};

// Writes "{start 100, length 24, A4}".
std::ostream& operator<<(std::ostream& out, const NoteEvent& event);

// A whole song's sounding notes.
struct SongEvents {
  // The events of each pattern channel in time order; they never overlap.
  std::array<std::vector<NoteEvent>, 4> channels;
  // The song's length in frames: the sum of its patterns' lengths.
  int64_t length = 0;
  // The number of sequence entries that named no pattern and were skipped.
  int skipped_entries = 0;
};

// The events of one pattern starting at frame start, appended to events; returns the
// pattern's length in frames (channel 0's).
int64_t add_pattern_events(const Rom& rom, const Pattern& pattern, int64_t start,
                           SongEvents& events);
// The events of the song playing its sequence once through. Entries that name no pattern
// are skipped and counted.
SongEvents song_events(const Rom& rom, const Song& song);

// The time in seconds at which frame starts: frame / kFrameRate.
double frame_seconds(int64_t frame);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_SONG_EVENTS_H_
