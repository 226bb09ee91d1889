// Bars, beats and report lines.
#include "tools/transcribe/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostinato {

// Walks the signatures up to tick, adding up whole bars, then divides what is left by the bar
// length in force. The early break relies on time_signatures being in tick order.
std::string bar_and_beat(const MidiFile& file, int64_t tick) {
  MidiTimeSignature current;  // 4/4 from tick 0
  int64_t bar = 1;
  int64_t bar_start = 0;
  auto bar_ticks = [&file](const MidiTimeSignature& s) {
    // The shift applies to the whole product: 6/8 at division 96 gives 96 * 4 * 6 >> 3 = 288
    // ticks. The floor of 1 keeps the divisions below from dividing by zero.
    return std::max<int64_t>(1, int64_t{file.division} * 4 * s.numerator >> s.denominator_power);
  };
  for (const MidiTimeSignature& s : file.time_signatures) {
    if (s.tick > tick) break;
    // The bars of the signature before, up to this one (a partial bar counts as one).
    const int64_t length = bar_ticks(current);
    // With 384-tick bars, a signature at tick 480 adds (480 + 383) / 384 = 2 bars, and one at tick
    // 0 adds none.
    bar += (s.tick - bar_start + length - 1) / length;
    bar_start = s.tick;
    current = s;
  }
  const int64_t length = bar_ticks(current);
  bar += (tick - bar_start) / length;
  const int64_t in_bar = (tick - bar_start) % length;
  const double beat_ticks =
      static_cast<double>(int64_t{file.division} * 4 >> current.denominator_power);
  const double beat = 1.0 + static_cast<double>(in_bar) / std::max(1.0, beat_ticks);
  char text[64];
  // Beat 1.996 prints as 2, not as 2.00.
  if (std::fabs(beat - std::round(beat)) < 0.005) {
    std::snprintf(text, sizeof text, "bar %lld, beat %lld", static_cast<long long>(bar),
                  std::llround(beat));
  } else {
    std::snprintf(text, sizeof text, "bar %lld, beat %.2f", static_cast<long long>(bar), beat);
  }
  return text;
}

std::vector<std::string> Report::lines(const MidiFile& file) const {
  std::vector<std::string> out;
  for (const Item& item : items_) {
    out.push_back(item.tick < 0 ? item.text : bar_and_beat(file, item.tick) + ": " + item.text);
  }
  return out;
}

}  // namespace ostinato
