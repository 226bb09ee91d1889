// Numbers of the music text, read whole: decimal ("24"), hexadecimal after "0x" or "0X"
// ("0x18") or, where octal is allowed, octal after a leading zero ("030"), after an
// optional sign. A word that only begins like a number ("0xa400junk",
// "5x", "1.5") is no number, and one beyond 64 bits is out of every range.
//
// Example:
//   int64_t value;
//   describe_number_problem("0x18", 0, 255, &value)     // "", value 24
//   describe_number_problem("5x", 0, 255, &value)       // "'5x' is not a whole number ..."
#ifndef OSTINATO_MUSIC_TEXT_WHOLE_NUMBER_H_
#define OSTINATO_MUSIC_TEXT_WHOLE_NUMBER_H_

#include <cstdint>
#include <string>

namespace ostinato {

// What a word reads as.
enum class NumberRead {
  kNumber,      // a whole number, in *value
  kNoNumber,    // no digit where the number starts: another word ("fast", "x")
  kJunk,        // a number followed by more ("0xa400junk", "1.5", "0x")
  kOutOfRange,  // digits beyond what 64 bits hold
};

// Reads word whole as above; *value is set for kNumber only. Without octal, a leading
// zero is one more decimal digit.
NumberRead read_whole_number(const std::string& word, int64_t* value, bool octal = true);

// "" with *value set when word is a whole number from min to max; else why not:
// "'<word>' is not a whole number (decimal, or hexadecimal after 0x)" or "<word> is out of
// range (<min> to <max>)".
std::string describe_number_problem(const std::string& word, int64_t min, int64_t max,
                                    int64_t* value, bool octal = true);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_WHOLE_NUMBER_H_
