// One piece of the game's music: a list of patterns and the sequence in which they play.
//
// Example:
//   Song song;
//   song.add_pattern(a);                          // pattern number 0
//   song.add_pattern(b);                          // pattern number 1
//   song.set_sequence({Byte(0), Byte(0), Byte(1)});
//   song.at(Byte(2))                              // points at b
#ifndef OSTINATO_MUSIC_SONG_H_
#define OSTINATO_MUSIC_SONG_H_

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/image/util.h"

namespace ostinato {

class Song {
 public:
  // An empty song.
  Song() = default;

  // Appends a copy of pattern; its pattern number is pattern_count() before the call.
  void add_pattern(Pattern pattern);
  // Replaces the sequence, without looking at its entries.
  void set_sequence(const std::vector<Byte>& sequence);
  // Appends one sequence entry, without looking at it.
  void append_sequence(Byte pattern_number);
  // Makes room for patterns patterns and entries sequence entries in all, so that adding
  // up to that many allocates nothing more; changes nothing else.
  void reserve(size_t patterns, size_t entries);
  // Removes all patterns and the whole sequence.
  void clear();

  // The pattern that plays at position of the sequence; null when position is past the
  // end or its entry names no pattern. Valid while the song's pattern list is unchanged.
  Pattern* at(Byte position);
  const Pattern* at(Byte position) const;

  // The number of patterns (not the length of the sequence).
  uint64_t pattern_count() const { return patterns_.size(); }
  // The distinct pitches of every pattern, sequenced or not, lowest note first. The
  // patterns log their notes (see Pattern::pitches_used).
  std::set<Pitch> pitches_used() const;

  // The patterns, by pattern number.
  const std::vector<Pattern>& patterns() const { return patterns_; }
  // The sequence: the pattern number at each position.
  const std::vector<Byte>& sequence() const { return sequence_; }

  // Layout in the image (its encoding: sequence_offsets and encode_sequence,
  // music_format.h).
  // The number of sequence entries.
  uint64_t sequence_length() const { return sequence_.size(); }
  // The bytes the song takes in its table's first 256: sequence length + 1 plus the
  // sizes of all its metadata records.
  uint64_t metadata_length() const;

  friend bool operator==(const Song& a, const Song& b) {
    return a.patterns_ == b.patterns_ && a.sequence_ == b.sequence_;
  }
  friend bool operator!=(const Song& a, const Song& b) { return !(a == b); }

 private:
  std::vector<Pattern> patterns_;
  std::vector<Byte> sequence_;
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_SONG_H_
