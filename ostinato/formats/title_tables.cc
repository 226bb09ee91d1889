// The title engine's period and length tables: from note byte to period and back.
#include "ostinato/formats/title_tables.h"

#include "ostinato/image/image.h"

namespace ostinato {
namespace {

// Whether note byte b plays a period on channel: the even bytes from 0x04 to 0x7a, and
// 0x00 on channels 1 and 2.
bool plays_period(uint8_t b, Pattern::Channel channel) {
  if (b == 0x00) return channel == Pattern::kChannel1 || channel == Pattern::kChannel2;
  return b >= 0x04 && b <= TitleTables::kLastNoteByte && b % 2 == 0;
}

}  // namespace

TitleTables TitleTables::read(const Image& image) {
  // Each table in one read: a word read per period costs two bounds checks per byte.
  TitleTables tables;
  std::array<Byte, 0x80 + 1> periods;
  image.read(periods.data(), kPeriodTable, periods.size());
  for (int b = 0; b < 0x80; ++b) {
    tables.periods_[b] = Pitch(static_cast<uint16_t>(periods[b].value() << 8 |
                                                     periods[b + 1].value()));
  }
  std::array<Byte, 16> lengths;
  image.read(lengths.data(), kLengthTable, lengths.size());
  for (int i = 0; i < 16; ++i) tables.lengths_[i] = lengths[i].value();
  return tables;
}

std::optional<uint8_t> TitleTables::note_byte(Pitch pitch, Pattern::Channel channel) const {
  if (pitch.is_rest()) return kRestByte;
  for (uint8_t b = 0x04; b <= kLastNoteByte; b += 2) {
    if (periods_[b] == pitch) return b;
  }
  if (plays_period(0x00, channel) && periods_[0] == pitch) return uint8_t{0x00};
  return std::nullopt;
}

std::optional<Pitch> TitleTables::pitch_of_note_number(int n, Pattern::Channel channel) const {
  for (int b = 0; b <= kLastNoteByte; b += 2) {
    const Pitch p = periods_[b];
    if (plays_period(static_cast<uint8_t>(b), channel) && !p.is_rest() && p.note_number() == n) {
      return p;
    }
  }
  return std::nullopt;
}

std::string TitleTables::range() const {
  return periods_[0x04].to_string() + " to " + periods_[kLastNoteByte].to_string();
}

std::optional<uint8_t> TitleTables::length_byte(Note::Duration duration) const {
  for (int i = 0; i < kLengthEntries; ++i) {
    if (Note::title_duration(lengths_[i]) == duration && duration != Note::kNoCode) {
      return static_cast<uint8_t>(kLengthCommand + i);
    }
  }
  return std::nullopt;
}

}  // namespace ostinato
