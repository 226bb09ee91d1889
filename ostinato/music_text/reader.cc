// The music text reader: a line-by-line state machine (parser.h) over the keywords "song",
// "loader", "transpose", "pattern" and "sequence", which checks each line as it reads it;
// the pattern and note lines are in pattern_lines.cc.
#include "ostinato/music_text/reader.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <utility>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/image/logging.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music_text/note_text_scan.h"
#include "ostinato/music_text/parser.h"
#include "ostinato/music_text/song_names.h"
#include "ostinato/music_text/text_encoding.h"
#include "ostinato/music_text/whole_number.h"

namespace ostinato {
namespace text_reader {

// Turns a music text into one result value, line by line, until the input ends or a line is
// refused. run() takes lines from next_line(), skips blank and comment ones and passes the rest to
// command(), which picks a handler by the first word. The handlers share the current song, its
// transpose and its pattern count; song() resets these, so the lines that follow depend on the
// last song line. A refusal is stored once and ends the loop. The free functions at the end split
// the raw input into lines, from a stream or from a text in memory.
bool Parser::is_comment(absl::string_view line) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line[first] == '#';
}

// Meant to be called once for each parser, since the result is moved out at the end. next_line()
// can itself refuse the text, at the encoding check, which is why refused() is asked again after
// the loop.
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
    // The last song has no later song line to trigger this check, so it is made here.
    if (song_ != nullptr) leave_song("Reached end of file with unsequenced song");
  }
  return std::move(result_);
}

bool Parser::next_line(std::string* line) {
  absl::string_view view;
  if (!next_line(&view, line)) return false;
  // For a text in memory, lines after the first are views into the buffer and must be copied. In
  // the other cases the line is already in *line, which served as the storage.
  if (text_ != nullptr && line_number_ != 1) line->assign(view.data(), view.size());
  return true;
}

bool Parser::next_line(absl::string_view* line, std::string* storage) {
  // The first line is kept in *storage, where check_encoding may drop its byte-order mark.
  const bool stored = text_ == nullptr || line_number_ == 0;
  if (!stored) {
    *line = read_line(input_, *text_);
  } else {
    *storage = read_line(input_);
  }
  if (input_.fail()) return false;  // nothing was left to read
  ++line_number_;
  if (line_number_ == 1) {
    const std::string problem = check_encoding(storage);
    // refuse() returns false, so the caller's loop ends as it does at the end of the input.
    if (!problem.empty()) return refuse(place(1), problem);
  }
  // A file saved on Windows keeps a carriage return before each line feed.
  if (stored) {
    if (!storage->empty() && storage->back() == '\r') storage->pop_back();
    *line = *storage;
  } else if (!line->empty() && line->back() == '\r') {
    line->remove_suffix(1);
  }
  return true;
}

bool Parser::command(const std::string& line) {
  line_ = line;
  // One stream for every command line: a new one would set up its locale each time.
  std::istringstream& words = words_;
  // str() replaces the text but not the state bits. Without clear(), the end-of-file bit left by
  // the line before would make every read from this line fail.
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
  // An unknown keyword is only a warning: returning true lets the reading go on with the next
  // line.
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
  // Must come before song_ is pointed at the new song, because leave_song() looks at the song
  // being left.
  if (song_ != nullptr) leave_song("Song changed without setting sequence");
  song_ = &result_.songs[title];
  title_ = title;
  // A second song line for the same title starts it afresh, so the places noted for its earlier
  // notes are dropped with them.
  song_->clear();
  result_.text_lines.forget(title);
  song_name_ = name;
  song_line_ = line_number_;
  transpose_ = 0;
  progress("Clearing song " + name);
  sequenced_ = false;
  // Sequence numbers are checked against this count, so they refer to the patterns since this song
  // line.
  pattern_count_ = 0;
  return true;
}

