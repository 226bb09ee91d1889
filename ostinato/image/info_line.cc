#include "ostinato/image/info_line.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <streambuf>

#include "absl/base/internal/sysinfo.h"
#include "absl/log/globals.h"
#include "absl/log/internal/globals.h"
#include "absl/time/clock.h"
#include "absl/time/time.h"

namespace ostinato {
namespace {

std::atomic<bool> direct_on{false};

// The longest message (without prefix) written directly. Abseil cuts a message where its
// 15000-byte buffers end, which depends on how many pieces it was streamed in; a longer
// line goes to LOG(INFO) whole, well before that matters.
constexpr size_t kMaxDirectLine = 8192;

// A stream buffer that appends to a string.
class Appender final : public std::streambuf {
 public:
  explicit Appender(std::string* out) : out_(out) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      out_->push_back(traits_type::to_char_type(c));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    out_->append(s, static_cast<size_t>(n));
    return n;
  }

 private:
  std::string* out_;
};

// Two decimal digits of value (below 100) at p.
char* two_digits(int value, char* p) {
  *p++ = static_cast<char>('0' + value / 10);
  *p++ = static_cast<char>('0' + value % 10);
  return p;
}

}  // namespace

namespace logging_internal {

// What a thread's direct lines are made in, kept from line to line: the line itself, the
// stream that formats into it, and the prefix's pieces that change seldom.
struct LineBuffer {
  LineBuffer() : appender(&line), stream(&appender) {}

  std::string line;
  Appender appender;
  std::ostream stream;
  bool busy = false;          // a line is being made in it
  bool stream_used = false;   // the stream has been given this line's settings
  size_t prefix_size = 0;     // of line
  int64_t second = std::numeric_limits<int64_t>::min();  // of time_text
  char time_text[13] = {};    // "MMDD HH:MM:SS" of that second, local time
  int64_t tid = -1;           // of tid_text
  std::string tid_text;       // " ... 12345 ", as Abseil pads it

