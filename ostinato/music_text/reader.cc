// The music text reader: a line-by-line state machine over the keywords "song",
// "loader", "transpose", "pattern" and "sequence", which checks each line as it reads it.
#include "ostinato/music_text/reader.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/image/logging.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music_text/play_checks.h"
#include "ostinato/music_text/song_names.h"
#include "ostinato/music_text/text_encoding.h"
#include "ostinato/music_text/title_note_text.h"
#include "ostinato/music_text/whole_number.h"

namespace ostinato {
namespace {

// Whether line is a comment: its first character other than a space or a tab is '#'.
bool is_comment(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '#';
}

using Place = TextPlace;

// The reader's state for one music text. Each step returns false after a refusal, which
// it keeps in the result.
class Parser {
 public:
  Parser(const TextTarget& target, std::istream& input, const std::string& name)
      : target_(target), input_(input) {
    result_.name = name;
  }

  // Reads and carries out every line, then adds the closing messages.
  MusicTextRead run();

 private:
  // The next physical line into *line, its carriage return at the end dropped; false at
  // the end of the input and after a refusal of its encoding.
  bool next_line(std::string* line);
  // Carries out one command line that is not empty after trimming.
  bool command(const std::string& line);

  bool song(std::istream& words);
  bool loader(std::istream& words);
  bool transpose(std::istream& words);
  bool pattern(std::istream& words);
  bool sequence(std::istream& words);
  // Reads the next note line of channel (comment lines skipped) into *notes with the
  // transpose in force, warns at every token that does not read as written, checks each
  // note, and gives each name the period of the image's tuning (Dialect::tuned);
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
  // The dialect of the current song.
  Dialect dialect() const { return target_.dialect.for_title(title_); }
  bool refused() const { return result_.refusal.has_value(); }

