#include "ostinato/music/pitch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace ostinato {
namespace {

// The NTSC NES processor clock in hertz.
constexpr float kCpuClock = 1789773.0f;
// ln 2 rounded to single precision, widened: the note-number rule uses this value.
constexpr double kLn2 = static_cast<double>(0.693147182464599609375f);

// a / b rounded to minus infinity, and the matching remainder in [0, b).
int floor_div(int a, int b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }

}  // namespace

const char* const Pitch::kStepNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};

Pitch Pitch::from_frequency(float frequency) {
  // Every step in single precision, in this order: f * 16, the quotient, the subtraction.
  const float scaled = frequency * 16.0f;
  const float quotient = kCpuClock / scaled;
  const float period = quotient - 1.0f;
  const float rounded = std::round(period);  // halves away from zero
  int32_t integer = 0;
  if (std::isfinite(rounded) && rounded >= -2147483648.0f && rounded < 2147483648.0f) {
    integer = static_cast<int32_t>(rounded);
  }
  return Pitch(static_cast<uint16_t>(static_cast<uint32_t>(integer) & 0xffff));
}

int Pitch::note_number() const {
  // A number costs a log(), and it is asked for every note printed or read, while a song
  // names few periods: each thread keeps the last answers, one per slot of a small table.
  struct Known {
    uint16_t period;
    int16_t number;
    bool known;
  };
  thread_local Known known[256];
  Known& slot = known[(value_ ^ (value_ >> 8)) & 0xff];
  if (slot.known && slot.period == value_) return slot.number;
  slot = Known{value_, static_cast<int16_t>(computed_note_number()), true};
  return slot.number;
}

int Pitch::computed_note_number() const {
  const float t_plus_one = static_cast<float>(static_cast<uint32_t>(value_) + 1);
  const float ratio = kCpuClock / (t_plus_one * 16.0f) / 440.0f;
  const double semitones = 12.0 * std::log(static_cast<double>(ratio)) / kLn2;
  return 69 + static_cast<int>(std::round(semitones));
}

std::string Pitch::to_string() const {
  std::string text;
  append_to(&text);
  return text;
}

void Pitch::append_to(std::string* text) const {
  char name[8];
  text->append(name, write_to(name) - name);
}

char* Pitch::write_to(char* out) const {
  // This is asked for every note printed, while a song names few periods: each thread
  // keeps the last names made, one per slot of a small table, as note_number does. A slot
  // is found by one comparison of its key, and its text copied in one move of 8 bytes.
  struct Known {
    char text[7];  // the octave runs from -4 (period 65535) to 11 (period 1): "C#-4"
    uint8_t size;
    uint32_t key;  // the period + 0x10000; 0 for a slot not made yet
  };
  thread_local Known known[256];
  const uint32_t key = uint32_t{value_} | 0x10000;
  Known& slot = known[(value_ ^ (value_ >> 8)) & 0xff];
  if (slot.key != key) {
    Known made{{}, 0, key};
    if (value_ == 0) {
      made.text[made.size++] = 'r';
    } else {
      const int n = note_number();
      const char* const step = kStepNames[floor_mod(n, 12)];
      made.text[made.size++] = step[0];
      if (step[1] != '\0') made.text[made.size++] = step[1];
      int octave = floor_div(n, 12) - 1;
      if (octave < 0) {
        made.text[made.size++] = '-';
        octave = -octave;
      }
      if (octave >= 10) made.text[made.size++] = static_cast<char>('0' + octave / 10);
      made.text[made.size++] = static_cast<char>('0' + octave % 10);
    }
    slot = made;
  }
  // The text with the size byte after it: 8 bytes, which the caller has room for.
  static_assert(offsetof(Known, size) == 7, "a slot starts with its text and size");
  std::memcpy(out, &slot, 8);
  return out + slot.size;
}

std::ostream& operator<<(std::ostream& out, Pitch pitch) { return out << pitch.to_string(); }

}  // namespace ostinato
