// A strict reader of Standard MIDI Files for the tests, written from the file format and
// sharing no code with the writer: it takes running status, system exclusive and meta
// events, and refuses anything malformed with a reason.
//
// Example:
//   MidiFile file;
//   std::string error;
//   if (!read_midi(bytes, &file, &error)) ...      // error: "track 2 has no end of track"
//   file.tracks[1][0].tick                         // the first event's absolute tick
#ifndef TOOLS_SOUNDCHECK_MIDI_READER_H_
#define TOOLS_SOUNDCHECK_MIDI_READER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostinato {
namespace test {

// One event with its absolute time.
struct MidiEvent {
  uint32_t tick = 0;
  uint8_t status = 0;         // with the channel; 0xff for meta events, 0xf0/0xf7 sysex
  uint8_t meta_type = 0;      // for meta events
  std::vector<uint8_t> data;  // the data bytes (meta and sysex: the payload)
};

// A whole file.
struct MidiFile {
  int format = 0;
  int division = 0;
  std::vector<std::vector<MidiEvent>> tracks;
};

// Reads bytes into file; false with the reason in error when they are not a well-formed
// file: header chunk first, as many track chunks as it says, each ending with exactly one
// end of track, no bytes left over.
bool read_midi(const std::string& bytes, MidiFile* file, std::string* error);

}  // namespace test
}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_MIDI_READER_H_
