// A music text's reading, applied to a Rom.
#include "tools/common/music_text_apply.h"

#include <string>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "tools/common/checks.h"

namespace ostinato {

// Carries out a music text in two stages: it is first read into a value against the Rom's current
// state, then that value's moves, messages and songs are applied to the Rom.
TextTarget text_target(const Rom& rom) {
  return TextTarget{rom.engine(), rom.image(), rom.pitch_lut(), rom.title_tables()};
}

void apply_music_text(MusicTextRead read, Rom& rom) {
  const std::vector<LoaderMove>& moves = read.loader_moves;
  auto move = moves.begin();
  // The index runs one past the last message, so that moves due after it are still made: with 2
  // messages, a move whose before_message is 2 happens at i = 2, where nothing is logged.
  for (size_t i = 0; i <= read.messages.size(); ++i) {
    for (; move != moves.end() && move->before_message == i; ++move) {
      exit_if_error(rom.move_song_table(move->loader, move->address));
    }
    if (i < read.messages.size()) log_text_message(read.messages[i], read.name);
  }
  // The songs and their lines move into rom: a long text's notes are not held twice.
  for (auto& [title, song] : read.songs) {
    rom.song(title) = std::move(song);
    rom.take_text_lines(title, read.text_lines);
  }
}

std::string apply_music_text(Rom& rom, std::istream& input, const std::string& name) {
  MusicTextRead read = read_music_text(input, name, text_target(rom));
  // Taken before read is moved from on the next line.
  std::string refusal = read.refusal_text();
  apply_music_text(std::move(read), rom);
  return refusal;
}

void process_modfile(Rom& rom, std::istream& input, const std::string& name) {
  const std::string refusal = apply_music_text(rom, input, name);
  if (!refusal.empty()) LOG(QFATAL) << refusal;
}

}  // namespace ostinato
