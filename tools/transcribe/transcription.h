// A MIDI file as one song of the game: voices chosen, chords made single notes, pitches
// fitted, the time quantized to the game's durations and cut into patterns.
//
// Time. A file with pattern markers (marker events "Pattern <n>, tempo <t>" or "Pattern
// <n>, voicing <a> <b>", as soundcheck writes them) is read at four units to a quarter
// note, each pattern from its marker to the next with the tempo byte (or voicing bytes)
// that the marker names, and the sequence as the markers follow each other; when its
// tracks carry soundcheck's names, a text event "rest" on a voice's track starts a rest
// (and only those rests are written), and "repeat" on the noise track ends the noise
// channel's notes for the pattern (the game plays them again from there); a voice that
// carries note marks in a pattern ("A2.1", "r.t2": soundcheck's channels timed by the
// game's frames) is exactly those notes there, and its MIDI notes there are not read.
// Any other file is cut into bars by its time signatures (4/4 until the first), each bar a
// pattern and identical bars one pattern. The unit and grid are the first of a sixteenth
// note, a sixteenth in thirds (for triplets), a thirty-second, an eighth and an eighth in
// thirds whose grid every onset lies within 1/32 of a quarter note of and whose unit a
// row of the length table plays within 25% of the file's tempo; failing that, of those
// close to the grid the best tempo match, and failing that the least error. Each bar's
// row is the one whose unit lasts nearest to the file's tempo at the bar's start (--tempo
// forces one). Notes of a voice are held up to the next one at most; a long note or one
// over a bar line becomes tied notes of its pitch, rests fill the gaps of the pulses and
// the triangle up to the bar's end, and a drum hit lasts up to the next (the last to its
// bar's end).
//
// Example:
//   TranscribeOptions options;
//   options.song = "TownTheme";
//   absl::StatusOr<Transcription> t = transcribe_midi(file, options, nullptr);
//   dump_song("TownTheme", t->song);              // the music text
//   t->report.lines(file)                         // what had to change
#ifndef TOOLS_TRANSCRIBE_TRANSCRIPTION_H_
#define TOOLS_TRANSCRIBE_TRANSCRIPTION_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "absl/status/statusor.h"
#include "ostinato/rom.h"
#include "ostinato/music/song.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/report.h"
#include "tools/transcribe/voice_assignment.h"

namespace ostinato {

// How to transcribe, from the command line.
struct TranscribeOptions {
  std::string song;  // the song's title, one of the 25
  std::optional<std::array<VoiceSource, 4>> voices;  // --voices; unset for the default
  ChordChoice chords = ChordChoice::kHighest;
  std::optional<int> tempo;  // --tempo: the row for every pattern, marked or not
  // The engine the song is fitted to without an image (with one, the image's): as the
  // game plays (--game_engine), the rows of the game's own image only (0x08 to 0x28).
  Engine engine = Engine::main_engine();
};

// The song and what was done to get it.
struct Transcription {
  Song song;
  // Always said: the voices' sources, the row(s) and unit chosen, the largest timing
  // error; whole-file items.
  std::vector<std::string> summary;
  // What had to change, each item at its MIDI tick.
  Report report;
};

// Transcribes file. rom, when not null, gives the length table, and the pitch budget of
// the song in it (pitch_fit.h). InvalidArgument when the song is no title, the file has no
// notes for any voice, --tempo is not a row of the length table, or a pattern would hold
// more than 255 sequence entries.
absl::StatusOr<Transcription> transcribe_midi(const MidiFile& file,
                                              const TranscribeOptions& options,
                                              const Rom* rom);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_TRANSCRIPTION_H_
