// Octave moves and pitch merging.
#include "tools/transcribe/pitch_fit.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "absl/strings/str_cat.h"
#include "ostinato/formats/pitch_table.h"

namespace ostinato {

// Fits a song's notes to the pitches a ROM image can hold. move_into_range shifts each melodic
// note by whole octaves until it is playable and gives noise notes one fixed key. pitch_budget
// works out which pitches cost nothing and how many new ones there is room for, and merge_rarest
// folds the least used new pitches into their neighbours until the song fits. Notes are edited in
// place, with octave moves and merges reported. merge_rarest recognizes the noise key that
// move_into_range writes, so the move belongs first.
void move_into_range(std::vector<MidiNote>& notes, VoiceIndex voice, Report* report) {
  for (MidiNote& note : notes) {
    if (voice == kNoiseVoice) {
      note.key = kNoiseKey;
      continue;
    }
    // The range must span at least twelve keys, or the second loop could undo the first.
    int octaves = 0;
    int key = note.key;
    while (key < kLowestKey) key += 12, ++octaves;
    while (key > kHighestKey) key -= 12, --octaves;
    if (octaves == 0) continue;
    const int n = std::abs(octaves);
    // The message needs the old key, so note.key is overwritten only afterwards.
    report->add(note.start,
                absl::StrCat(key_name(note.key), " of ", kVoiceNames[voice], " moved ",
                             octaves > 0 ? "up " : "down ", n == 1 ? "an" : absl::StrCat(n),
                             n == 1 ? " octave" : " octaves", " to ", key_name(key)));
    note.key = key;
  }
}

PitchBudget pitch_budget(const Rom* rom, SongTitle title) {
  PitchBudget budget;
  if (rom == nullptr) {
    budget.new_pitches = static_cast<int>(kMaxPitches) - 1;
    budget.why = absl::StrCat("the pitch table holds ", kMaxPitches,
                              " pitches, the rest counted as one");
    return budget;
  }
  SongMap others = rom->songs();
  // The replaced song's pitches go away with it and must not take up room.
  others.erase(title);
  const Engine engine = rom->engine();
  // The noise channel's hits name no pitch of the table.
  budget.count_noise = !engine.is_noise(Pattern::kChannel3);
  const int room = engine.pitch_room(rom->pitch_lut());
  for (Pitch pitch : stored_pitches(others, engine, /*log_notes=*/false)) {
    if (!pitch.is_rest()) budget.known.insert(pitch.note_number());
  }
  // With room for 31 and 28 known, 3 are left; if the other songs exceed the room, the result is 0
  // rather than negative.
  budget.new_pitches = std::max(0, room - static_cast<int>(budget.known.size()));
  budget.why = absl::StrCat("the image's other songs use ", budget.known.size(), " of the ",
                            room, " pitches that its table holds besides rests");
  return budget;
}

void merge_rarest(std::array<std::vector<MidiNote>, 4>& voices, const PitchBudget& budget,
                  Report* report) {
  // Every round recounts and removes one key, so the loop ends. This relies on counted noise notes
  // holding kNoiseKey, as the merge rewrites only the first three voices.
  for (;;) {
    std::map<int, int> counts;
    std::map<int, int64_t> first;
    for (int v = 0; v < 4; ++v) {
      if (v == kNoiseVoice && !budget.count_noise) continue;
      for (const MidiNote& note : voices[v]) {
        ++counts[note.key];
        if (!first.count(note.key) || note.start < first[note.key]) first[note.key] = note.start;
      }
    }
    int fresh = 0;
    int rarest = -1;
    for (const auto& [key, count] : counts) {
      if (budget.known.count(key)) continue;
      ++fresh;
      // The noise note stays: the noise channel has no other.
      if (key == kNoiseKey && !voices[kNoiseVoice].empty()) continue;
      // Keys come in ascending order, so <= picks the highest of equally rare ones.
      if (rarest < 0 || count <= counts[rarest]) rarest = key;
    }
    if (fresh <= budget.new_pitches || rarest < 0) return;
    int target = -1;
    for (const auto& [key, count] : counts) {
      if (key == rarest) continue;
      // A known pitch may be the target too. At equal distance the lower key wins: 62 between 60
      // and 64 goes to 60.
      if (target < 0 || std::abs(key - rarest) < std::abs(target - rarest)) target = key;
    }
    if (target < 0) return;
    for (int v = 0; v < 3; ++v) {
      for (MidiNote& note : voices[v]) {
        if (note.key == rarest) note.key = target;
      }
    }
    report->add(first[rarest],
                absl::StrCat(key_name(rarest), " merged into ", key_name(target), " (",
                             counts[rarest], counts[rarest] == 1 ? " note" : " notes", "): ",
                             budget.why, ", and the song needs more"));
  }
}

}  // namespace ostinato
