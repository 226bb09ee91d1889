// Patterns: construction, queries, and the layout of a pattern's metadata record and
// note data in the image. The note text lives in note_text.cc.
#include "ostinato/music/pattern.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "absl/log/log.h"
#include "ostinato/image/logging.h"

namespace ostinato {

Pattern::Pattern() : tempo_(0x18) {}

Pattern::Pattern(Byte tempo, std::vector<Note> ch0, std::vector<Note> ch1,
                 std::vector<Note> ch2, std::vector<Note> ch3)
    : tempo_(tempo),
      channels_{std::move(ch0), std::move(ch1), std::move(ch2), std::move(ch3)} {}

Pattern::Pattern(Byte voicing1, Byte voicing2, std::vector<Note> ch0,
                 std::vector<Note> ch1, std::vector<Note> ch2, std::vector<Note> ch3)
    : tempo_(0),
      voicing1_(voicing1),
      voicing2_(voicing2),
      channels_{std::move(ch0), std::move(ch1), std::move(ch2), std::move(ch3)} {}

void Pattern::set_voicing(Byte voicing1, Byte voicing2) {
  tempo_ = Byte(0);
  voicing1_ = voicing1;
  voicing2_ = voicing2;
}

void Pattern::clear() {
  for (std::vector<Note>& channel : channels_) channel.clear();
}

void Pattern::add_notes(Channel channel, std::vector<Note> notes) {
  std::vector<Note>& target = channels_[channel];
  if (target.empty()) {
    target = std::move(notes);  // the common case, reading a channel: no copy
    return;
  }
  target.insert(target.end(), notes.begin(), notes.end());
}

uint64_t Pattern::length(Channel channel) const {
  uint64_t ticks = 0;
  for (const Note& note : channels_[channel]) ticks += note.length();
  return ticks;
}

std::set<Pitch> Pattern::pitches_used() const {
  std::set<Pitch> pitches;
  add_pitches_used(&pitches);
  return pitches;
}

// Equal notes have equal bytes, and only those: a Note has no padding and no two
// representations of one value.
static_assert(std::has_unique_object_representations_v<Note>,
              "Pattern::same_notes compares notes as bytes");

bool Pattern::same_notes(const std::vector<Note>& a, const std::vector<Note>& b) {
  // One comparison of the whole channel rather than several of each note, which the
  // instrumented builds would each trace.
  if (a.size() != b.size()) return false;
  return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Note)) == 0;
}

void Pattern::add_pitches_used(std::set<Pitch>* pitches) const {
  for (const std::vector<Note>& channel : channels_) {
    for (const Note& note : channel) {
      OSTINATO_INFO << "Found note " << note;
      pitches->insert(note.pitch());
    }
  }
}

uint64_t Pattern::note_data_length(Channel channel) const {
  return channels_[channel].size() + (pad_note_data(channel) ? 1 : 0);
}

uint64_t Pattern::note_data_length() const {
  uint64_t bytes = 0;
  for (Channel channel : kChannels) bytes += note_data_length(channel);
  return bytes;
}

bool Pattern::pad_note_data(Channel channel) const {
  switch (channel) {
    case kChannel0:
      return true;
    case kChannel3: {
      const uint64_t ticks = length(kChannel3);
      return ticks != 0 && ticks < length(kChannel0);
    }
    default:
      return false;
  }
}

}  // namespace ostinato