  const TextTarget& target_;
  std::istream& input_;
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

MusicTextRead Parser::run() {
  std::string line;
  while (!refused() && next_line(&line)) {
    ++line_count_;
    rtrim(line);
    if (line.empty() || is_comment(line)) continue;
    if (!command(line)) break;
  }
  if (!refused()) {
    progress("Parsed " + std::to_string(line_count_) + " lines of music data");
    if (song_ != nullptr) leave_song("Reached end of file with unsequenced song");
  }
  return std::move(result_);
}

bool Parser::next_line(std::string* line) {
  *line = read_line(input_);
  if (input_.fail()) return false;  // nothing was left to read
  ++line_number_;
  if (line_number_ == 1) {
    const std::string problem = check_encoding(line);
    if (!problem.empty()) return refuse(place(1), problem);
  }
  // A file saved on Windows keeps a carriage return before each line feed.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool Parser::command(const std::string& line) {
  line_ = line;
  // One stream for every command line: a new one would set up its locale each time.
  std::istringstream& words = words_;
  words.clear();
  words.str(line);
  keyword_ = next_word(words);
  std::string keyword;
  if (!(words >> keyword)) return refuse(keyword_, "Could not parse line: " + printable(line));
  if (keyword == "song") return song(words);
  if (keyword == "loader") return loader(words);
  if (keyword == "transpose") return transpose(words);
  if (keyword == "pattern") return pattern(words);
  if (keyword == "sequence") return sequence(words);
  warn(keyword_, "Unknown keyword '" + printable(keyword) + "'");
  return true;
}

bool Parser::song(std::istream& words) {
  const Place where = next_word(words);
  std::string name;
  if (!(words >> name)) return refuse(where, "Song requires name");
  const SongTitle title = title_by_name(name);
  if (title == SongTitle::kNone) {
    return refuse(where, "Unknown song name " + printable(name) + nearest_titles_hint(name));
  }
  if (song_ != nullptr) leave_song("Song changed without setting sequence");
  song_ = &result_.songs[title];
  title_ = title;
  song_->clear();
  result_.text_lines.forget(title);
  song_name_ = name;
  song_line_ = line_number_;
  transpose_ = 0;
  progress("Clearing song " + name);
  sequenced_ = false;
  pattern_count_ = 0;
  return true;
}

void Parser::leave_song(const char* what) {
  if (!song_->sequence().empty()) return;
  warn(place(song_line_), std::string(what) + ": " + song_name_ +
                              " has no sequence entries, and the game plays nothing for it");
}

bool Parser::loader(std::istream& words) {
  const Place where = next_word(words);
  std::string name;
  if (!(words >> name)) return refuse(where, "Loader requires name and address");
  const Place address_place = next_word(words);
  std::string number;
  if (!(words >> number)) return refuse(address_place, "Loader requires name and address");
  // The number is read whole, and checked before the music bank's base is added to it: a
  // signed one, or one beyond 16 bits, would wrap (0xffffffff + 0x10000 is 0xffff).
  int64_t value = 0;
  const NumberRead read = read_whole_number(number, &value);
  if (read == NumberRead::kNoNumber) return refuse(address_place, "Loader requires name and address");
  if (read == NumberRead::kJunk) {
    return refuse(address_place, "the loader address '" + number +
                                     "' is not a whole number (decimal, or hexadecimal after 0x)");
  }
  if (read == NumberRead::kOutOfRange || number[0] == '-' || number[0] == '+' || value > 0xffff) {
    return refuse(address_place, "the loader address " + number +
                                     " is not a CPU address of the music bank (0x8000 to 0xffff)");
  }
  const Address address(static_cast<uint32_t>(value));
  const Address loader = get_loader_by_name(name);
  if (loader == Address(0)) return refuse(where, "Unknown loader name: " + printable(name));
  result_.loader_moves.push_back({loader, address, where, result_.messages.size()});
  if (info_logged()) {
    std::ostringstream out;
    out << "Moving loader " << name << " to " << address;
    progress(out.str());
  }
  return true;
}

bool Parser::transpose(std::istream& words) {
  const Place where = next_word(words);
  std::string word;
  int64_t offset = 0;
  if (!(words >> word) || read_whole_number(word, &offset) == NumberRead::kNoNumber) {
    return refuse(where, "Transpose requires offset");
  }
  // Semitones are counted in decimal: a leading zero is no octal here.
  const std::string problem =
      describe_number_problem(word, std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), &offset, /*octal=*/false);
  if (!problem.empty()) return refuse(where, "Transpose requires offset: " + problem);
  if (song_ == nullptr) {
    warn(keyword_, "'transpose " + std::to_string(offset) + "' outside a song changes " +
                       "nothing: each song line starts at transpose 0, so put it after the " +
                       "song line");
  }
  transpose_ = static_cast<int32_t>(offset);
  progress("Transpose set to " + std::to_string(transpose_));
  return true;
}

bool Parser::pattern(std::istream& words) {
  const Place where = next_word(words);
  if (song_ == nullptr) return refuse(keyword_, "Pattern set with no song");
  if (sequenced_) warn(keyword_, "Song already sequenced");
  Byte first;
  Byte second;
  bool has_first = false;
  bool voicing = false;
  if (!byte_word(words, where, "Pattern requires tempo", true, &first, &has_first)) return false;
  const Place second_place = next_word(words);
  if (!byte_word(words, second_place, "Pattern requires voicing bytes", false, &second,
                 &voicing)) {
    return false;
  }
  if (!dialect().uses_pitch_table()) {
    return title_pattern(where, voicing ? Pattern(first, second, {}, {}, {}, {})
                                        : Pattern(first, {}, {}, {}, {}));
  }
  const TempoVerdict tempo = dialect().tempo_problem(voicing ? Byte(0) : first);
  if (tempo.refused) return refuse(where, tempo.message);
  if (!tempo.message.empty()) warn(where, tempo.message);

  std::array<std::vector<Note>, 4> channels;
  std::array<uint64_t, 4> lines = {};
  for (Pattern::Channel channel : Pattern::kChannels) {
    if (!note_line(channel, &channels[channel], &lines[channel])) return false;
  }
  // Channels end as the game counts: in the frames of the pattern's row of the length
  // table for the game's own image.
  const NoteClock clock = dialect().clock(target_.image, voicing ? Byte(0) : first);
  for (Pattern::Channel channel : {Pattern::kChannel1, Pattern::kChannel2, Pattern::kChannel3}) {
    bool refused = false;
    const std::string problem = length_problem(channel, channels[channel], channels[0], clock,
                                               song_name_, pattern_count_ + 1, &refused);
    if (refused) return refuse(place(lines[channel]), problem + title_screen_hint());
    if (!problem.empty()) warn(place(lines[channel]), problem);
  }
  // The notes move into the song: a long text's patterns are kept once, not twice.
  if (voicing) {
    song_->add_pattern(Pattern(first, second, std::move(channels[0]), std::move(channels[1]),
                               std::move(channels[2]), std::move(channels[3])));
  } else {
    song_->add_pattern(Pattern(first, std::move(channels[0]), std::move(channels[1]),
                               std::move(channels[2]), std::move(channels[3])));
  }
  // Where each channel's notes were given, for refusals of the layout.
  for (Pattern::Channel channel : Pattern::kChannels) {
    result_.text_lines.set(title_, song_->patterns().size() - 1, channel, lines[channel]);
  }
  ++pattern_count_;
  progress("Added pattern " + std::to_string(pattern_count_));
  return true;
}

bool Parser::note_line(Pattern::Channel channel, std::vector<Note>* notes,
                       uint64_t* line_number) {
  std::string line;
  *line_number = 0;
  do {
    if (!next_line(&line)) return !refused();  // missing note lines are empty channels
  } while (is_comment(line));
  *line_number = line_number_;
  // The game's noise channel plays a hit whatever its pitch: transposing it would only
  // spend pitch slots.
  const int transpose = dialect().is_noise(channel) ? 0 : transpose_;
  ScannedNotes scan = scan_notes(line, transpose);
  for (const NoteTextFinding& finding : scan.findings) {
    if (finding.refused) return refuse(place(line_number_, finding.column), finding.message);
    warn(place(line_number_, finding.column), finding.message);
  }
  for (size_t k = 0; k < scan.notes.size(); ++k) {
    const NoteVerdict verdict = check_note(channel, k, scan.notes[k], scan.sources[k],
                                           transpose, dialect());
    if (verdict.message.empty()) continue;
    const Place where = place(line_number_, scan.sources[k].column);
    if (verdict.refused) return refuse(where, verdict.message);
    warn(where, verdict.message);
  }
  // The game's own image keeps its tuning: a name takes the period its table holds.
  const Dialect tuning = target_.dialect;
  for (Note& note : scan.notes) {
    note = Note(tuning.tuned(note.pitch(), target_.pitch_lut), note.duration());
  }
  *notes = std::move(scan.notes);
  return true;
}

bool Parser::title_pattern(const Place& where, Pattern pattern) {
  const std::string envelope = title_envelope_problem(pattern);
  if (!envelope.empty()) return refuse(where, envelope);
  std::array<uint64_t, 4> lines = {};
  for (Pattern::Channel channel : Pattern::kChannels) {
    std::string line;
    do {
      if (!next_line(&line)) break;  // missing note lines are empty channels
    } while (is_comment(line));
    if (refused()) return false;
    if (input_.fail()) break;
    lines[channel] = line_number_;
    TitleNotes read = parse_title_notes(line, channel, target_.title_tables, transpose_);
    if (!read.refusal.empty()) return refuse(place(line_number_, read.column), read.refusal);
    pattern.add_notes(channel, std::move(read.notes));
  }
  for (Pattern::Channel channel : Pattern::kChannels) {
    const std::string length = title_length_problem(pattern, channel);
    if (!length.empty()) return refuse(place(lines[channel]), length);
  }
  if (title_ == SongTitle::kTitleIntro && !pattern.notes(Pattern::kChannel1).empty()) {
    warn(place(lines[Pattern::kChannel1]),
         "TitleIntro's channel 1 is never played: the title screen plays its intro with "
         "pulse 1 repeating channel 0's notes 8 frames later");
  }
  song_->add_pattern(std::move(pattern));
  ++pattern_count_;
  progress("Added pattern " + std::to_string(pattern_count_));
  return true;
}

std::string Parser::title_screen_hint() const {
  // A title-screen song gets here only when a main engine's layout reads it: the title
  // engine's patterns are read by title_pattern.
  if (title_info(title_).loader != kSongTables[0].loader) return "";
  return "; the title screen plays its songs with a sound engine of its own: for the game's "
         "own image, run scorelist and modder with --game_engine";
}

Place Parser::next_word(std::istream& words) const {
  const std::streampos at = words.tellg();
  size_t column = at == std::streampos(-1) ? line_.size() : static_cast<size_t>(at);
  while (column < line_.size() && std::isspace(static_cast<unsigned char>(line_[column]))) {
    ++column;
  }
  return place(line_number_, column + 1);
}

bool Parser::byte_word(std::istream& words, const Place& where, const char* what,
                       bool required, Byte* byte, bool* present) {
  *present = false;
  std::string word;
  int64_t value = 0;
  if (!(words >> word)) return !required || refuse(where, what);
  if (read_whole_number(word, &value) == NumberRead::kNoNumber) {
    return !required || refuse(where, what);
  }
  const std::string problem = describe_number_problem(word, 0, 255, &value);
  if (!problem.empty()) return refuse(where, std::string(what) + ": " + problem);
  *byte = Byte(static_cast<uint8_t>(value));
  *present = true;
  return true;
}

bool Parser::refuse(const Place& where, const std::string& message) {
  if (!refused()) result_.refusal = TextMessage{absl::LogSeverity::kFatal, where, message};
  return false;
}

bool Parser::sequence(std::istream& words) {
  if (song_ == nullptr) return refuse(keyword_, "Sequence set with no song");
  if (sequenced_) warn(keyword_, "Song already sequenced");
  std::vector<Byte> entries;
  Byte number;
  bool present = false;
  for (Place where = next_word(words);; where = next_word(words)) {
    if (!byte_word(words, where, "Sequence requires pattern numbers", false, &number,
                   &present)) {
      return false;
    }
    if (!present) break;
    if (number.value() == 0 || number.value() > pattern_count_) {
      std::ostringstream out;
      out << "No such pattern: " << number << " (" << pattern_count_ << ")";
      error(where, out.str());
    }
    entries.push_back(number + -1);  // pattern numbers count from 1, entries from 0
    sequenced_ = true;
  }
  song_->set_sequence(entries);
  progress("Sequence set");
  return true;
}

}  // namespace

std::string TextPlace::text(const std::string& name) const {
  if (line == 0) return "";
  std::string text = name + ":" + std::to_string(line) + ":";
  if (column != 0) text += std::to_string(column) + ":";
  return text + " ";
}

MusicTextRead read_music_text(std::istream& input, const std::string& name,
                              const TextTarget& target) {
  return Parser(target, input, name).run();
}

void log_text_message(const TextMessage& message, const std::string& name) {
  switch (message.severity) {
    case absl::LogSeverity::kInfo:
      LOG_IF(INFO, info_logged()) << message.text(name);
      break;
    case absl::LogSeverity::kWarning:
      LOG(WARNING) << message.text(name);
      break;
    default:
      LOG(ERROR) << message.text(name);
      break;
  }
}

std::string read_line(std::istream& input) {
  std::string line;
  const std::istream::sentry sentry(input, /*noskipws=*/true);
  if (!sentry) return line;
  std::streambuf& buffer = *input.rdbuf();
  std::ios::iostate state = std::ios::goodbit;
  bool any = false;
  // Classic Mac editors end lines with a carriage return alone, Windows ones with a
  // carriage return and a line feed: each is one line end, like the line feed.
  try {
    for (;;) {
      const int c = buffer.sbumpc();
      if (c == std::char_traits<char>::eof()) {
        state |= any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit;
        break;
      }
      any = true;
      if (c == '\n') break;
      if (c == '\r') {
        if (buffer.sgetc() == '\n') buffer.sbumpc();
        break;
      }
      line += static_cast<char>(c);
    }
  } catch (...) {  // the file buffer's read error, which std::getline also turns into bad()
    state |= std::ios::badbit;
  }
  input.setstate(state);
  return line;
}

void rtrim(std::string& line) {
  const size_t end = line.find_last_not_of(" \t\n\v\f\r");
  line.erase(end == std::string::npos ? 0 : end + 1);
}

Address get_loader_by_name(const std::string& name) {
  const SongTable* table = song_table_named(name);
  return table != nullptr ? table->loader : Address(0);
}

}  // namespace ostinato
