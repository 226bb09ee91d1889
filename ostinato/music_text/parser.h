// The music text reader's state machine, for read_music_text (reader.h): its command lines
// are carried out in reader.cc, its pattern and note lines in pattern_lines.cc. Not for use
// outside the reader.
#ifndef OSTINATO_MUSIC_TEXT_PARSER_H_
#define OSTINATO_MUSIC_TEXT_PARSER_H_

#include <cstdint>
#include <istream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/strings/string_view.h"
#include "ostinato/image/logging.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music_text/reader.h"
#include "ostinato/music_text/text_buffer.h"

namespace ostinato {
namespace text_reader {

using Place = TextPlace;

// The reader's state for one music text. Each step returns false after a refusal, which
// it keeps in the result.
class Parser {
 public:
  Parser(const TextTarget& target, std::istream& input, const std::string& name)
      : target_(target), input_(input), text_(dynamic_cast<TextBuffer*>(input.rdbuf())) {
    result_.name = name;
  }

  // Reads and carries out every line, then adds the closing messages.
  MusicTextRead run();

 private:
  // The next physical line into *line, its carriage return at the end dropped; false at
  // the end of the input and after a refusal of its encoding.
  bool next_line(std::string* line);
  // The same as a view: of the text itself when it is in memory (text_), else of *storage,
  // which holds the line then.
  bool next_line(absl::string_view* line, std::string* storage);
  // Carries out one command line that is not empty after trimming.
  bool command(const std::string& line);

  bool song(std::istream& words);
  bool loader(std::istream& words);
  bool transpose(std::istream& words);
  bool pattern(std::istream& words);
  bool sequence(std::istream& words);
  // Reads the next note line of channel (comment lines skipped) into *notes with the
  // transpose in force, warns at every token that does not read as written, checks each
  // note, and gives each name the period of the image's tuning (Engine::tuned);
  // *line_number is its line, 0 when the input ended first.
  bool note_line(Pattern::Channel channel, std::vector<Note>* notes, uint64_t* line_number);
  // Reads the four note lines of a title-screen pattern (where: the place of its first
  // number) and appends it; what the title engine cannot play is refused at its place.
  bool title_pattern(const Place& where, Pattern pattern);
  // For a refusal of the current song's notes when it is one of the title screen's, which
  // the main engine's layout reads wrongly: the hint at the option that reads them as the
  // game plays them.
  std::string title_screen_hint() const;
  // Warns when the song being left plays nothing: when sequence lines gave it no entry.
  void leave_song(const char* what);

  // Whether line is a comment: its first character other than a space or a tab is '#'.
  static bool is_comment(absl::string_view line);
  // The place of a line, and of a column of it (from 1; 0 for none).
  static Place place(uint64_t line, size_t column = 0) { return Place{line, column}; }
  // The place of the next word of words on the current command line (its end when none).
  Place next_word(std::istream& words) const;
  // Reads the next word of words, at where, as a whole number from 0 to 255 into *byte,
  // *present telling whether it was one. No word, or a word that is no number at all
  // ("fast"), is a refusal with what when required, and the end of the arguments when not;
  // a word that only begins as a number ("0x18x") or one out of range is refused with what
  // and the reason.
  bool byte_word(std::istream& words, const Place& where, const char* what, bool required,
                 Byte* byte, bool* present);
  // Keeps message, at where, as the refusal; false.
  bool refuse(const Place& where, const std::string& message);
  // Adds a message at where; progress only while INFO lines are logged.
  void warn(const Place& where, std::string message) {
    result_.messages.push_back({absl::LogSeverity::kWarning, where, std::move(message)});
  }
  void error(const Place& where, std::string message) {
    result_.messages.push_back({absl::LogSeverity::kError, where, std::move(message)});
  }
  void progress(const std::string& message) {
    if (info_logged()) result_.messages.push_back({absl::LogSeverity::kInfo, Place{}, message});
  }
  // The engine of the current song.
  Engine engine() const { return target_.engine.for_title(title_); }
  bool refused() const { return result_.refusal.has_value(); }

  const TextTarget& target_;
  std::istream& input_;
  TextBuffer* text_;  // input_'s buffer when it reads a text in memory, else null
  MusicTextRead result_;
  Song* song_ = nullptr;          // the current song, held by result_; null before any
  SongTitle title_ = SongTitle::kNone;  // its title
  std::string song_name_;         // its name
  uint64_t song_line_ = 0;        // the line of its song line
  bool sequenced_ = false;        // whether a sequence line has named a pattern
  uint64_t pattern_count_ = 0;    // patterns appended since the song line
  int32_t transpose_ = 0;         // semitones added to the notes of later patterns
  uint64_t line_count_ = 0;       // command lines read, empty ones included
  uint64_t line_number_ = 0;      // physical lines read, note lines included
  std::string line_;              // the current command line, trimmed
  Place keyword_;                 // the place of its keyword
  std::istringstream words_;      // its words, read by command
};

}  // namespace text_reader
}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_PARSER_H_
