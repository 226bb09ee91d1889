// The tests' Standard MIDI File reader.
#include "tools/soundcheck/midi_reader.h"

namespace ostinato {
namespace test {
namespace {

// A cursor over bytes that fails, with a reason, instead of reading past the end.
class Cursor {
 public:
  // The cursor keeps a reference, so bytes must outlive it. Both begin and end are offsets into
  // the whole string; end is not a length.
  Cursor(const std::string& bytes, size_t begin, size_t end)
      : bytes_(bytes), at_(begin), end_(end) {}
  bool done() const { return at_ >= end_; }
  size_t at() const { return at_; }
  bool byte(uint8_t* b) {
    if (at_ >= end_) return false;
    *b = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  // Reads width bytes, most significant first: 00 60 gives 96. A width above 4 would push the
  // first bytes out of the 32-bit value.
  bool number(int width, uint32_t* value) {
    *value = 0;
    for (int i = 0; i < width; ++i) {
      uint8_t b;
      if (!byte(&b)) return false;
      *value = *value << 8 | b;
    }
    return true;
  }
  // Each byte adds seven bits, and a clear top bit marks the last one: 81 48 gives 1 * 128 + 72 =
  // 200. Four bytes reach at most 0x0fffffff, which fits in value.
  bool variable(uint32_t* value) {
    *value = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(&b)) return false;
      *value = *value << 7 | (b & 0x7f);
      if ((b & 0x80) == 0) return true;
    }
    return false;  // more than four bytes
  }
  bool take(size_t count, std::vector<uint8_t>* out) {
    // Comparing with what is left, rather than adding count to at_, cannot overflow however large
    // the count read from the file is. On failure the cursor stays where it was.
    if (end_ - at_ < count) return false;
    out->assign(bytes_.begin() + static_cast<std::ptrdiff_t>(at_),
                bytes_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
    at_ += count;
    return true;
  }

 private:
  const std::string& bytes_;
  size_t at_;
  size_t end_;
};

// The data bytes a channel message of status takes.
int data_length(uint8_t status) {
  const uint8_t kind = status & 0xf0;
  // Program change (0xc0) and channel pressure (0xd0) carry one data byte, the other channel
  // messages two.
  return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
}

bool read_track(Cursor& in, int number, std::vector<MidiEvent>* events, std::string* error) {
  const std::string name = "track " + std::to_string(number);
  uint32_t tick = 0;
  uint8_t running = 0;
  bool ended = false;
  while (!in.done()) {
    // The comma expression stores the message and then yields false as the result; the same form
    // is used for the errors below.
    if (ended) return *error = name + " has events after its end of track", false;
    uint32_t delta;
    if (!in.variable(&delta)) return *error = name + ": bad delta time", false;
    // The file stores the distance from the previous event, while events hold ticks counted from
    // the start of the track.
    tick += delta;
    MidiEvent event;
    event.tick = tick;
    uint8_t first;
    if (!in.byte(&first)) return *error = name + ": event cut short", false;
    if (first == 0xff) {
      uint32_t length;
      if (!in.byte(&event.meta_type) || !in.variable(&length) || !in.take(length, &event.data)) {
        return *error = name + ": meta event cut short", false;
      }
      event.status = 0xff;
      // The loop goes on after the end of track, so that any byte following it in the chunk is
      // refused on the next turn.
      ended = event.meta_type == 0x2f;
      if (ended && !event.data.empty()) return *error = name + ": bad end of track", false;
    } else if (first == 0xf0 || first == 0xf7) {
      uint32_t length;
      if (!in.variable(&length) || !in.take(length, &event.data)) {
        return *error = name + ": system exclusive cut short", false;
      }
      event.status = first;
      // A system exclusive event cancels running status, so the next channel message must bring
      // its own status byte.
      running = 0;
    } else {
      // A set top bit marks a new status; otherwise the byte is already the first data byte under
      // the last status. In 90 45 40 60 45 00, the 60 is a delta time and 45 00 is a second 0x90
      // message.
      if (first & 0x80) {
        if (first >= 0xf0) return *error = name + ": system message in a file", false;
        running = first;
      } else {
        if (running == 0) return *error = name + ": data byte without status", false;
        event.data.push_back(first);
      }
      event.status = running;
      // With running status one data byte is already stored, so this reads one more for 0x90 and
      // none for 0xc0.
      while (event.data.size() < static_cast<size_t>(data_length(running))) {
        uint8_t b;
        if (!in.byte(&b)) return *error = name + ": channel message cut short", false;
        event.data.push_back(b);
      }
      for (uint8_t b : event.data) {
        if (b & 0x80) return *error = name + ": data byte above 0x7f", false;
      }
    }
    events->push_back(event);
  }
  if (!ended) return *error = name + " has no end of track", false;
  return true;
}

}  // namespace

bool read_midi(const std::string& bytes, MidiFile* file, std::string* error) {
  Cursor in(bytes, 0, bytes.size());
  std::vector<uint8_t> id;
  uint32_t length = 0, format = 0, count = 0, division = 0;
  // The reads run left to right and stop at the first failure, so their order here is the order of
  // the header's fields.
  if (!in.take(4, &id) || std::string(id.begin(), id.end()) != "MThd" ||
      !in.number(4, &length) || length != 6 || !in.number(2, &format) ||
      !in.number(2, &count) || !in.number(2, &division)) {
    return *error = "no header chunk", false;
  }
  if (format > 2 || (format == 0 && count != 1)) return *error = "bad format", false;
  // A set top bit would mean SMPTE time, so only ticks per quarter note are accepted.
  if (division == 0 || (division & 0x8000)) return *error = "bad division", false;
  file->format = static_cast<int>(format);
  file->division = static_cast<int>(division);
  file->tracks.clear();
  for (uint32_t t = 0; t < count; ++t) {
    if (!in.take(4, &id) || std::string(id.begin(), id.end()) != "MTrk" ||
        !in.number(4, &length) || bytes.size() - in.at() < length) {
      return *error = "track " + std::to_string(t) + ": no track chunk", false;
    }
    // The track gets its own cursor ending at its chunk, so a damaged event cannot read into the
    // next track. The length was checked above, which keeps that end inside bytes.
    Cursor track(bytes, in.at(), in.at() + length);
    file->tracks.emplace_back();
    if (!read_track(track, static_cast<int>(t), &file->tracks.back(), error)) return false;
    std::vector<uint8_t> skipped;
    // Reading through track did not move in, so the chunk is stepped over here.
    in.take(length, &skipped);
  }
  if (!in.done()) return *error = "bytes after the last track", false;
  return true;
}

}  // namespace test
}  // namespace ostinato
