// The Standard MIDI File writer.
#include "tools/soundcheck/midi_writer.h"

namespace ostinato {
namespace {

// Shifting before the cast puts the high byte first: 480 is 0x01e0 and goes out as 01 e0.
void put_u16(uint16_t value, std::string& out) {
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

void put_u32(uint32_t value, std::string& out) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

// A data byte must keep its high bit clear, because a reader takes a byte of 0x80 or more as a
// status. The mask wraps out-of-range values instead of clamping them: 128 becomes 0.
uint8_t data_byte(int value) { return static_cast<uint8_t>(value & 0x7f); }

// The mask keeps the channel in the low four bits, so it cannot change the kind of message above
// it; channel 16 wraps to 0.
uint8_t status(uint8_t kind, int channel) {
  return static_cast<uint8_t>(kind | (channel & 0x0f));
}

}  // namespace

void put_variable_length(uint32_t value, std::vector<uint8_t>& out) {
  // The cut to 28 bits bounds the loop below to four groups, the size of the array; a full 32-bit
  // value would need a fifth.
  value &= 0x0fffffff;
  // Seven bits a byte, most significant group first; every byte but the last has 0x80.
  uint8_t groups[4];
  int count = 0;
  // The body runs before the test so that 0 still gives one byte. Groups are collected lowest
  // first and written backwards: 0x80 gives groups 0 and 1, written as 81 00.
  do {
    groups[count++] = static_cast<uint8_t>(value & 0x7f);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(static_cast<uint8_t>(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

// Every event starts here, so that its time comes before its message. The subtraction is unsigned:
// a tick below last_tick_ would wrap round to a huge delta, which is why times must not decrease.
void MidiTrack::delta(uint32_t tick) {
  put_variable_length(tick - last_tick_, events_);
  last_tick_ = tick;
}

// The length is itself a variable-length number, so a text of 128 bytes or more takes a longer
// length field.
void MidiTrack::meta(uint32_t tick, uint8_t type, const std::vector<uint8_t>& data) {
  delta(tick);
  events_.push_back(0xff);
  events_.push_back(type);
  put_variable_length(static_cast<uint32_t>(data.size()), events_);
  events_.insert(events_.end(), data.begin(), data.end());
}

void MidiTrack::add_name(uint32_t tick, const std::string& name) {
  meta(tick, 0x03, std::vector<uint8_t>(name.begin(), name.end()));
}

void MidiTrack::add_text(uint32_t tick, const std::string& text) {
  meta(tick, 0x01, std::vector<uint8_t>(text.begin(), text.end()));
}

void MidiTrack::add_marker(uint32_t tick, const std::string& name) {
  meta(tick, 0x06, std::vector<uint8_t>(name.begin(), name.end()));
}

// Three bytes hold the low 24 bits, high byte first; anything above them is lost.
void MidiTrack::add_tempo(uint32_t tick, uint32_t microseconds_per_quarter) {
  meta(tick, 0x51,
       {static_cast<uint8_t>(microseconds_per_quarter >> 16),
        static_cast<uint8_t>(microseconds_per_quarter >> 8),
        static_cast<uint8_t>(microseconds_per_quarter)});
}

// The denominator is passed as its power of two, so 6/8 is numerator 6 and power 3.
void MidiTrack::add_time_signature(uint32_t tick, int numerator, int denominator_power) {
  meta(tick, 0x58,
       {static_cast<uint8_t>(numerator), static_cast<uint8_t>(denominator_power), 24, 8});
}

void MidiTrack::add_program(uint32_t tick, int channel, int program) {
  delta(tick);
  events_.push_back(status(0xc0, channel));
  events_.push_back(data_byte(program));
}

void MidiTrack::add_note_on(uint32_t tick, int channel, int note, int velocity) {
  delta(tick);
  events_.push_back(status(0x90, channel));
  events_.push_back(data_byte(note));
  events_.push_back(data_byte(velocity));
}

void MidiTrack::add_note_off(uint32_t tick, int channel, int note, int velocity) {
  delta(tick);
  events_.push_back(status(0x80, channel));
  events_.push_back(data_byte(note));
  events_.push_back(data_byte(velocity));
}

void MidiTrack::end(uint32_t tick) { meta(tick, 0x2f, {}); }

// No end of track is added here: each track must have had end() called on it before it is passed
// in.
std::string midi_file(const std::vector<MidiTrack>& tracks, uint16_t division) {
  std::string out = "MThd";
  put_u32(6, out);
  put_u16(tracks.size() == 1 ? 0 : 1, out);
  put_u16(static_cast<uint16_t>(tracks.size()), out);
  put_u16(division, out);
  for (const MidiTrack& track : tracks) {
    out += "MTrk";
    // The length counts the event bytes alone, without the eight bytes of chunk name and length.
    put_u32(static_cast<uint32_t>(track.events().size()), out);
    out.append(track.events().begin(), track.events().end());
  }
  return out;
}

}  // namespace ostinato
