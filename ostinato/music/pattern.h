// One section of a song: a tempo byte, two voicing bytes and four channels of notes that
// play together, with the note text that the music text file uses for a channel.
//
// Example:
//   Pattern::parse_notes("C4.4 D4 E4.2 r")   // C4, D4 of 96 ticks; E4, a rest of 48
//   pattern.dump_notes(Pattern::kChannel0)   // "C4.4 D4 E4.2 r"
#ifndef OSTINATO_MUSIC_PATTERN_H_
#define OSTINATO_MUSIC_PATTERN_H_

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ostinato/music/note.h"
#include "ostinato/music/pitch.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The size of a pattern's metadata record of tempo: 6 bytes, or 8 when the tempo is 0 and
// the two voicing bytes follow.
constexpr int metadata_size(Byte tempo) { return tempo.value() == 0 ? 8 : 6; }

class Pattern {
 public:
  // The four channels. Channel 0's note data comes first in the image and its length is
  // the pattern's length.
  enum Channel : int { kChannel0 = 0, kChannel1 = 1, kChannel2 = 2, kChannel3 = 3 };
  // The channels in order, for loops.
  static constexpr std::array<Channel, 4> kChannels = {kChannel0, kChannel1, kChannel2,
                                                       kChannel3};

  // Tempo byte 0x18, voicing 0 and 0, four empty channels.
  Pattern();
  // Tempo byte tempo, voicing 0 and 0, and the four channels' notes.
  Pattern(Byte tempo, std::vector<Note> ch0, std::vector<Note> ch1, std::vector<Note> ch2,
          std::vector<Note> ch3);
  // Tempo byte 0 with the two voicing bytes, and the four channels' notes.
  Pattern(Byte voicing1, Byte voicing2, std::vector<Note> ch0, std::vector<Note> ch1,
          std::vector<Note> ch2, std::vector<Note> ch3);

  // The tempo byte; 0 means the pattern carries the two voicing bytes.
  Byte tempo() const { return tempo_; }
  // Sets the tempo byte alone.
  void set_tempo(Byte tempo) { tempo_ = tempo; }
  // The voicing bytes, stored in the image only when the tempo byte is 0.
  Byte voicing1() const { return voicing1_; }
  Byte voicing2() const { return voicing2_; }
  // Sets the tempo byte to 0 and the two voicing bytes.
  void set_voicing(Byte voicing1, Byte voicing2);

  // Empties the four channels; the tempo and voicing bytes stay.
  void clear();
  // Appends notes, in order, to the end of channel.
  void add_notes(Channel channel, std::vector<Note> notes);

  // The notes of channel, in playing order. Valid while the pattern is unchanged.
  const std::vector<Note>& notes(Channel channel) const { return channels_[channel]; }
  // The sum of the channel's note lengths in ticks.
  uint64_t length(Channel channel) const;
  // Every pitch of every channel, rests included, lowest note first. Logs "Found note "
  // and the note's text at INFO for each note visited.
  std::set<Pitch> pitches_used() const;
  // The same pitches added to *pitches, with the same log lines: one set for many patterns.
  void add_pitches_used(std::set<Pitch>* pitches) const;
  // The channel in note text: each note's name, with ".duration" whenever the duration
  // differs from the note before or the note has a length command of its own (title
  // engine): "C4.4 D4 E4.2 r"; the empty text for an empty channel.
  std::string dump_notes(Channel channel) const;
  // Appends dump_notes(channel) to *text, without a string of its own: for a printer of
  // many channels, which keeps one string for them. With hits, each G#3 is written as x,
  // the noise hit of the note text, its duration kept ("G#3.4 r G#3" is "x.4 r x").
  void append_notes(Channel channel, std::string* text, bool hits = false) const;

  // The notes that text describes, transpose semitones added to every sounding note.
  // Unknown bytes are logged at WARNING and skipped; "|" (a bar line) is skipped silently.
  // scan_notes (note_text_scan.h) reads the same and says where each note came from.
  static std::vector<Note> parse_notes(const std::string& text, int transpose = 0);

  // Layout in the image (its encoding: metadata_of and encode_metadata, music_format.h).
  // The size of the metadata record (metadata_size).
  int meta_data_size() const { return metadata_size(tempo_); }
  // The bytes the channel takes in the note data: one per note, plus the end byte of
  // channel 0, plus the end byte of channel 3 when pad_note_data(kChannel3).
  uint64_t note_data_length(Channel channel) const;
  // The bytes the whole note data takes: the sum over the four channels.
  uint64_t note_data_length() const;
  // Whether the channel's notes are followed by a 0 byte: always for channel 0, never for
  // channels 1 and 2, and for channel 3 when it has notes and is shorter than channel 0.
  bool pad_note_data(Channel channel) const;

  friend bool operator==(const Pattern& a, const Pattern& b) {
    return a.tempo_ == b.tempo_ && a.voicing1_ == b.voicing1_ &&
           a.voicing2_ == b.voicing2_ && same_notes(a.channels_[0], b.channels_[0]) &&
           same_notes(a.channels_[1], b.channels_[1]) &&
           same_notes(a.channels_[2], b.channels_[2]) &&
           same_notes(a.channels_[3], b.channels_[3]);
  }
  friend bool operator!=(const Pattern& a, const Pattern& b) { return !(a == b); }

 private:
  // Whether a and b hold equal notes, compared as bytes (a Note's bytes are its value).
  static bool same_notes(const std::vector<Note>& a, const std::vector<Note>& b);

  Byte tempo_;
  Byte voicing1_;
  Byte voicing2_;
  std::array<std::vector<Note>, 4> channels_;
};

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_PATTERN_H_
