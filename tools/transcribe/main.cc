// transcribe: turns a Standard MIDI File into the music text of one song of a Zelda 2
// ROM image, printed on standard output for modder.
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "absl/flags/flag.h"
#include "absl/log/log.h"
#include "tools/common/checks.h"
#include "tools/common/init.h"
#include "tools/transcribe/transcribe.h"
#include "tools/transcribe/voice_assignment.h"

// Turns the command line into a TranscribeRun and hands it to run_transcribe, whose result
// finish_tool makes into the exit code. The flags are read after init_tool has handled the
// arguments. A value that main rejects ends the program through LOG(QFATAL), so the code after
// each check can rely on it. Flags left empty leave the matching option at its own default.
ABSL_FLAG(std::string, song, "",
          "Name of the song the music text replaces, such as TownTheme (required).");
ABSL_FLAG(std::string, rom, "",
          "Path to a rom file (- reads standard input) whose note length table and pitch "
          "table the song must fit; it is never written.");
ABSL_FLAG(bool, game_engine, false,
          "Fit the song to the game's own image as modder --game_engine reads it: tempo "
          "rows 0x08 to 0x28, the pitch table's 32 slots.");
ABSL_FLAG(std::string, voices, "",
          "The sources of pulse 1, pulse 2, the triangle and the noise channel, separated by "
          "commas: t<n> (track n), c<n> (MIDI channel n) or - (none), such as t2,t3,t4,c10. "
          "By default soundcheck's track names, else the first three melodic tracks with "
          "notes by pitch, highest first, and channel 10 for noise.");
ABSL_FLAG(std::string, chords, "highest",
          "Which note of a chord a voice keeps: highest or lowest.");
// Kept as text so that an empty value can mean no override; main parses the number itself.
ABSL_FLAG(std::string, tempo, "",
          "The tempo byte (a row of the length table: 0x08, 0x10, ...; decimal, 0x hexadecimal "
          "or 0 octal) of every pattern, instead of the row nearest to the file's tempo.");

int main(int argc, char** argv) {
  const std::vector<char*> args = ostinato::init_tool(
      argc, argv,
      "Turns a Standard MIDI File into the music text of one song of a Zelda 2 ROM.",
      " <song.mid> --song <song> [--rom <rom>] [--game_engine] > song.txt");
  if (!ostinato::check_argument_count(args, 1, "one MIDI file")) return 1;
  // The MIDI path is args[1], so two entries must exist before it is read.
  if (args.size() < 2) LOG(QFATAL) << "Give the MIDI file to read (- reads standard input)";
  ostinato::TranscribeRun run;
  run.midi = args[1];
  run.rom = absl::GetFlag(FLAGS_rom);
  run.options.song = absl::GetFlag(FLAGS_song);
  run.options.engine = ostinato::Engine::chosen(absl::GetFlag(FLAGS_game_engine));
  // Standard input can be consumed once, so at most one of the two paths may be \"-\".
  if (run.rom == "-" && run.midi == "-") {
    LOG(QFATAL) << "The ROM image and the MIDI file cannot both come from standard input";
  }
  const std::string voices = absl::GetFlag(FLAGS_voices);
  if (!voices.empty()) {
    auto chosen = ostinato::parse_voice_sources(voices);
    if (!chosen.ok()) LOG(QFATAL) << chosen.status().message();
    run.options.voices = *chosen;
  }
  const std::string chords = absl::GetFlag(FLAGS_chords);
  // \"highest\" assigns nothing and leaves the default of options.chords standing.
  if (chords == "lowest") {
    run.options.chords = ostinato::ChordChoice::kLowest;
  } else if (chords != "highest") {
    LOG(QFATAL) << "--chords is highest or lowest, not " << chords;
  }
  const std::string tempo = absl::GetFlag(FLAGS_tempo);
  if (!tempo.empty()) {
    // Decimal, 0x hexadecimal or 0 octal, as modder reads tempo bytes.
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so an older error would otherwise
    // reject a good value.
    errno = 0;
    const long value = std::strtol(tempo.c_str(), &end, 0);
    // strtol by itself would take a sign or leading space, and would stop quietly at trailing text
    // such as the z of 0x18z. With base 0, the texts 24, 0x18 and 030 all give 24.
    const bool ok = errno == 0 && end != tempo.c_str() && *end == '\0' && tempo[0] != '-' &&
                    tempo[0] != '+' && tempo[0] != ' ';
    if (!ok || value < 0 || value > 255) {
      LOG(QFATAL) << "--tempo is a tempo byte, 0x08 to 0x38 in steps of 8, not " << tempo;
    }
    run.options.tempo = static_cast<int>(value);
  }
  return ostinato::finish_tool(ostinato::run_transcribe(run));
}
