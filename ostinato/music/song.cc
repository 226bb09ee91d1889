// Songs: the pattern list, the play sequence, and the sequence's layout in the image.
#include "ostinato/music/song.h"

#include <utility>


namespace ostinato {

void Song::add_pattern(Pattern pattern) { patterns_.push_back(std::move(pattern)); }

void Song::set_sequence(const std::vector<Byte>& sequence) { sequence_ = sequence; }

void Song::append_sequence(Byte pattern_number) { sequence_.push_back(pattern_number); }

void Song::reserve(size_t patterns, size_t entries) {
  patterns_.reserve(patterns);
  sequence_.reserve(entries);
}

void Song::clear() {
  patterns_.clear();
  sequence_.clear();
}

Pattern* Song::at(Byte position) {
  // Going through a const reference picks the const overload, which holds both bounds checks; a
  // plain at(position) would call itself forever. Casting const away is legal because this
  // overload runs only on a non-const song.
  return const_cast<Pattern*>(static_cast<const Song&>(*this).at(position));
}

const Pattern* Song::at(Byte position) const {
  if (position.value() >= sequence_.size()) return nullptr;
  const uint8_t number = sequence_[position.value()].value();
  // Entries are stored unchecked, so the number needs its own test: with three patterns, entry 3
  // gives null.
  if (number >= patterns_.size()) return nullptr;
  return &patterns_[number];
}

std::set<Pitch> Song::pitches_used() const {
  std::set<Pitch> pitches;
  for (const Pattern& pattern : patterns_) pattern.add_pitches_used(&pitches);
  return pitches;
}

uint64_t Song::metadata_length() const {
  // Each pattern counts once below, however often the sequence repeats it or if it never does.
  uint64_t bytes = sequence_.size() + 1;
  for (const Pattern& pattern : patterns_) bytes += pattern.meta_data_size();
  return bytes;
}

}  // namespace ostinato
