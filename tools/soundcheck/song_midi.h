// A song's events as a Standard MIDI File of format 1: a tempo track, then one track per
// pattern channel.
//
// Timing: one frame is kTicksPerFrame ticks, and a quarter note is kFramesPerQuarter
// frames (so tempo 0x18's 96-tick notes fill one quarter note). The tempo meta event says
// kMicrosecondsPerQuarter, 24 frames at 60.0988 frames a second rounded to the
// microsecond: a drift of about one part in a million, 0.6 ms in ten minutes. Every event
// lies on a frame.
//
// Tracks: 0 holds the song's name, the tempo and a 4/4 time signature. Tracks 1 and 2
// (pulse channels 0 and 1, MIDI channels 1 and 2) play the General MIDI square lead,
// track 3 (triangle, MIDI channel 3) the flute, an octave below a pulse of the same
// period; track 4 (noise) plays kNoiseHitNote on the percussion channel, MIDI channel 10.
// Every sounding note is one note on and one note off.
//
// Example: a pattern of tempo 0x18 whose channel 0 is "A4.1" gives track 1
//   00 ff 03 ..name..  00 c0 50  00 90 45 64  18 80 45 40  00 ff 2f 00
#ifndef TOOLS_SOUNDCHECK_SONG_MIDI_H_
#define TOOLS_SOUNDCHECK_SONG_MIDI_H_

#include <string>

#include "ostinato/music/pitch.h"
#include "ostinato/rom.h"
#include "ostinato/music/song.h"
#include "tools/soundcheck/title_events.h"
#include "tools/soundcheck/song_events.h"

namespace ostinato {

// MIDI ticks per frame.
constexpr int kTicksPerFrame = 4;
// Frames per quarter note.
constexpr int kFramesPerQuarter = 24;
// The file's division: ticks per quarter note.
constexpr int kTicksPerQuarter = kTicksPerFrame * kFramesPerQuarter;
// The tempo: round(24 / 60.0988 seconds) in microseconds.
constexpr int kMicrosecondsPerQuarter = 399342;
// The MIDI channel (counted from 0) of each pattern channel: 0, 1, 2 and the percussion
// channel 9.
constexpr int kMidiChannels[4] = {0, 1, 2, 9};
// The General MIDI programs (counted from 0) of the pulse tracks, Lead 1 (square), and
// of the triangle track, Flute.
constexpr int kPulseProgram = 80;
constexpr int kTriangleProgram = 73;
// The percussion note of a noise hit: General MIDI's acoustic snare.
constexpr int kNoiseHitNote = 38;
// The velocity of every note on, and of every note off.
constexpr int kNoteOnVelocity = 100;
constexpr int kNoteOffVelocity = 64;

// The MIDI note of a sounding note of pitch on voice: Pitch::note_number(), 12 lower on
// the triangle, kNoiseHitNote for noise. It may lie outside 0 to 127.
int midi_note(Voice voice, Pitch pitch);

// The file of the song's events; the tempo track is named song_name. Notes whose number
// lies outside 0 to 127 are left out, with a WARNING giving their count per channel.
std::string song_midi(const SongEvents& events, const std::string& song_name);

// The file of song, played by the main engine's rules (song_events.h) through its
// sequence once, in the music's own time: one MIDI tick is one tick of the game's music
// clock, so a unit is 24 ticks and a quarter note 4 units (kTicksPerQuarter). Each
// pattern starts with a marker on track 0 (pattern_marker.h: its number and tempo byte,
// or voicing bytes) and a tempo event that makes the pattern last its frames by the
// length table: round(frames / kFrameRate * 10^6 * 96 / ticks) microseconds per quarter
// (kMicrosecondsPerQuarter for tempo 0x18 of the standard table, where a unit is 6
// frames). A row whose durations round to frames plays each note within a frame of the
// game. On the voices' tracks a text event "rest" marks where each rest starts, and on
// the noise track "repeat" where the noise channel starts its notes again and the note's
// name where a hit has another pitch than the noise hit's G#3 (any pitch plays the hit). The tracks and
// notes are those of song_midi above; entries that name no pattern are skipped.
// Read as the game's engine reads it (Engine::clock), a channel 1 to 3 ends by its
// frames, so its ticks may run past channel 0's: the game then plays notes that start at
// or past the pattern's end in ticks. Such a channel of such a pattern goes by its frames
// instead: frame f at tick start + f * ticks / frames of the pattern (rounded, never
// before the note before, and before the pattern's end), which its tempo plays at the
// game's frame f; each note sounds to its frames' end, cut at the next note and at the
// pattern's end, and carries its note mark (pattern_marker.h: "A2.1", a noise hit "x.2",
// a rest "r.1") instead of "rest" and the noise hit's name. Its noise channel plays again from its frames' end,
// after "repeat", without marks. Notes that start at or past the pattern's frames are
// not played.
std::string song_midi(const Rom& rom, const Song& song, const std::string& song_name);

// The file of a title-screen song read in the title engine's format (title_events.h):
// the events of title_song_events(song, intro) as song_midi(events, song_name) writes
// them, and the marks of the song's text: a marker at each pattern's start with its two
// envelope bases (pattern_marker's voicing form), and on the voices' tracks text events
// "rest" where a rest starts, "length" where a note has a length command of its own,
// "n0" to "n4" where a noise sound starts, and "repeat" where the noise channel starts
// its notes again. In the intro pulse 2's track holds channel 0's echo and no marks.
std::string title_song_midi(const Song& song, bool intro, const std::string& song_name);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_SONG_MIDI_H_
