// A writer of Standard MIDI Files: track chunks built event by event, and the file of a
// header chunk and its tracks.
//
// File layout (all numbers big-endian):
//   header chunk  "MThd", length 6 (4 bytes), format (2), track count (2), ticks per
//                 quarter note (2)
//   track chunk   "MTrk", length of the events (4), events
//   event         delta time since the event before as a variable-length number (7 bits
//                 a byte, high bit set on every byte but the last), then the message:
//                 0x9c note velocity (note on, channel c), 0x8c note velocity (note off),
//                 0xcc program, or a meta event 0xff type length data
//                 (0x01 text, 0x03 track name, 0x06 marker, 0x51 tempo in microseconds per quarter note, 3 bytes;
//                 0x58 time signature, 4 bytes; 0x2f end of track, which ends every track)
// Every message is written with its status byte (no running status).
//
// Example:
//   MidiTrack track;
//   track.add_note_on(0, 0, 60, 100);    // 00 90 3c 64
//   track.add_note_off(96, 0, 60, 64);   // 60 80 3c 40
//   track.end(96);                       // 00 ff 2f 00
//   std::string file = midi_file({track}, 96);   // format 0: one track
#ifndef TOOLS_SOUNDCHECK_MIDI_WRITER_H_
#define TOOLS_SOUNDCHECK_MIDI_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostinato {

// Appends value (at most 0x0fffffff) as a variable-length number: 0x80 is 81 00.
void put_variable_length(uint32_t value, std::vector<uint8_t>& out);

// The events of one track chunk. Times are absolute ticks and must not decrease from one
// event to the next; the writer turns them into delta times. Channels are 0 to 15, notes,
// velocities and programs 0 to 127 (higher bits are dropped).
class MidiTrack {
 public:
  // The track's name (meta event 0x03) at tick.
  void add_name(uint32_t tick, const std::string& name);
  // A text event (meta event 0x01) at tick.
  void add_text(uint32_t tick, const std::string& text);
  // A marker (meta event 0x06) at tick: a place that sequencers show by its name.
  void add_marker(uint32_t tick, const std::string& name);
  // The tempo (meta event 0x51): microseconds per quarter note, below 2^24.
  void add_tempo(uint32_t tick, uint32_t microseconds_per_quarter);
  // A time signature (meta event 0x58) of numerator / 2^denominator_power, with a
  // metronome click every 24 MIDI clocks and 8 thirty-seconds to a quarter note.
  void add_time_signature(uint32_t tick, int numerator, int denominator_power);
  // A program change.
  void add_program(uint32_t tick, int channel, int program);
  // A note on and a note off.
  void add_note_on(uint32_t tick, int channel, int note, int velocity);
  void add_note_off(uint32_t tick, int channel, int note, int velocity);
  // The end of track meta event; nothing may be added after it.
  void end(uint32_t tick);

  // The track's event bytes, without the chunk header.
  const std::vector<uint8_t>& events() const { return events_; }
  // The tick of the last event added.
  uint32_t last_tick() const { return last_tick_; }

 private:
  // Writes the delta time from the last event to tick and makes tick the last.
  void delta(uint32_t tick);
  // Writes a meta event of type with data at tick.
  void meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data);

  std::vector<uint8_t> events_;
  uint32_t last_tick_ = 0;
};

// The bytes of a whole file: the header chunk, format 0 for one track and 1 for more,
// with division ticks per quarter note, then one track chunk per track in order.
std::string midi_file(const std::vector<MidiTrack>& tracks, uint16_t division);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_MIDI_WRITER_H_
