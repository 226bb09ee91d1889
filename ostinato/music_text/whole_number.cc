/*
 * Turns a whole word into a 64-bit integer in two layers: the reader settles sign, then base, then
 * digits and says what kind of word it was, and the function above it adds a range and turns each
 * failure into a message.
 */
#include "ostinato/music_text/whole_number.h"

namespace ostinato {
namespace {

// The value of c as a digit of base, or -1.
int digit_value(char c, int base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  // The check against base comes last, so 'b' is 11 in base 16 and -1 in base 10.
  return value < base ? value : -1;
}

}  // namespace

NumberRead read_whole_number(const std::string& word, int64_t* value, bool octal) {
  size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
  if (i >= word.size() || digit_value(word[i], 10) < 0) return NumberRead::kNoNumber;
  int base = 10;
  if (word[i] == '0' && i + 1 < word.size() && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
    base = 16;
    i += 2;
    if (i >= word.size()) return NumberRead::kJunk;  // "0x" alone
  } else if (octal && word[i] == '0' && i + 1 < word.size()) {
    // With octal allowed, "030" is 24 and "08" is junk; a lone "0" stays decimal.
    base = 8;
    ++i;
  }
  // Up to 2^63 in magnitude: the most negative number is one more than the most positive.
  constexpr uint64_t kLimit = uint64_t{1} << 63;
  uint64_t magnitude = 0;
  bool too_large = false;
  for (; i < word.size(); ++i) {
    const int digit = digit_value(word[i], base);
    if (digit < 0) return NumberRead::kJunk;
    // Divides the limit instead of multiplying magnitude, so the test itself cannot wrap around.
    if (magnitude > (kLimit - static_cast<uint64_t>(digit)) / static_cast<uint64_t>(base)) {
      too_large = true;  // the rest must still be digits
    } else {
      magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
  }
  // 2^63 itself fits only with a minus sign.
  if (too_large || (!negative && magnitude == kLimit)) return NumberRead::kOutOfRange;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return NumberRead::kNumber;
}

std::string describe_number_problem(const std::string& word, int64_t min, int64_t max,
                                    int64_t* value, bool octal) {
  int64_t read = 0;
  const NumberRead kind = read_whole_number(word, &read, octal);
  if (kind == NumberRead::kNoNumber || kind == NumberRead::kJunk) {
    return "'" + word + "' is not a whole number (decimal, or hexadecimal after 0x)";
  }
  // read is still 0 when the number was too large, and 0 may lie within min to max, so the kind is
  // tested as well.
  if (kind == NumberRead::kOutOfRange || read < min || read > max) {
    return word + " is out of range (" + std::to_string(min) + " to " + std::to_string(max) +
           ")";
  }
  *value = read;
  return "";
}

}  // namespace ostinato
