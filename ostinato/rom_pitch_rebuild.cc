// Rebuilding the pitch table from the songs before they are written back: two rest slots,
// then every distinct pitch that some song uses, lowest note first.
//
// Example: songs that use only A4 and rests give the table r, r, A4, r (offsets 0x00,
// 0x02, 0x04, 0x06): the rest sorts after every sounding pitch.
#include <algorithm>
#include <set>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/rom.h"

namespace ostinato {

void Rom::rebuild_pitch_lut() {
  LOG_IF(INFO, info_logged()) << "Rebuilding pitch LUT";

  // The songs in title order, so that the notes they log come out the same every time.
  std::vector<SongTitle> titles;
  for (const auto& entry : songs_) {
    if (handles_song(entry.first)) titles.push_back(entry.first);
  }
  std::sort(titles.begin(), titles.end());

  // One set for all the songs' pitches, then the periods that the table stores for them.
  std::set<Pitch> found;
  for (SongTitle title : titles) {
    for (const Pattern& pattern : songs_.at(title).patterns()) pattern.add_pitches_used(&found);
  }
  std::set<Pitch> used;
  for (const Pitch& pitch : found) used.insert(stored_pitch(pitch));

  LOG_IF(INFO, info_logged()) << "Found " << used.size() << " unique pitches used.";
  if (used.size() > kMaxPitches) {
    LOG(QFATAL) << "There are only slots for 30 unique pitches.";
  }

  LOG_IF(INFO, info_logged()) << "Saving rests in first two slots.";
  pitch_lut_.clear();
  pitch_lut_.add_pitch(Pitch());
  pitch_lut_.add_pitch(Pitch());
  for (const Pitch& pitch : used) {
    const Byte offset = pitch_lut_.add_pitch(pitch);
    LOG_IF(INFO, info_logged()) << "Saving pitch " << pitch << " at index " << offset;
  }
}

}  // namespace ostinato