  // Starts a line: the prefix of an INFO message at now from file base:line when prefix.
  void start(bool prefix, const absl::TimeZone& zone, absl::Time now, const char* base,
             int line_number);
};

namespace {

// The thread's buffer; null once the thread's storage is gone (messages at exit).
thread_local bool buffer_gone = false;
struct BufferHolder {
  ~BufferHolder() { buffer_gone = true; }
  LineBuffer buffer;
};

LineBuffer* thread_buffer() {
  if (buffer_gone) return nullptr;
  thread_local BufferHolder holder;
  return &holder.buffer;
}

}  // namespace

void LineBuffer::start(bool prefix, const absl::TimeZone& zone, absl::Time now,
                       const char* base, int line_number) {
  busy = true;
  stream_used = false;
  line.clear();
  if (!prefix) {
    prefix_size = 0;
    return;
  }
  const int64_t now_second = absl::ToUnixSeconds(now);
  if (now_second != second) {
    const absl::TimeZone::CivilInfo civil = zone.At(absl::FromUnixSeconds(now_second));
    char* p = time_text;
    p = two_digits(civil.cs.month(), p);
    p = two_digits(civil.cs.day(), p);
    *p++ = ' ';
    p = two_digits(civil.cs.hour(), p);
    *p++ = ':';
    p = two_digits(civil.cs.minute(), p);
    *p++ = ':';
    two_digits(civil.cs.second(), p);
    second = now_second;
  }
  const int64_t thread = absl::base_internal::GetCachedTID();
  if (thread != tid) {
    char digits[absl::numbers_internal::kFastToBufferSize];
    const char* end = absl::numbers_internal::FastIntToBuffer(thread, digits);
    const size_t length = static_cast<size_t>(end - digits);
    tid_text.assign(length < 7 ? 7 - length : 0, ' ');
    tid_text.append(digits, length);
    tid_text.push_back(' ');
    tid = thread;
  }
  const int64_t micros = absl::ToInt64Microseconds(now - absl::FromUnixSeconds(now_second));
  char fraction[8];
  fraction[0] = '.';
  char* p = fraction + 1;
  p = two_digits(static_cast<int>(micros / 10000), p);
  p = two_digits(static_cast<int>(micros / 100 % 100), p);
  p = two_digits(static_cast<int>(micros % 100), p);
  *p = ' ';
  line.push_back('I');
  line.append(time_text, sizeof time_text);
  line.append(fraction, sizeof fraction);
  line.append(tid_text);
  line.append(base);
  line.push_back(':');
  char digits[absl::numbers_internal::kFastToBufferSize];
  const char* end = absl::numbers_internal::FastIntToBuffer(line_number, digits);
  line.append(digits, static_cast<size_t>(end - digits));
  line.append("] ", 2);
  prefix_size = line.size();
}

bool info_wanted() {
  if (absl::MinLogLevel() > absl::LogSeverityAtLeast::kInfo) return false;
  return !direct_on.load(std::memory_order_relaxed) ||
         absl::StderrThreshold() <= absl::LogSeverityAtLeast::kInfo;
}

InfoLine::InfoLine(const char* file, const char* base, int line)
    : file_(file), line_(line), direct_(nullptr) {
  const absl::TimeZone* zone = absl::log_internal::TimeZone();
  if (direct_on.load(std::memory_order_relaxed) && zone != nullptr &&
      !absl::log_internal::ShouldLogBacktraceAt(base, line)) {
    LineBuffer* buffer = thread_buffer();
    if (buffer != nullptr && !buffer->busy) {
      direct_ = buffer;
      saved_errno_ = errno;
      direct_->start(absl::ShouldPrependLogPrefix(), *zone, absl::Now(), base, line);
      return;
    }
  }
  slow_.emplace(file, line, absl::LogSeverity::kInfo);
}

InfoLine::~InfoLine() {
  if (direct_ == nullptr) return;  // slow_ logs as it goes
  std::string& text = direct_->line;
  if (text.size() - direct_->prefix_size > kMaxDirectLine) {
    absl::log_internal::LogMessage(file_, line_, absl::LogSeverity::kInfo)
        << absl::string_view(text).substr(direct_->prefix_size);
  } else {
    text.push_back('\n');
    std::fwrite(text.data(), text.size(), 1, stderr);
  }
  direct_->busy = false;
  errno = saved_errno_;
}

InfoLine& InfoLine::text(absl::string_view v) {
  if (slow_) {
    *slow_ << v;
  } else {
    direct_->line.append(v.data(), v.size());
  }
  return *this;
}

void InfoLine::Sink::Append(size_t count, char c) { line->direct_->line.append(count, c); }

std::ostream& InfoLine::stream() {
  std::ostream& out = direct_->stream;
  if (!direct_->stream_used) {
    // As LOG's stream starts each message.
    out.flags(std::ios_base::skipws | std::ios_base::dec | std::ios_base::showbase |
              std::ios_base::boolalpha);
    out.width(0);
    out.precision(6);
    out.fill(' ');
    out.clear();
    direct_->stream_used = true;
  }
  return out;
}

bool InfoLine::plain_stream() {
  if (!direct_->stream_used) return true;
  const std::ostream& out = direct_->stream;
  return out.width() == 0 && (out.flags() & (std::ios_base::basefield | std::ios_base::showpos)) ==
                                 std::ios_base::dec;
}

void InfoLine::c_string(const char* v) {
  if (v == nullptr) v = "(null)";
  if (!direct_->stream_used || direct_->stream.width() == 0) {
    text(v);
  } else {
    stream() << v;
  }
}

InfoLine& InfoLine::operator<<(std::ostream& (*m)(std::ostream&)) {
  if (slow_) {
    *slow_ << m;
  } else {
    stream() << m;
  }
  return *this;
}

InfoLine& InfoLine::operator<<(std::ios_base& (*m)(std::ios_base&)) {
  if (slow_) {
    *slow_ << m;
  } else {
    stream() << m;
  }
  return *this;
}

}  // namespace logging_internal

void set_direct_info_lines(bool on) { direct_on.store(on, std::memory_order_relaxed); }

bool direct_info_lines() { return direct_on.load(std::memory_order_relaxed); }

}  // namespace ostinato
