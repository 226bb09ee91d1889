// What a transcription had to change, each item at its place in the MIDI file, and the
// musical time of a tick: bar and beat by the file's time signatures (4/4 until the
// first).
//
// Example:
//   Report report;
//   report.add(960, "C#6 of pulse 1 moved down an octave to C#5");
//   report.lines(file)   // {"bar 3, beat 1: C#6 of pulse 1 moved down an octave to C#5"}
#ifndef TOOLS_TRANSCRIBE_REPORT_H_
#define TOOLS_TRANSCRIBE_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/transcribe/midi_file.h"

namespace ostinato {

// "bar <b>, beat <n>" of tick in file, bars and beats counted from 1, the beat with two
// decimals when tick lies between beats ("bar 2, beat 1.50"). A time signature starts a
// new bar where it stands.
std::string bar_and_beat(const MidiFile& file, int64_t tick);

// The items of a report, in the order added.
class Report {
 public:
  struct Item {
    int64_t tick = 0;  // the MIDI tick; -1 for an item about the whole file
    std::string text;
  };
  // Adds an item at tick (-1: the whole file).
  void add(int64_t tick, std::string text) { items_.push_back(Item{tick, std::move(text)}); }
  const std::vector<Item>& items() const { return items_; }
  bool empty() const { return items_.empty(); }
  // Each item as a line: "<bar and beat>: <text>", or the text alone for the whole file.
  std::vector<std::string> lines(const MidiFile& file) const;

 private:
  std::vector<Item> items_;
};

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_REPORT_H_
