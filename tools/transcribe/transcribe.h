// The transcribe run: read a MIDI file (and an image), transcribe it as one song and
// print the song's music text on standard output, with the report on standard error.
//
// Example:
//   TranscribeRun run;
//   run.midi = "song.mid";
//   run.options.song = "TownTheme";
//   run_transcribe(run);     // prints "song TownTheme", its patterns and sequence
#ifndef TOOLS_TRANSCRIBE_TRANSCRIBE_H_
#define TOOLS_TRANSCRIBE_TRANSCRIBE_H_

#include <iostream>
#include <string>

#include "tools/transcribe/transcription.h"

namespace ostinato {

// What to transcribe, from the command line. Empty strings are flags not given.
struct TranscribeRun {
  std::string midi;  // the MIDI file; "-" is standard input
  std::string rom;   // an image whose length table and pitch table count
  TranscribeOptions options;
};

// Transcribes and prints to out. Returns 0 when the text was printed. Every refusal is
// logged at FATAL, with nothing printed, and ends the program with status 1: no --song,
// an unknown song, a MIDI file that cannot be read or is no Standard MIDI File (with the
// track and byte), one without notes, a --tempo that is no row. An image that cannot be
// read is logged at ERROR and gives 1. A title-screen song that the engine gives to the
// title engine (--game_engine) is read in the title engine's format from soundcheck's
// marks (title_transcription.h), and a file without them is refused.
int run_transcribe(const TranscribeRun& run, std::ostream& out = std::cout);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_TRANSCRIBE_H_
