// What the tools say of a song name that is none of the 25 titles: the nearest titles, by
// edit distance, so that a slip of the keyboard ("townTheme", "TownTeme") points at the
// title meant.
//
// Example:
//   LOG(QFATAL) << "Unknown song name " << name << nearest_titles_hint(name);
//   // Unknown song name townTheme; the nearest is TownTheme (scorelist --list lists all 25)
#ifndef OSTINATO_MUSIC_TEXT_SONG_NAMES_H_
#define OSTINATO_MUSIC_TEXT_SONG_NAMES_H_

#include <string>
#include <vector>

namespace ostinato {

// The titles nearest to name: those of the smallest edit distance (letters inserted,
// removed, changed or swapped, case ignored), at most three, in title order.
std::vector<std::string> nearest_titles(const std::string& name);

// "; the nearest is TownTheme (scorelist --list lists all 25)", or "; the nearest are A,
// B (...)" when several are as near: the end of a message about the unknown name.
std::string nearest_titles_hint(const std::string& name);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_SONG_NAMES_H_
