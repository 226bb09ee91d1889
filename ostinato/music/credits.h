// The game's end credits: nine entries, each a title with up to two lines under it.
#ifndef OSTINATO_MUSIC_CREDITS_H_
#define OSTINATO_MUSIC_CREDITS_H_

#include <array>
#include <string>

namespace ostinato {

struct Credits {
  // One entry. An empty string means the entry has no such record.
  struct Text {
    std::string title;
    std::string line1;
    std::string line2;

    friend bool operator==(const Text& a, const Text& b) {
      return a.title == b.title && a.line1 == b.line1 && a.line2 == b.line2;
    }
  };

  // The number of entries in the game's credits table.
  static constexpr int kEntries = 9;

  // The entries in the order of the credits table.
  std::array<Text, kEntries> texts;

  friend bool operator==(const Credits& a, const Credits& b) { return a.texts == b.texts; }
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_CREDITS_H_
