// The music text reader: a line-by-line state machine over the keywords "song",
// "loader", "transpose", "pattern" and "sequence".
#include "tools/modder/modfile.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/note.h"
#include "ostinato/pattern.h"
#include "ostinato/title_format.h"
#include "ostinato/title_note_text.h"

namespace ostinato {
namespace {

// The reader's state for one music text.
class Parser {
 public:
  Parser(Rom& rom, std::istream& input) : rom_(rom), input_(input) {}

  // Reads and carries out every line, then logs the closing messages.
  void run();

 private:
  // The next physical line into *line; false at the end of the input.
  bool next_line(std::string* line);
  // Carries out one command line that is not empty after trimming.
  void command(const std::string& line);

  void song(std::istream& words);
  void loader(std::istream& words);
  void transpose(std::istream& words);
  void pattern(std::istream& words);
  void sequence(std::istream& words);
  // Reads the next note line, of channel, and parses it with the transpose in force; a
  // note whose duration the game cannot store is FATAL, and so is, for the game's engine, a
  // channel-3 rest of one unit.
  std::vector<Note> note_line(Pattern::Channel channel);
  // Reads the four note lines of a title-screen pattern and appends it; what the title
  // engine cannot play is FATAL at its line.
  void title_pattern(Pattern pattern);
  // How FATAL messages about the current command line begin: "Line <n> (<text>): ".
  std::string where() const;

