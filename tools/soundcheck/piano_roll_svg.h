// A piano roll drawn as an SVG document: one lane per voice, time running right in
// seconds.
//
//   top        the song's title and the image's name; with an original, its name and
//              how many notes differ
//   patterns   above the lanes, a dashed line down through them where each pattern
//              starts, with its pattern number; a solid line marked "loop" where the
//              game plays the song again
//   pulse 1, pulse 2, triangle
//              note bars on a pitch axis of kSemitoneHeight pixels a semitone, a labelled
//              line under each C; each bar carries its note as text (<title>: "A4 at
//              1.20 s for 0.40 s", the name the music text gives the period)
//   noise      a short stroke at each hit
// Bars are a pixel shorter than their notes, so that repeated notes stand apart.
//   bottom     the time axis in seconds
// The colours are Okabe and Ito's, which stay apart for colour-blind readers, and the
// voices differ by lane too. With an original, its notes are drawn in grey under the
// new ones; a new note that differs is drawn in kDiffersColour, and an original note
// that is gone has a kDiffersColour outline.
//
// Each bar is a <rect class="note"> (or "note differs"; "original", "original gone"
// under them) inside the lane's <g class="lane" id="pulse1"> (pulse2, triangle, noise),
// with the note's frames and period in data-start, data-length and data-period, for
// tools that read the picture back.
//
// Example:
//   std::string svg = piano_roll_svg(roll);             // roll: piano_roll.h
//   std::string diff = piano_roll_svg(edited, &original);
#ifndef TOOLS_SOUNDCHECK_PIANO_ROLL_SVG_H_
#define TOOLS_SOUNDCHECK_PIANO_ROLL_SVG_H_

#include <string>

#include "tools/soundcheck/piano_roll.h"

namespace ostinato {

// The layout, in pixels: x of frame f is kLeftMargin + f / kFrameRate * kPixelsPerSecond.
constexpr double kPixelsPerSecond = 100.0;
constexpr double kLeftMargin = 64.0;
constexpr int kSemitoneHeight = 6;

// The colours of the lanes by channel, of the notes that differ, and of the original's.
extern const char* const kLaneColours[4];  // "#0072B2", "#009E73", "#E69F00", "#CC79A7"
extern const char kDiffersColour[];        // "#D55E00"
extern const char kOriginalColour[];       // "#BBBBBB"
// The lanes' ids and names by channel: "pulse1" / "pulse 1", ..., "noise" / "noise".
extern const char* const kLaneIds[4];
extern const char* const kLaneNames[4];

// The SVG document of roll; with original (not null), drawn over it, the differences of
// note_diff(roll, *original) marked.
std::string piano_roll_svg(const PianoRoll& roll, const PianoRoll* original = nullptr);

// text with &, <, >, " and ' written as XML's character references.
std::string xml_escaped(const std::string& text);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_PIANO_ROLL_SVG_H_
