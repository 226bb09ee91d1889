// A song laid out for a picture: the notes of each voice and where each pattern starts,
// in frames, for one pass of the song after its intro, as the game plays them.
//
// The game starts a theme by playing its intro first (TownIntro before TownTheme; the
// title screen's TitleIntro before TitleThemeStart) and then loops the theme, so the
// picture of a theme is the intro's pass followed by the theme's, with the loop point at
// the theme's start. A song without an intro (or whose intro plays nothing) loops from
// frame 0.
//
// Example:
//   PianoRoll roll;
//   roll.title = "TownTheme";
//   append_part(roll, "TownIntro", intro_events, intro_marks);
//   roll.loop = roll.length;                 // the theme starts here
//   append_part(roll, "TownTheme", theme_events, theme_marks);
//   roll.lanes[0]                            // the intro's channel 0 notes, then the theme's
#ifndef TOOLS_SOUNDCHECK_PIANO_ROLL_H_
#define TOOLS_SOUNDCHECK_PIANO_ROLL_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/rom.h"
#include "ostinato/music/song.h"
#include "tools/soundcheck/song_events.h"

namespace ostinato {

// Where one pattern of the sequence starts.
struct PatternMark {
  int64_t frame = 0;  // the first frame, from the picture's start
  int number = 1;     // the pattern number as the sequence line writes it, from 1
  std::string song;   // the song the pattern belongs to, such as "TownIntro"
};

// A song's picture in frames: a value, drawn by piano_roll_svg.h.
struct PianoRoll {
  std::string title;  // the song's name, such as "TownTheme"
  std::string image;  // the image's name, such as "game.nes"
  // The sounding notes of channels 0 to 3 (pulse 1, pulse 2, triangle, noise), in time
  // order, never overlapping within a lane.
  std::array<std::vector<NoteEvent>, 4> lanes;
  std::vector<PatternMark> patterns;  // in time order
  int64_t loop = 0;    // the frame from which the game plays the song again
  int64_t length = 0;  // frames of the whole picture
};

// The song that the game plays before title, or SongTitle::kNone when it has none.
Rom::SongTitle intro_of(Rom::SongTitle title);

// The start of each sequence entry's pattern of song, from frame 0, skipping entries that
// name no pattern as song_events does; title_engine: the song is timed by the title
// engine's frames (title_events.h) instead of rom's length table.
std::vector<PatternMark> pattern_marks(const Rom& rom, const Song& song, bool title_engine,
                                       const std::string& name);

// Appends one song's pass to the end of roll: its events and its marks (from frame 0)
// moved by roll.length, which then grows by events.length.
void append_part(PianoRoll& roll, const SongEvents& events,
                 const std::vector<PatternMark>& marks);

// The roll's notes as one song's events, for the synthesis (wav_renderer.h).
SongEvents roll_events(const PianoRoll& roll);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_PIANO_ROLL_H_
