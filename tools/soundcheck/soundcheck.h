// The soundcheck run: load an image, apply a music text as modder would, and write one
// song as a MIDI file, a WAV file and/or a picture (SVG), and/or the whole (edited)
// soundtrack as an NSF file or as a folder of pictures and sounds for a browser. The
// image itself is never written.
//
// Example:
//   SoundcheckOptions options;
//   options.rom = "zelda2.nes";
//   options.song = "TownTheme";
//   options.wav = "out/town.wav";
//   run_soundcheck(options);   // logs "Wrote out/town.wav: 12.3 s"
#ifndef TOOLS_SOUNDCHECK_SOUNDCHECK_H_
#define TOOLS_SOUNDCHECK_SOUNDCHECK_H_

#include <string>

#include "absl/status/status.h"
#include "ostinato/formats/engine.h"

namespace ostinato {

// What to render, from the command line. Empty strings are flags not given.
struct SoundcheckOptions {
  std::string rom;        // the image to read
  std::string music;      // a music text to apply first; "-" is standard input
  std::string song;       // the song's name, as the music text names it
  std::string midi;       // where to write the MIDI file
  std::string wav;        // where to write the WAV file
  std::string nsf;        // where to write the NSF file; implies the game's main engine
  std::string svg;        // where to write the song's piano roll (SVG)
  std::string site;       // a folder to write every song's piano roll and sound into
  // An image whose songs the pictures are drawn over, read without the patch to apply
  // or the music text; the image itself means it as its file is.
  std::string against;
  // The engine the image is read in (Engine::chosen by --game_engine); as the game plays,
  // the WAV is rendered by running the image's sound code.
  Engine engine = Engine::main_engine();
  bool synth = false;     // with that engine, the WAV by soundcheck's own synthesis
  double seconds = 0.0;   // the length of a WAV of the sound code; 0 is one pass
};

// The first refusal of options, as an InvalidArgument error with its message; OK when
// soundcheck can run them. In this order: no --rom, no output, no --song for a MIDI, WAV
// or SVG file, an unknown song, seconds without a WAV of the sound code or out of range,
// two outputs to standard output, standard output at a terminal, an output that is an
// input (the image, the music text, the patch to apply, the original image) or another
// output, --against without a picture, a --site that is standard output, an input or not
// a folder, two inputs from standard input.
absl::Status check_soundcheck_options(const SoundcheckOptions& options);

// Renders the song, draws it, writes the NSF and the site, for options that
// check_soundcheck_options accepts. Returns 0 when everything was written. Every refusal
// is logged at FATAL and ends the program with status 1: a title-screen song of the
// title engine for the MIDI file or the synthesis, a song whose sequence names patterns it
// does not have, a song of no frames by the length table, a song longer than an hour, an
// image without the sound code where it must run, a music text or an output that cannot
// be opened, a refusal of the music text. A song without sequence entries is rendered as
// the game plays it, silent, with a WARNING. An image that cannot be read is logged at
// ERROR and gives 1.
int run_soundcheck(const SoundcheckOptions& options);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_SOUNDCHECK_H_