  Rom& rom_;
  std::istream& input_;
  Song* song_ = nullptr;          // the current song, held by rom_; null before any
  SongTitle title_ = SongTitle::kNone;  // its title
  bool sequenced_ = false;        // whether a sequence line has named a pattern
  uint64_t pattern_count_ = 0;    // patterns appended since the song line
  int32_t transpose_ = 0;         // semitones added to the notes of later patterns
  uint64_t line_count_ = 0;       // command lines read, empty ones included
  uint64_t line_number_ = 0;      // physical lines read, note lines included
  std::string line_;              // the current command line, trimmed
};

void Parser::run() {
  std::string line;
  while (next_line(&line)) {
    ++line_count_;
    rtrim(line);
    if (line.empty()) continue;
    command(line);
  }
  LOG_IF(INFO, info_logged()) << "Parsed " << line_count_ << " lines of music data";
  if (song_ != nullptr && !sequenced_) {
    LOG(WARNING) << "Reached end of file with unsequenced song";
  }
}

bool Parser::next_line(std::string* line) {
  *line = read_line(input_);
  if (input_.fail()) return false;  // nothing was left to read
  ++line_number_;
  return true;
}

void Parser::command(const std::string& line) {
  line_ = line;
  std::istringstream words(line);
  std::string keyword;
  if (!(words >> keyword)) LOG(QFATAL) << "Could not parse line: " << line;
  if (keyword == "song") {
    song(words);
  } else if (keyword == "loader") {
    loader(words);
  } else if (keyword == "transpose") {
    transpose(words);
  } else if (keyword == "pattern") {
    pattern(words);
  } else if (keyword == "sequence") {
    sequence(words);
  } else {
    LOG(WARNING) << "Unknown keyword '" << keyword << "'";
  }
}

void Parser::song(std::istream& words) {
  std::string name;
  if (!(words >> name)) LOG(QFATAL) << "Song requires name";
  if (song_ != nullptr && !sequenced_ && pattern_count_ != 0) {
    LOG(WARNING) << "Song changed without setting sequence";
  }
  song_ = get_song_by_name(rom_, name);
  title_ = Rom::title_by_name(name);
  song_->clear();
  transpose_ = 0;
  LOG_IF(INFO, info_logged()) << "Clearing song " << name;
  sequenced_ = false;
  pattern_count_ = 0;
}

void Parser::loader(std::istream& words) {
  std::string name;
  Address address;
  if (!(words >> name) || !(words >> address)) {
    LOG(QFATAL) << "Loader requires name and address";
  }
  const Address loader = get_loader_by_name(rom_, name);
  if (loader == Address(0)) LOG(QFATAL) << "Unknown loader name: " << name;
  rom_.move_song_table(loader, address);
  LOG_IF(INFO, info_logged()) << "Moving loader " << name << " to " << address;
}

void Parser::transpose(std::istream& words) {
  int32_t offset = 0;
  if (!(words >> std::dec >> offset)) LOG(QFATAL) << "Transpose requires offset";
  transpose_ = offset;
  LOG_IF(INFO, info_logged()) << "Transpose set to " << transpose_;
}

void Parser::pattern(std::istream& words) {
  if (song_ == nullptr) LOG(QFATAL) << "Pattern set with no song";
  if (sequenced_) LOG(WARNING) << "Song already sequenced";
  Byte first;
  Byte second;
  if (!(words >> first)) LOG(QFATAL) << "Pattern requires tempo";
  const bool voicing = static_cast<bool>(words >> second);

  std::array<std::vector<Note>, 4> channels;
  if (rom_.dialect(title_).is_title_engine()) {
    title_pattern(voicing ? Pattern(first, second, {}, {}, {}, {}) : Pattern(first, {}, {}, {}, {}));
    return;
  }
  for (Pattern::Channel channel : Pattern::kChannels) channels[channel] = note_line(channel);
  if (voicing) {
    song_->add_pattern(
        Pattern(first, second, channels[0], channels[1], channels[2], channels[3]));
  } else {
    song_->add_pattern(Pattern(first, channels[0], channels[1], channels[2], channels[3]));
  }
  ++pattern_count_;
  LOG_IF(INFO, info_logged()) << "Added pattern " << pattern_count_;
}

std::vector<Note> Parser::note_line(Pattern::Channel channel) {
  std::string line;
  if (!next_line(&line)) return {};  // missing note lines are empty channels
  // A file saved on Windows keeps a carriage return before each line feed.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<Note> notes = Pattern::parse_notes(line, transpose_);
  for (size_t i = 0; i < notes.size(); ++i) {
    const std::string why = rom_.dialect().unstorable(notes[i], channel);
    if (!why.empty()) {
      LOG(QFATAL) << "Line " << line_number_ << ": note " << i + 1 << " (" << notes[i] << ") "
                  << why;
    }
  }
  return notes;
}

void Parser::title_pattern(Pattern pattern) {
  const std::string envelope = title_envelope_problem(pattern);
  if (!envelope.empty()) LOG(QFATAL) << where() << envelope;
  std::array<uint64_t, 4> lines = {};
  for (Pattern::Channel channel : Pattern::kChannels) {
    std::string line;
    if (!next_line(&line)) break;  // missing note lines are empty channels
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines[channel] = line_number_;
    TitleNotes read = parse_title_notes(line, channel, rom_.title_tables(), transpose_);
    if (!read.refusal.empty()) LOG(QFATAL) << "Line " << line_number_ << ": " << read.refusal;
    pattern.add_notes(channel, std::move(read.notes));
  }
  for (Pattern::Channel channel : Pattern::kChannels) {
    const std::string length = title_length_problem(pattern, channel);
    if (!length.empty()) LOG(QFATAL) << "Line " << lines[channel] << ": " << length;
  }
  if (title_ == SongTitle::kTitleIntro && !pattern.notes(Pattern::kChannel1).empty()) {
    LOG(WARNING) << "Line " << lines[Pattern::kChannel1] << ": TitleIntro's channel 1 is never"
                 << " played: the title screen plays its intro with pulse 1 repeating channel"
                 << " 0's notes 8 frames later";
  }
  song_->add_pattern(std::move(pattern));
  ++pattern_count_;
  LOG_IF(INFO, info_logged()) << "Added pattern " << pattern_count_;
}

std::string Parser::where() const {
  return "Line " + std::to_string(line_number_) + " (" + line_ + "): ";
}

void Parser::sequence(std::istream& words) {
  if (song_ == nullptr) LOG(QFATAL) << "Sequence set with no song";
  if (sequenced_) LOG(WARNING) << "Song already sequenced";
  std::vector<Byte> entries;
  Byte number;
  while (words >> number) {
    if (number.value() == 0 || number.value() > pattern_count_) {
      LOG(ERROR) << "No such pattern: " << number << " (" << pattern_count_ << ")";
    }
    entries.push_back(number + -1);  // pattern numbers count from 1, entries from 0
    sequenced_ = true;
  }
  song_->set_sequence(entries);
  LOG_IF(INFO, info_logged()) << "Sequence set";
}

}  // namespace

void process_modfile(Rom& rom, std::istream& input) { Parser(rom, input).run(); }

std::string read_line(std::istream& input) {
  std::string line;
  std::getline(input, line);
  return line;
}

void rtrim(std::string& line) {
  const size_t end = line.find_last_not_of(" \t\n\v\f\r");
  line.erase(end == std::string::npos ? 0 : end + 1);
}

Song* get_song_by_name(Rom& rom, const std::string& name) {
  const Rom::SongTitle title = Rom::title_by_name(name);
  if (title == Rom::SongTitle::kNone) LOG(QFATAL) << "Unknown song name " << name;
  return &rom.song(title);
}

Address get_loader_by_name(const Rom& /*rom*/, const std::string& name) {
  const SongTable* table = song_table_named(name);
  return table != nullptr ? table->loader : Address(0);
}

}  // namespace ostinato
