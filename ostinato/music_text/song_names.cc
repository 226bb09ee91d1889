/*
 * Compares an unknown song name with each title in one pass, keeping the smallest distance so far
 * and the first titles that share it, and words the survivors as the end of an error message.
 */
#include "ostinato/music_text/song_names.h"

#include <cstdint>

#include "absl/strings/ascii.h"
#include "absl/strings/internal/damerau_levenshtein_distance.h"
#include "absl/strings/str_join.h"
#include "ostinato/formats/song_tables.h"

namespace ostinato {

std::vector<std::string> nearest_titles(const std::string& name) {
  constexpr size_t kMost = 3;
  // Abseil's distance gives up (cutoff + 1) past 100 characters; no title is that long.
  constexpr uint8_t kCutoff = 100;
  const std::string lower = absl::AsciiStrToLower(name);
  std::vector<std::string> nearest;
  int best = kCutoff + 1;
  for (const TitleInfo& info : kTitles) {
    const int distance = absl::strings_internal::CappedDamerauLevenshteinDistance(
        lower, absl::AsciiStrToLower(info.name), kCutoff);
    if (distance < best) {
      best = distance;
      nearest.clear();
    }
    if (distance == best && nearest.size() < kMost) nearest.push_back(info.name);
  }
  // best starts at the give-up value, 101, so titles that far away tie with it and are collected;
  // this empties them out again rather than offer them as near.
  if (best > kCutoff) nearest.clear();
  return nearest;
}

std::string nearest_titles_hint(const std::string& name) {
  const std::vector<std::string> nearest = nearest_titles(name);
  if (nearest.empty()) return " (scorelist --list lists all 25)";
  return std::string(nearest.size() == 1 ? "; the nearest is " : "; the nearest are ") +
         absl::StrJoin(nearest, ", ") + " (scorelist --list lists all 25)";
}

}  // namespace ostinato
