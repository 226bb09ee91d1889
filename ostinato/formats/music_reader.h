// Reading the songs out of the image through a pitch table and an engine: a song's sequence
// from its table slot, each distinct pattern's metadata once, and the note bytes of its
// four channels; and, while the songs load, the footprint of each table: every byte that
// reading it touched.
//
// Reading always stops inside the image. A sequence ends at its 0 byte or after 255
// entries, and a channel at its 0 byte, at channel 0's length, after 256 bytes (the sound
// code indexes note data with one byte, so it never reaches further), or at the end of
// the image; the last three of these log a WARNING, nothing else is logged, except where
// read_all reads the slots that no title plays. Channel 0's length is counted as the
// engine counts it (Engine::clock): in ticks, or in the game's image in the frames of
// the pattern's row of the note length table, where the game stops a channel.
//
// Example:
//   const MusicReader reader(image, lut, Engine::main_engine());
//   Song song = reader.read_song(Address(0x1a3ca), Byte(1), nullptr);   // TownTheme
#ifndef OSTINATO_FORMATS_MUSIC_READER_H_
#define OSTINATO_FORMATS_MUSIC_READER_H_

#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/image/region.h"
#include "ostinato/music/song.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/formats/title_tables.h"

namespace ostinato {

// Where one pattern's metadata record and note bytes lay when the image was loaded.
struct RecordRead {
  Region record;  // the 6 or 8 bytes of the metadata record
  // Each channel's note bytes as read, its end byte included when one was read; empty for
  // a channel without notes.
  std::array<Region, 4> channels;
};

// What one slot of a song table named when the image was loaded.
struct SlotRead {
  bool read = false;      // whether the slot was read
  Byte sequence;          // the sequence's offset from the table: the slot byte
  uint64_t sequence_bytes = 0;  // the entries read and the end byte
  // The metadata offset of each pattern of the slot's song, by pattern number.
  std::vector<Byte> records;
};

// The pieces of a main-engine song table as they lay when the image was loaded, so that a
// save can keep each one that its songs still use where it is.
struct TableRead {
  std::array<SlotRead, 8> slots;
  std::map<Byte, RecordRead> records;  // by metadata offset from the table
};

// Where a song table's songs lay when the image was loaded.
struct Footprint {
  Address table;  // the table address that the loader gave
  ByteSet bytes;  // its 8 slot bytes and the sequence, metadata and note bytes read
  TableRead pieces;  // the same bytes piece by piece (main-engine tables only)
};

// What reading all the song tables gives.
struct MusicRead {
  SongMap songs;  // every title, each read in the engine of its table (for_table)
  // Per row of kSongTables.
  std::array<Footprint, kSongTableCount> footprints;
};

// The sequence that slot of the song table at table names, as read_song reads it: its
// metadata offsets up to its 0 byte, at most 255 of them.
struct SlotSequence {
  // The offsets, held in place: a reader reads many sequences.
  struct Offsets {
    std::array<Byte, kMaxSequenceEntries> entries;
    size_t count = 0;
    const Byte* begin() const { return entries.data(); }
    const Byte* end() const { return entries.data() + count; }
    size_t size() const { return count; }
  };
  Address start;             // the sequence's first byte
  Offsets offsets;
  bool unended = false;      // 255 entries and no 0 byte after them
};
// Reads it, adding the bytes read to *touched when touched is not null.
SlotSequence read_slot_sequence(const Image& image, Address table, Byte slot,
                                ByteSet* touched);
// Logs the WARNING that a sequence without an end byte gets, when it has none.
void warn_if_unended(const SlotSequence& sequence, Address table, Byte slot);

class MusicReader {
 public:
  // Reads image through lut as engine says; both must outlive the reader, unchanged.
  MusicReader(const Image& image, const PitchLUT& lut, Engine engine)
      : image_(image), engine_(engine), pitches_(pitch_tables(NoteCodec(lut, engine))) {}

  // Every song of the tables at the addresses given per row of kSongTables, and their
  // footprints: the titles' slots, and the slots that no title uses (read without a
  // WARNING, with one INFO line per slot).
  MusicRead read_all(const std::array<Address, kSongTableCount>& tables) const;
  // The same through the title engine's tables as read from the image (TitleTables::read),
  // for a caller that has read them already.
  MusicRead read_all(const std::array<Address, kSongTableCount>& tables,
                     const TitleTables& title_tables) const;
  // The same reader logging nothing of what it reads: for reading back what a save wrote.
  MusicReader quietly() const {
    MusicReader quiet = *this;
    quiet.quiet_ = true;
    return quiet;
  }
  // The song in slot of the song table at table. Each of these adds the image bytes it
  // reads to *touched when touched is not null, and the pieces it reads to *pieces when
  // pieces is not null.
  Song read_song(Address table, Byte slot, ByteSet* touched, TableRead* pieces = nullptr) const;
  // The pattern whose metadata starts at address.
  Pattern read_pattern(Address address, ByteSet* touched, RecordRead* record = nullptr) const;
  // The notes at address until their lengths reach length ticks (0: up to a 0 byte), as
  // the engine decodes channel's bytes.
  std::vector<Note> read_notes(Address address, uint64_t length, ByteSet* touched,
                               Pattern::Channel channel) const;
  // The same with lengths as clock counts them; *read, when not null, is set to the bytes
  // read.
  std::vector<Note> read_notes(Address address, uint64_t length, const NoteClock& clock,
                               ByteSet* touched, Pattern::Channel channel, Region* read) const;

 private:
  // read_notes, and the total of the notes' lengths in *total.
  std::vector<Note> read_channel(Address address, uint64_t length, const NoteClock& clock,
                                 ByteSet* touched, Pattern::Channel channel, Region* read,
                                 uint64_t* total) const;

  // What codec decodes each pitch offset to (NoteCodec::pitches): on channels 0 to 2, and
  // on channel 3.
  static std::array<std::array<Pitch, 32>, 2> pitch_tables(const NoteCodec& codec) {
    return {codec.pitches(Pattern::kChannel0), codec.pitches(Pattern::kChannel3)};
  }

  const Image& image_;
  Engine engine_;
  std::array<std::array<Pitch, 32>, 2> pitches_;  // pitch_tables of the reader's codec
  bool quiet_ = false;  // no WARNING: for the slots that no title plays
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_MUSIC_READER_H_