void Parser::leave_song(const char* what) {
  if (!song_->sequence().empty()) return;
  // The warning is placed at the song line and not at the line where the lack was noticed, which
  // may be far below or the end of the text.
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
  // The range result is tested before value is used. Any sign is refused, even where the number
  // would fit, as in "+0x9000".
  if (read == NumberRead::kOutOfRange || number[0] == '-' || number[0] == '+' || value > 0xffff) {
    return refuse(address_place, "the loader address " + number +
                                     " is not a CPU address of the music bank (0x8000 to 0xffff)");
  }
  const Address address(static_cast<uint32_t>(value));
  const Address loader = get_loader_by_name(name);
  // Address 0 is how get_loader_by_name() says that it does not know the name.
  if (loader == Address(0)) return refuse(where, "Unknown loader name: " + printable(name));
  // The move is only recorded here. It is stored before the progress line below is added: with
  // three messages so far it gets index 3, which is the index that progress line then takes.
  result_.loader_moves.push_back({loader, address, where, result_.messages.size()});
  // The text is put together only when INFO lines are logged, so a quiet run does not pay for the
  // stream.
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
  // This first read only finds out whether there is a number at all; the call below checks its
  // range and reads it as decimal.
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
  // The value is stored even outside a song, but the next song line sets it back to 0.
  transpose_ = static_cast<int32_t>(offset);
  progress("Transpose set to " + std::to_string(transpose_));
  return true;
}

// Gives the place of the word that the next >> will read, without reading it, so it must be called
// before that read.
Place Parser::next_word(std::istream& words) const {
  const std::streampos at = words.tellg();
  // tellg() gives -1 once the stream has reached its end. A missing word is then placed just after
  // the line's last character: for the line "song" that is column 5.
  size_t column = at == std::streampos(-1) ? line_.size() : static_cast<size_t>(at);
  while (column < line_.size() && std::isspace(static_cast<unsigned char>(line_[column]))) {
    ++column;
  }
  return place(line_number_, column + 1);
}

// There are three outcomes: false means refused, true with *present false means that an optional
// number was not there, and true with *present true means that *byte is set. *byte is left alone
// in the first two.
bool Parser::byte_word(std::istream& words, const Place& where, const char* what,
                       bool required, Byte* byte, bool* present) {
  *present = false;
  std::string word;
  int64_t value = 0;
  // refuse() always returns false, so this yields true for an optional word and a stored refusal
  // for a required one.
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
  // Only the first refusal is kept, so a later one cannot hide the line that stopped the reading.
  // The constant false lets callers write "return refuse(...)".
  if (!refused()) result_.refusal = TextMessage{absl::LogSeverity::kFatal, where, message};
  return false;
}

bool Parser::sequence(std::istream& words) {
  if (song_ == nullptr) return refuse(keyword_, "Sequence set with no song");
  // Only a warning: the new play order replaces the earlier one below.
  if (sequenced_) warn(keyword_, "Song already sequenced");
  std::vector<Byte> entries;
  Byte number;
  bool present = false;
  // The place is taken before each read, so a message about a number points at that number and not
  // past it. The loop ends inside its body, at a refusal or where no further number follows.
  for (Place where = next_word(words);; where = next_word(words)) {
    if (!byte_word(words, where, "Sequence requires pattern numbers", false, &number,
                   &present)) {
      return false;
    }
    if (!present) break;
    if (number.value() == 0 || number.value() > pattern_count_) {
      std::ostringstream out;
      out << "No such pattern: " << number << " (" << pattern_count_ << ")";
      // A doubtful number is reported but does not stop the reading, and its entry is still added.
      // With 2 patterns, a 3 gives the error and is stored as entry 2.
      error(where, out.str());
    }
    entries.push_back(number + -1);  // pattern numbers count from 1, entries from 0
    sequenced_ = true;
  }
  // The song is changed only after the whole line has been read, so a refusal halfway leaves its
  // earlier play order in place.
  song_->set_sequence(entries);
  progress("Sequence set");
  return true;
}

}  // namespace text_reader

std::string TextPlace::text(const std::string& name) const {
  if (line == 0) return "";
  std::string text = name + ":" + std::to_string(line) + ":";
  if (column != 0) text += std::to_string(column) + ":";
  return text + " ";
}

MusicTextRead read_music_text(std::istream& input, const std::string& name,
                              const TextTarget& target) {
  return text_reader::Parser(target, input, name).run();
}

