// The songs of an image by title: at most one Song per SongTitle, kept in a table that the
// title indexes, so that a map of 25 songs is one value with no heap block per song (a
// load, a save's check and every copy of a Rom make such maps). It answers as the
// standard maps do (find, at, operator[], emplace, count) and is walked in title order.
//
// Example:
//   SongMap songs;
//   songs[SongTitle::kTownTheme] = waltz;
//   for (const auto& entry : songs) std::cout << song_name(entry.first);
#ifndef OSTINATO_FORMATS_SONG_MAP_H_
#define OSTINATO_FORMATS_SONG_MAP_H_

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "ostinato/formats/song_tables.h"
#include "ostinato/music/song.h"

namespace ostinato {

class SongMap {
  // One slot per value of SongTitle (kNone and every song title).
  static constexpr size_t kSlots = static_cast<size_t>(kSongCount) + 1;
  using SlotArray = std::array<std::optional<std::pair<const SongTitle, Song>>, kSlots>;

 public:
  using key_type = SongTitle;
  using mapped_type = Song;
  using value_type = std::pair<const SongTitle, Song>;

  // Walks the songs held, in title order. Valid until the map is changed.
  template <bool kConst>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = SongMap::value_type;
    using difference_type = std::ptrdiff_t;
    using Slots = std::conditional_t<kConst, const SlotArray, SlotArray>;
    using reference = std::conditional_t<kConst, const value_type&, value_type&>;
    using pointer = std::conditional_t<kConst, const value_type*, value_type*>;

    Iterator() = default;
    // A mutable iterator is also a const one.
    operator Iterator<true>() const { return Iterator<true>(slots_, at_); }

    reference operator*() const { return *(*slots_)[at_]; }
    pointer operator->() const { return &*(*slots_)[at_]; }
    Iterator& operator++() {
      at_ = next_held(*slots_, at_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
    friend bool operator!=(const Iterator& a, const Iterator& b) { return a.at_ != b.at_; }

   private:
    friend class SongMap;
    Iterator(Slots* slots, size_t at) : slots_(slots), at_(at) {}

    Slots* slots_ = nullptr;
    size_t at_ = kSlots;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  // No songs.
  SongMap() = default;
  SongMap(const SongMap& other) { *this = other; }
  SongMap(SongMap&& other) noexcept { *this = std::move(other); }
  SongMap& operator=(const SongMap& other);
  // The other map is left empty.
  SongMap& operator=(SongMap&& other) noexcept;
  ~SongMap() = default;

  iterator begin() { return iterator(&slots_, next_held(slots_, 0)); }
  iterator end() { return iterator(&slots_, kSlots); }
  const_iterator begin() const { return const_iterator(&slots_, next_held(slots_, 0)); }
  const_iterator end() const { return const_iterator(&slots_, kSlots); }

  // The number of songs held, and whether there are none.
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // 1 when a song of title is held, else 0.
  size_t count(SongTitle title) const { return find(title) != end() ? 1 : 0; }

  // The song of title, or end().
  iterator find(SongTitle title) {
    return iterator(&slots_, held(title) ? index(title) : kSlots);
  }
  const_iterator find(SongTitle title) const {
    return const_iterator(&slots_, held(title) ? index(title) : kSlots);
  }
  // The song of title, which must be held (else the program stops, as an unchecked
  // std::map::at would throw).
  Song& at(SongTitle title);
  const Song& at(SongTitle title) const;
  // The song of title, an empty one made first when none is held.
  Song& operator[](SongTitle title);
  // Holds song as title's unless title has one already; the entry, and whether it is new.
  std::pair<iterator, bool> emplace(SongTitle title, Song song);
  // Drops title's song; 1 when there was one, else 0.
  size_t erase(SongTitle title);

  // Equal when both hold the same titles with equal songs.
  friend bool operator==(const SongMap& a, const SongMap& b);
  friend bool operator!=(const SongMap& a, const SongMap& b) { return !(a == b); }

 private:
  static size_t index(SongTitle title) { return static_cast<size_t>(title); }
  bool held(SongTitle title) const { return index(title) < kSlots && slots_[index(title)]; }
  // The first slot from at on that holds a song; kSlots when none does.
  static size_t next_held(const SlotArray& slots, size_t at) {
    while (at < kSlots && !slots[at]) ++at;
    return at;
  }

  SlotArray slots_;
  size_t size_ = 0;
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_SONG_MAP_H_
