// Note by note comparison of two piano rolls.
#include "tools/soundcheck/note_diff.h"

#include <set>
#include <tuple>

namespace ostinato {
namespace {

using Key = std::tuple<int64_t, int64_t, uint16_t>;

// Whatever is not in the key does not count as a change.
Key key_of(const NoteEvent& event) {
  return Key(event.start, event.length, event.pitch.value());
}

// The indices of the notes of from that to does not have.
std::vector<size_t> missing(const std::vector<NoteEvent>& from,
                            const std::vector<NoteEvent>& to) {
  // A multiset keeps equal notes as separate copies, so repeated notes are matched one for one.
  std::multiset<Key> others;
  for (const NoteEvent& event : to) others.insert(key_of(event));
  std::vector<size_t> out;
  for (size_t i = 0; i < from.size(); ++i) {
    const auto found = others.find(key_of(from[i]));
    if (found == others.end()) {
      out.push_back(i);
    } else {
      // Erasing through the iterator uses up a single copy; erasing by key would remove all equal
      // ones. With two equal notes in from and one in to, the first matches and the second is
      // reported.
      others.erase(found);
    }
  }
  return out;
}

size_t total(const std::array<std::vector<size_t>, 4>& lanes) {
  size_t count = 0;
  for (const auto& lane : lanes) count += lane.size();
  return count;
}

}  // namespace

size_t NoteDiff::differ_count() const { return total(differs); }
size_t NoteDiff::gone_count() const { return total(gone); }

NoteDiff note_diff(const PianoRoll& roll, const PianoRoll& original) {
  NoteDiff diff;
  for (size_t lane = 0; lane < diff.differs.size(); ++lane) {
    // The same search runs in both directions, so a note whose pitch changed shows up in both
    // lists, each index counting in its own roll.
    diff.differs[lane] = missing(roll.lanes[lane], original.lanes[lane]);
    diff.gone[lane] = missing(original.lanes[lane], roll.lanes[lane]);
  }
  return diff;
}

}  // namespace ostinato
