// The songs of an image by title, in a table of slots.
#include "ostinato/formats/song_map.h"

#include "absl/log/check.h"

namespace ostinato {

SongMap& SongMap::operator=(const SongMap& other) {
  if (&other == this) return *this;
  for (size_t i = 0; i < kSlots; ++i) {
    // Emptied first, so that a title the other map lacks does not stay behind. The const key rules
    // out assigning over an entry, so the pair is built anew.
    slots_[i].reset();
    if (other.slots_[i]) slots_[i].emplace(other.slots_[i]->first, other.slots_[i]->second);
  }
  size_ = other.size_;
  return *this;
}

SongMap& SongMap::operator=(SongMap&& other) noexcept {
  if (&other == this) return *this;
  for (size_t i = 0; i < kSlots; ++i) {
    slots_[i].reset();
    if (other.slots_[i]) {
      slots_[i].emplace(other.slots_[i]->first, std::move(other.slots_[i]->second));
      // A moved-from optional still holds a value; without this reset the other map would show
      // entries while its size is 0.
      other.slots_[i].reset();
    }
  }
  size_ = other.size_;
  other.size_ = 0;
  return *this;
}

Song& SongMap::at(SongTitle title) {
  // held() is also false for a title beyond the table, so the index below stays in range.
  CHECK(held(title)) << "No song of title " << static_cast<int>(title);
  return slots_[index(title)]->second;
}

const Song& SongMap::at(SongTitle title) const {
  CHECK(held(title)) << "No song of title " << static_cast<int>(title);
  return slots_[index(title)]->second;
}

Song& SongMap::operator[](SongTitle title) { return emplace(title, Song()).first->second; }

std::pair<SongMap::iterator, bool> SongMap::emplace(SongTitle title, Song song) {
  const size_t i = index(title);
  // With 26 slots, 25 is the last value to pass; a negative title turns into a huge size_t and
  // stops here too.
  CHECK(i < kSlots) << "No song title " << static_cast<int>(title);
  if (slots_[i]) return {iterator(&slots_, i), false};
  slots_[i].emplace(title, std::move(song));
  ++size_;
  return {iterator(&slots_, i), true};
}

size_t SongMap::erase(SongTitle title) {
  if (!held(title)) return 0;
  slots_[index(title)].reset();
  --size_;
  return 1;
}

bool operator==(const SongMap& a, const SongMap& b) {
  for (size_t i = 0; i < SongMap::kSlots; ++i) {
    // Past this test both slots are held or both are empty, so checking a's alone is enough below.
    if (a.slots_[i].has_value() != b.slots_[i].has_value()) return false;
    if (a.slots_[i] && a.slots_[i]->second != b.slots_[i]->second) return false;
  }
  return true;
}

}  // namespace ostinato
