// The Standard MIDI File reader.
#include "tools/transcribe/midi_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <utility>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"

namespace ostinato {
namespace {

// Parses a MIDI file held in memory into one MidiFile. read_midi_file checks the header, then
// walks the chunks and gives each MTrk body to read_track, which collects into its own
// TrackEvents. The per-track lists are then pooled, scaled if the clock is SMPTE, and sorted, and
// the file's end is taken last, from ticks already scaled. All reading goes through Reader, which
// refuses to pass its end, and the first error abandons the whole file. Offsets count from the
// start of the file, so messages can name them directly.
std::string hex(size_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%zx", offset);
  return text;
}

// A cursor over bytes[begin, end) that reports where it stopped.
class Reader {
 public:
  // The caller must pass begin <= end <= bytes.size(), since reads are checked against end alone.
  // Reader keeps a view, so the bytes must outlive it.
  Reader(absl::string_view bytes, size_t begin, size_t end)
      : bytes_(bytes), at_(begin), end_(end) {}
  bool done() const { return at_ >= end_; }
  size_t at() const { return at_; }
  // The subtraction is unsigned and would wrap if at_ passed end_; the reading methods therefore
  // test before they advance.
  size_t left() const { return end_ - at_; }
  bool byte(uint8_t* b) {
    if (at_ >= end_) return false;
    *b = static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  // Big-endian, and all or nothing: when too few bytes are left, neither the cursor nor *value
  // changes. The bytes 0x01 0xe0 give 480. A width above 4 would not fit the result.
  bool number(int width, uint32_t* value) {
    if (left() < static_cast<size_t>(width)) return false;
    *value = 0;
    for (int i = 0; i < width; ++i) *value = *value << 8 | static_cast<uint8_t>(bytes_[at_++]);
    return true;
  }
  // A variable-length number; false when cut short, with *too_long set when it runs past
  // four bytes.
  bool variable(uint32_t* value, bool* too_long) {
    *value = 0;
    *too_long = false;
    // Each byte adds seven bits, and a clear top bit marks the last: 0x81 0x48 gives 1 * 128 + 72
    // = 200. Four bytes make at most 28 bits, so the value cannot overflow. On failure the bytes
    // read so far stay consumed.
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!byte(&b)) return false;
      *value = *value << 7 | (b & 0x7f);
      if ((b & 0x80) == 0) return true;
    }
    *too_long = true;
    return false;
  }
  // Comparing count with what is left, rather than adding it to at_, keeps a huge length from
  // overflowing. The view put in taken points into the file's bytes and is not a copy.
  bool skip(size_t count, absl::string_view* taken = nullptr) {
    if (left() < count) return false;
    if (taken != nullptr) *taken = bytes_.substr(at_, count);
    at_ += count;
    return true;
  }

