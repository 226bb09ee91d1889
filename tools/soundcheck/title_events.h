// A title-screen song as the title screen's own engine plays it (title_format.h), as the
// same frame-timed note events as song_events.h.
//
// Each note lasts its length in frames (Note::title_frames); a pattern lasts as long as
// channel 0. Channels 1 and 2 last as long; the noise channel plays its notes again from
// the start until channel 0 ends, each of its sounds as one noise hit (of noise_pitch).
// TitleIntro is played in a mode of its own: pulse 1 (channel 1) leaves its own notes and
// plays channel 0's 8 frames later.
//
// Example:
//   pattern: ch0 "C4.4 r.1", ch3 "n0.1"   (units of 8 frames)
//   events.channels[0]  // {start 0, length 32, C4}
//   events.channels[3]  // hits at frames 0, 8, 16, 24, 32
#ifndef TOOLS_SOUNDCHECK_TITLE_EVENTS_H_
#define TOOLS_SOUNDCHECK_TITLE_EVENTS_H_

#include "ostinato/music/song.h"
#include "tools/soundcheck/song_events.h"

namespace ostinato {

// The frames by which pulse 1 follows channel 0 in the intro.
constexpr int64_t kTitleIntroEchoFrames = 8;

// The events of a title-screen song playing its sequence once through; intro: it is
// TitleIntro. Entries that name no pattern are skipped and counted.
SongEvents title_song_events(const Song& song, bool intro);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_TITLE_EVENTS_H_
