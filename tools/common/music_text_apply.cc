// A music text's reading, applied to a Rom.
#include "tools/common/music_text_apply.h"

#include <vector>

#include "absl/log/log.h"
#include "tools/common/checks.h"

namespace ostinato {

TextTarget text_target(const Rom& rom) {
  return TextTarget{rom.engine(), rom.image(), rom.pitch_lut(), rom.title_tables()};
}

void apply_music_text(const MusicTextRead& read, Rom& rom) {
  const std::vector<LoaderMove>& moves = read.loader_moves;
  auto move = moves.begin();
  for (size_t i = 0; i <= read.messages.size(); ++i) {
    for (; move != moves.end() && move->before_message == i; ++move) {
      exit_if_error(rom.move_song_table(move->loader, move->address));
    }
    if (i < read.messages.size()) log_text_message(read.messages[i], read.name);
  }
  for (const auto& [title, song] : read.songs) {
    rom.song(title) = song;
    rom.forget_text_lines(title);
    for (size_t pattern = 0; pattern < song.patterns().size(); ++pattern) {
      for (Pattern::Channel channel : Pattern::kChannels) {
        const uint64_t line = read.text_lines.line(title, pattern, channel);
        if (line != 0) rom.set_text_line(title, pattern, channel, line);
      }
    }
  }
}

std::string apply_music_text(Rom& rom, std::istream& input, const std::string& name) {
  const MusicTextRead read = read_music_text(input, name, text_target(rom));
  apply_music_text(read, rom);
  return read.refusal_text();
}

void process_modfile(Rom& rom, std::istream& input, const std::string& name) {
  const std::string refusal = apply_music_text(rom, input, name);
  if (!refusal.empty()) LOG(QFATAL) << refusal;
}

}  // namespace ostinato