 private:
  absl::string_view bytes_;
  size_t at_;
  size_t end_;
};

// The data bytes of a channel message of status.
int data_length(uint8_t status) {
  // The low four bits are the channel and are masked off: 0xc5 counts as 0xc0 and takes one byte,
  // 0x93 as 0x90 and takes two.
  const uint8_t kind = status & 0xf0;
  return kind == 0xc0 || kind == 0xd0 ? 1 : 2;
}

// What one track yields before pooling: data moves into the file whole, while the other lists are
// joined with those of the other tracks.
struct TrackEvents {
  MidiTrackData data;
  std::vector<MidiTempo> tempos;
  std::vector<MidiTimeSignature> signatures;
  std::vector<MidiText> markers;
};

// Runs through the events once, adding up delta times into tick. A note on waits in sounding until
// its note off arrives, so notes are stored in the order they end and need the sort at the bottom.
// number counts from 0, but messages count tracks from 1. On an error, out may be partly filled.
absl::Status read_track(absl::string_view bytes, size_t begin, size_t end, int number,
                        TrackEvents* out) {
  Reader in(bytes, begin, end);
  const std::string name = absl::StrCat("track ", number + 1);
  auto error = [&](size_t at, const std::string& what) {
    return absl::InvalidArgumentError(absl::StrCat(name, ", byte ", hex(at), ": ", what));
  };
  int64_t tick = 0;
  // 0 stands for no status yet; it cannot be mistaken for a real one, since a status byte has its
  // top bit set.
  uint8_t running = 0;
  // Sounding notes by channel and key, oldest first.
  std::map<std::pair<int, int>, std::deque<MidiNote>> sounding;
  while (!in.done()) {
    const size_t event_at = in.at();
    uint32_t delta;
    bool too_long;
    if (!in.variable(&delta, &too_long)) {
      return error(event_at, too_long ? "a delta time of more than four bytes"
                                      : "the track ends inside a delta time");
    }
    tick += delta;
    const size_t message_at = in.at();
    uint8_t first;
    if (!in.byte(&first)) return error(message_at, "the track ends before the event's message");
    if (first == 0xff) {
      uint8_t type;
      uint32_t length;
      absl::string_view payload;
      // The order of the operands is the order of the bytes: type, length, payload. Because ||
      // stops at the first failure, length is set before skip uses it.
      if (!in.byte(&type) || !in.variable(&length, &too_long) || !in.skip(length, &payload)) {
        return error(message_at, "a meta event cut short by the end of the track");
      }
      const std::string text(payload);
      switch (type) {
        case 0x01:
          out->data.texts.push_back(MidiText{tick, text});
          break;
        case 0x03:
          // The first name that is not empty stays; later ones are ignored.
          if (out->data.name.empty()) out->data.name = text;
          break;
        case 0x06:
          out->markers.push_back(MidiText{tick, text});
          break;
        case 0x51:
          if (payload.size() == 3) {
            // The casts matter where char is signed, as a byte from 0x80 up would otherwise turn
            // negative and spoil the sum. The bytes 0x07 0xa1 0x20 give 500000, which is 120 beats
            // a minute.
            const int64_t value = static_cast<uint8_t>(payload[0]) << 16 |
                                  static_cast<uint8_t>(payload[1]) << 8 |
                                  static_cast<uint8_t>(payload[2]);
            if (value > 0) out->tempos.push_back(MidiTempo{tick, value});
          }
          break;
        case 0x58:
          // A numerator of at least 1 and a denominator of at most 2^6 (a 64th note).
          if (payload.size() >= 2) {
            const int numerator = static_cast<uint8_t>(payload[0]);
            const int power = static_cast<uint8_t>(payload[1]);
            // The denominator is stored as a power of two, so 6/8 arrives as 6 and 3. A signature
            // outside the limits is dropped without an error.
            if (numerator > 0 && power <= 6) {
              out->signatures.push_back(MidiTimeSignature{tick, numerator, power});
            }
          }
          break;
        default:
          break;
      }
      // Standing outside the switch, this break leaves the event loop, and tick keeps the time of
      // this event as the track's end.
      if (type == 0x2f) break;  // anything after the end of track is ignored
      continue;
    }
    if (first == 0xf0 || first == 0xf7) {
      uint32_t length;
      if (!in.variable(&length, &too_long) || !in.skip(length)) {
        return error(message_at, "a system exclusive event cut short by the end of the track");
      }
      running = 0;  // system messages cancel running status
      continue;
    }
    uint8_t status = running;
    uint8_t data[2] = {0, 0};
    int have = 0;
    if (first & 0x80) {
      // 0xf0, 0xf7 and 0xff were handled above, so what lands here is one of the other system
      // messages.
      if (first > 0xf0) {
        return error(message_at, absl::StrCat("status byte ", hex(first),
                                              " is a system message, which no file holds"));
      }
      status = running = first;
    } else {
      if (running == 0) {
        return error(message_at,
                     absl::StrCat("data byte ", hex(first),
                                  " with no status byte before it (running status needs one)"));
      }
      // Under running status the byte already read is the first data byte, so it must be kept.
      // After 0x90 0x3c 0x40, a delta time followed by 0x3e 0x40 is another note on, for key 62.
      data[have++] = first;
    }
    while (have < data_length(status)) {
      uint8_t b;
      if (!in.byte(&b)) return error(message_at, "a channel message cut short");
      if (b & 0x80) {
        return error(message_at, absl::StrCat("channel message ", hex(status),
                                              " has a status byte ", hex(b),
                                              " where a data byte belongs"));
      }
      data[have++] = b;
    }
    const int channel = status & 0x0f;
    const uint8_t kind = status & 0xf0;
    // A note on with velocity 0 is a release, which lets a file start and end notes under one
    // running status.
    const bool note_off = kind == 0x80 || (kind == 0x90 && data[1] == 0);
    if (kind == 0x90 && !note_off) {
      sounding[{channel, data[0]}].push_back(MidiNote{tick, tick, channel, data[0], data[1]});
    } else if (note_off) {
      auto it = sounding.find({channel, data[0]});
      // find, unlike operator[], adds no empty entry for a key that never sounded.
      if (it == sounding.end() || it->second.empty()) continue;
      MidiNote note = it->second.front();
      // A release ends the oldest note of its channel and key: starts at 0 and 10 with releases at
      // 20 and 30 give notes 0 to 20 and 10 to 30.
      it->second.pop_front();
      note.end = tick;
      out->data.notes.push_back(note);
    }
  }
  out->data.end = tick;
  // Notes never released end with the track, so none is lost.
  for (auto& [key, notes] : sounding) {
    for (MidiNote note : notes) {
      note.end = tick;
      out->data.notes.push_back(note);
    }
  }
  std::stable_sort(out->data.notes.begin(), out->data.notes.end(),
                   [](const MidiNote& a, const MidiNote& b) {
                     return a.start != b.start ? a.start < b.start : a.key < b.key;
                   });
  return absl::OkStatus();
}

// Multiplies every tick of file by num / den, rounded.
void scale_ticks(MidiFile& file, double factor) {
  auto scale = [factor](int64_t& tick) { tick = std::llround(static_cast<double>(tick) * factor); };
  for (MidiTrackData& track : file.tracks) {
    for (MidiNote& note : track.notes) {
      scale(note.start);
      scale(note.end);
    }
    for (MidiText& text : track.texts) scale(text.tick);
    scale(track.end);
  }
  // Tempos are not scaled, because read_midi_file leaves them out of SMPTE files.
  for (MidiTimeSignature& s : file.time_signatures) scale(s.tick);
  for (MidiText& m : file.markers) scale(m.tick);
}

}  // namespace