void log_text_message(const TextMessage& message, const std::string& name) {
  switch (message.severity) {
    case absl::LogSeverity::kInfo:
      OSTINATO_INFO << message.text(name);
      break;
    case absl::LogSeverity::kWarning:
      LOG(WARNING) << message.text(name);
      break;
    // Takes errors and also refusals, whose severity is FATAL. They are logged as ERROR because
    // LOG(FATAL) would end the program.
    default:
      LOG(ERROR) << message.text(name);
      break;
  }
}

namespace {

// read_line from bytes in memory, after its sentry: the line is found at once.
absl::string_view read_line_from(TextBuffer& buffer, std::istream& input) {
  const absl::string_view unread = buffer.unread();
  if (unread.empty()) {
    // Both bits are set, as std::getline does at the end of the input, so that a caller's loop
    // stops on fail().
    input.setstate(std::ios::eofbit | std::ios::failbit);
    return absl::string_view();
  }
  const void* feed = std::memchr(unread.data(), '\n', unread.size());
  size_t end = feed == nullptr ? unread.size()
                               : static_cast<size_t>(static_cast<const char*>(feed) - unread.data());
  // The search stops at the line feed found above, so a carriage return counts only when it comes
  // first. In "ab\r\ncd" the line feed is at 3 and the carriage return at 2, so the line is "ab"
  // and 4 bytes are skipped.
  const void* ret = std::memchr(unread.data(), '\r', end);
  if (ret != nullptr) end = static_cast<size_t>(static_cast<const char*>(ret) - unread.data());
  const absl::string_view line = unread.substr(0, end);
  // The last line has no line end. Only eofbit is set, so the caller still gets this line and the
  // next call is the one that fails.
  if (end == unread.size()) {
    input.setstate(std::ios::eofbit);
    buffer.skip(end);
    return line;
  }
  // The line end: a line feed, a carriage return, or both.
  const bool crlf = unread[end] == '\r' && end + 1 < unread.size() && unread[end + 1] == '\n';
  buffer.skip(end + (crlf ? 2 : 1));
  return line;
}

}  // namespace

std::string read_line(std::istream& input) {
  std::string line;
  // noskipws keeps leading blanks and empty lines, which would otherwise be skipped and upset the
  // line count and the columns.
  const std::istream::sentry sentry(input, /*noskipws=*/true);
  if (!sentry) return line;
  // A stream over a text in memory takes the faster path, which finds the line end in one search
  // and not byte by byte.
  if (auto* text = dynamic_cast<TextBuffer*>(input.rdbuf())) {
    return std::string(read_line_from(*text, input));
  }
  std::streambuf& buffer = *input.rdbuf();
  std::ios::iostate state = std::ios::goodbit;
  bool any = false;
  // Classic Mac editors end lines with a carriage return alone, Windows ones with a
  // carriage return and a line feed: each is one line end, like the line feed.
  try {
    for (;;) {
      const int c = buffer.sbumpc();
      if (c == std::char_traits<char>::eof()) {
        // An end after some characters still delivers a line; failbit is added only when nothing
        // at all was read.
        state |= any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit;
        break;
      }
      any = true;
      if (c == '\n') break;
      if (c == '\r') {
        // sgetc() looks without taking, so after a lone carriage return the first character of the
        // next line stays in the buffer.
        if (buffer.sgetc() == '\n') buffer.sbumpc();
        break;
      }
      line += static_cast<char>(c);
    }
  } catch (...) {  // the file buffer's read error, which std::getline also turns into bad()
    state |= std::ios::badbit;
  }
  // The bits are set once, outside the try block: if the stream is set to throw on errors, its
  // exception reaches the caller and is not caught above.
  input.setstate(state);
  return line;
}

absl::string_view read_line(std::istream& input, TextBuffer& buffer) {
  const std::istream::sentry sentry(input, /*noskipws=*/true);
  if (!sentry) return absl::string_view();
  // The stream serves here only for its state bits; the bytes come straight from buffer.
  return read_line_from(buffer, input);
}

void rtrim(std::string& line) {
  const size_t end = line.find_last_not_of(" \t\n\v\f\r");
  // A line of nothing but blanks has no last character to keep and is erased from 0, which leaves
  // it empty for run() to skip.
  line.erase(end == std::string::npos ? 0 : end + 1);
}

Address get_loader_by_name(const std::string& name) {
  const SongTable* table = song_table_named(name);
  return table != nullptr ? table->loader : Address(0);
}

}  // namespace ostinato
