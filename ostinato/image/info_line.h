// One INFO line of OSTINATO_INFO (logging.h), and the switch of its direct path.
//
// A tool logs hundreds of INFO lines ("Found note ..." for every note it reads), and
// Abseil's LOG(INFO) spends several thousand instructions on each before any of its text:
// the message object and its stream, the structured encoding, the prefix with a time-zone
// lookup, the sinks. When a tool's start-up has turned the direct path on, an InfoLine
// formats its text into a buffer kept by the thread, puts the same prefix in front of it
// (the time's breakdown is made once a second) and writes the line to standard error with
// one fwrite, as Abseil's standard error sink does. Otherwise, and for a line that Abseil
// itself would treat specially (a --log_backtrace_at site, a line of more than
// kMaxDirectLine bytes, a line logged while another is being formatted), it is LOG(INFO).
#ifndef OSTINATO_IMAGE_INFO_LINE_H_
#define OSTINATO_IMAGE_INFO_LINE_H_

#include <cstddef>
#include <ios>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

#include "absl/log/internal/log_message.h"
#include "absl/strings/has_absl_stringify.h"
#include "absl/strings/numbers.h"
#include "absl/strings/string_view.h"

namespace ostinato {

// Turns the direct path of INFO lines on (off at start). Only for a program whose INFO
// lines go nowhere but to standard error: after absl::InitializeLog, with no log sink
// registered that wants INFO messages (a sink that only flushes at WARNING is fine). While
// it is on, ScopedMockLog and other sinks see no OSTINATO_INFO line.
void set_direct_info_lines(bool on);

// Whether the direct path is on.
bool direct_info_lines();

namespace logging_internal {

// The offset of path's base name (after its last '/', or '\\' on Windows), as Abseil
// names the file in the prefix.
constexpr size_t basename_offset(const char* path) {
  size_t offset = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
#ifdef _WIN32
    if (path[i] == '/' || path[i] == '\\') offset = i + 1;
#else
    if (path[i] == '/') offset = i + 1;
#endif
  }
  return offset;
}

// Whether an INFO line is to be formatted at all: INFO is at or above the minimum log
// level and, on the direct path, at or above the standard error threshold (below it the
// line would go nowhere).
bool info_wanted();

// The thread's buffer and formatting stream (info_line.cc).
struct LineBuffer;

// One INFO line: what is streamed into it, then written when it is destroyed at the end
// of the statement. file is __FILE__, base its base name; line is __LINE__.
class InfoLine {
 public:
  InfoLine(const char* file, const char* base, int line);
  ~InfoLine();
  InfoLine(const InfoLine&) = delete;
  InfoLine& operator=(const InfoLine&) = delete;

  // Text as it is, whatever the stream's width (as LOG takes strings).
  InfoLine& operator<<(const std::string& v) { return text(v); }
  InfoLine& operator<<(absl::string_view v) { return text(v); }
  template <size_t N>
  InfoLine& operator<<(const char (&v)[N]) {
    return text(absl::string_view(v));
  }
  InfoLine& operator<<(std::nullptr_t) { return text("(null)"); }
  // Manipulators (std::hex, std::endl, ...) apply to the line's stream.
  InfoLine& operator<<(std::ostream& (*m)(std::ostream&));
  InfoLine& operator<<(std::ios_base& (*m)(std::ios_base&));

  // A value with AbslStringify: its text as it appends it.
  template <typename T, typename std::enable_if<absl::HasAbslStringify<T>::value, int>::type = 0>
  InfoLine& operator<<(const T& v) {
    if (slow_) {
      *slow_ << v;
    } else {
      Sink sink{this};
      AbslStringify(sink, v);
    }
    return *this;
  }
  // Anything else through the line's stream, which starts with LOG's settings (showbase,
  // boolalpha) on every line; an integer in decimal without a width needs no stream. A C
  // string goes through the stream too (a width applies), "(null)" for a null pointer.
  template <typename T, typename std::enable_if<!absl::HasAbslStringify<T>::value, int>::type = 0>
  InfoLine& operator<<(const T& v) {
    if (slow_) {
      *slow_ << v;
    } else if constexpr (std::is_same<T, const char*>::value || std::is_same<T, char*>::value) {
      c_string(v);
    } else if constexpr (std::is_integral<T>::value && !std::is_same<T, bool>::value &&
                         !std::is_same<T, char>::value && !std::is_same<T, signed char>::value &&
                         !std::is_same<T, unsigned char>::value) {
      if (plain_stream()) {
        char digits[absl::numbers_internal::kFastToBufferSize];
        const char* end = absl::numbers_internal::FastIntToBuffer(v, digits);
        return text(absl::string_view(digits, static_cast<size_t>(end - digits)));
      }
      stream() << v;
    } else {
      stream() << v;
    }
    return *this;
  }

 private:
  // What AbslStringify appends to.
  struct Sink {
    InfoLine* line;
    void Append(size_t count, char c);
    void Append(absl::string_view v) { line->text(v); }
    friend void AbslFormatFlush(Sink* sink, absl::string_view v) { sink->Append(v); }
  };

  InfoLine& text(absl::string_view v);
  void c_string(const char* v);
  // The line's stream, and whether it has its starting settings and no width.
  std::ostream& stream();
  bool plain_stream();

  const char* file_;
  int line_;
  LineBuffer* direct_;  // the thread's buffer on the direct path, else null
  int saved_errno_ = 0;  // restored at the end, as LOG does
  std::optional<absl::log_internal::LogMessage> slow_;  // LOG(INFO) otherwise
};

// Makes the conditional expression of OSTINATO_INFO a void one.
struct Voidify {
  void operator&&(const InfoLine&) const {}
};

}  // namespace logging_internal
}  // namespace ostinato

#endif  // OSTINATO_IMAGE_INFO_LINE_H_