absl::StatusOr<MidiFile> read_midi_file(absl::string_view bytes) {
  if (bytes.size() < 4 || bytes.substr(0, 4) != "MThd") {
    return absl::InvalidArgumentError(
        "not a Standard MIDI File: it does not start with the header chunk \"MThd\"");
  }
  Reader in(bytes, 4, bytes.size());
  uint32_t header_length = 0, format = 0, count = 0, division = 0;
  // A length of at least 6 covers the three fields read here and keeps the subtraction in the skip
  // below from wrapping.
  if (!in.number(4, &header_length) || header_length < 6 || in.left() < header_length ||
      !in.number(2, &format) || !in.number(2, &count) || !in.number(2, &division)) {
    return absl::InvalidArgumentError(
        absl::StrCat("the header chunk is cut short: the file holds ", bytes.size(),
                     " bytes, and a header takes 14"));
  }
  // A longer header is accepted; its extra bytes are passed over so that the cursor stands on the
  // first chunk.
  in.skip(header_length - 6);
  if (format > 2) {
    return absl::InvalidArgumentError(absl::StrCat("format ", format,
                                                   " is none of the file formats 0, 1 and 2"));
  }
  if (format == 0 && count != 1) {
    return absl::InvalidArgumentError(
        absl::StrCat("a file of format 0 holds one track, and this header says ", count));
  }
  MidiFile file;
  file.format = static_cast<int>(format);
  double smpte_factor = 0;
  if (division & 0x8000) {
    // The high byte holds the frame rate negated in two's complement: 0xe7 is -25, so 25 frames a
    // second.
    const int fps = -static_cast<int8_t>(division >> 8);
    const int per_frame = division & 0xff;
    if ((fps != 24 && fps != 25 && fps != 29 && fps != 30) || per_frame == 0) {
      return absl::InvalidArgumentError(absl::StrCat(
          "the division ", hex(division), " is SMPTE time of ", fps, " frames a second and ",
          per_frame, " ticks a frame: only 24, 25, 29 (29.97) and 30 frames a second, and "
          "at least one tick a frame, give a clock"));
    }
    const double ticks_per_second = (fps == 29 ? 29.97 : fps) * per_frame;
    file.smpte = true;
    file.smpte_description = absl::StrCat(fps == 29 ? "29.97" : absl::StrCat(fps),
                                          " frames a second, ", per_frame, " ticks a frame");
    file.division = std::max(1, static_cast<int>(std::lround(ticks_per_second / 2)));
    // Makes up for rounding the division. At 25 frames a second and 1 tick a frame, 12.5 ticks per
    // quarter become 13 and the factor is 1.04, so tick 25, one second, moves to 26, exactly two
    // quarters.
    smpte_factor = file.division / (ticks_per_second / 2);
  } else {
    if (division == 0) {
      return absl::InvalidArgumentError("the division is 0 ticks per quarter note");
    }
    file.division = static_cast<int>(division);
  }

  std::vector<TrackEvents> tracks;
  // Only MTrk chunks make tracks grow, so chunks of other types do not use up the header's count.
  // Bytes after the last counted track are not read.
  while (tracks.size() < count) {
    const size_t chunk_at = in.at();
    absl::string_view id;
    uint32_t length = 0;
    if (!in.skip(4, &id) || !in.number(4, &length)) {
      return absl::InvalidArgumentError(absl::StrCat(
          "the header says ", count, " tracks, and the file ends after ", tracks.size(),
          " (a chunk header cut short at byte ", hex(chunk_at), ")"));
    }
    // Must come before the skip below, whose result is not checked, and it keeps the range given
    // to read_track inside the file.
    if (length > in.left()) {
      return absl::InvalidArgumentError(
          absl::StrCat(id == "MTrk" ? absl::StrCat("track ", tracks.size() + 1)
                                    : absl::StrCat("a chunk \"", id, "\""),
                       " (at byte ", hex(chunk_at), ") claims ", length,
                       " bytes, and the file holds ", in.left(), " more"));
    }
    const size_t begin = in.at();
    in.skip(length);
    if (id != "MTrk") continue;  // chunks of other types are skipped, as the format says
    tracks.emplace_back();
    const absl::Status status =
        read_track(bytes, begin, begin + length, static_cast<int>(tracks.size() - 1),
                   &tracks.back());
    if (!status.ok()) return status;
  }
  for (TrackEvents& t : tracks) {
    file.tracks.push_back(std::move(t.data));
    // Lists are appended in track order, and the stable sorts below keep that order among equal
    // ticks.
    if (!file.smpte) file.tempos.insert(file.tempos.end(), t.tempos.begin(), t.tempos.end());
    file.time_signatures.insert(file.time_signatures.end(), t.signatures.begin(),
                                t.signatures.end());
    file.markers.insert(file.markers.end(), t.markers.begin(), t.markers.end());
  }
  if (file.smpte) scale_ticks(file, smpte_factor);
  auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  std::stable_sort(file.tempos.begin(), file.tempos.end(), by_tick);
  std::stable_sort(file.time_signatures.begin(), file.time_signatures.end(), by_tick);
  std::stable_sort(file.markers.begin(), file.markers.end(), by_tick);
  for (const MidiTrackData& track : file.tracks) {
    file.end = std::max(file.end, track.end);
    for (const MidiNote& note : track.notes) file.end = std::max(file.end, note.end);
  }
  return file;
}

}  // namespace ostinato
