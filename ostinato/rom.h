// A ROM image of Zelda 2 in memory, and everything the tools decode from it: the five song
// tables with their 25 songs, the pitch table and the end credits.
//
// The file is a 16-byte header, kept as read, and the 0x40000-byte image. Addresses are
// image offsets (file offset - 16). The music bank is what the sound code sees at CPU
// 0x8000-0xffff: a 16-bit music pointer p names Address p + 0x10000.
//
// Music layout (all offsets one byte, counted from the song table address T):
//   loader        LDA absolute,Y: 0xb9, then T - 0x10000 low byte first
//   song table    8 bytes at T: slot k holds the offset of slot k's sequence
//   sequence      metadata offsets of the patterns in playing order, then 0x00
//   metadata      tempo (1), note-data pointer (2, low byte first), offsets of channel 2,
//                 channel 1 and channel 3 from the note-data start (1 each, 0 = no
//                 notes); when the tempo is 0, two voicing bytes follow (8 bytes in all)
//   note data     channel 0's note bytes and 0x00, then channels 1, 2 and 3; channel 3
//                 ends with 0x00 when it is shorter than channel 0
//   note byte     duration code in bits 7, 6, 0 (mask 0xc1), pitch table offset in bits
//                 1-5 (mask 0x3e); 0x00 is never a note
//
// Example:
//   Rom rom("zelda2.nes");
//   if (!rom.loaded()) ...                       // rom.load_error() says why
//   const Song& s = rom.song(Rom::SongTitle::kTownTheme);
//   rom.save("out.nes");                         // re-encodes everything first
#ifndef OSTINATO_ROM_H_
#define OSTINATO_ROM_H_

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "ostinato/credits.h"
#include "ostinato/note.h"
#include "ostinato/pattern.h"
#include "ostinato/pitch_lut.h"
#include "ostinato/region.h"
#include "ostinato/song.h"
#include "ostinato/util.h"

namespace ostinato {

class Rom {
 public:
  // Sizes of the ROM file's two parts.
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kImageSize = 0x40000;

  // The image addresses of the five music loaders (LDA song_table,Y).
  static constexpr Address kTitleScreenLoader{0x182fd};
  static constexpr Address kOverworldLoader{0x19b90};
  static constexpr Address kTownLoader{0x19bcf};
  static constexpr Address kPalaceLoader{0x19c0e};
  static constexpr Address kGreatPalaceLoader{0x19c4b};
  // The pitch table: big-endian timer periods, 61 of them in the game's image.
  static constexpr Address kPitchLUTAddress{0x1918f};
  // The number of pitch table entries read from an image.
  static constexpr int kPitchLUTEntries = 61;
  // The credits table: nine entries of two little-endian pointers (title, lines).
  static constexpr Address kCreditsTableAddress{0x15259};
  // The music bank's pointers are Address - this.
  static constexpr uint32_t kMusicBankBase = 0x10000;
  // 6502 opcodes of the loader code: LDA absolute,Y (every loader is one) and JMP absolute.
  static constexpr uint8_t kLdaAbsoluteY = 0xb9;
  static constexpr uint8_t kJmpAbsolute = 0x4c;
  // The bits of a note byte that hold its duration code and its pitch table offset.
  static constexpr uint8_t kNoteDurationBits = 0xc1;
  static constexpr uint8_t kNotePitchBits = 0x3e;

  // The 25 songs, by the names the music text uses; kNone is no title.
  enum class SongTitle : int {
    kNone = 0,
    kTitleIntro,
    kTitleThemeStart,
    kTitleThemeBuildup,
    kTitleThemeMain,
    kTitleThemeBreakdown,
    kOverworldIntro,
    kOverworldTheme,
    kBattleTheme,
    kCaveItemFanfare,
    kTownIntro,
    kTownTheme,
    kHouseTheme,
    kTownItemFanfare,
    kPalaceIntro,
    kPalaceTheme,
    kBossTheme,
    kPalaceItemFanfare,
    kCrystalFanfare,
    kGreatPalaceIntro,
    kGreatPalaceTheme,
    kZeldaTheme,
    kCreditsTheme,
    kGreatPalaceItemFanfare,
    kTriforceFanfare,
    kFinalBossTheme,
  };
  static constexpr int kSongCount = 25;

  // Where a title lives: its name, the loader of its song table and its slot there.
  struct TitleInfo {
    SongTitle title;
    const char* name;
    Address loader;
    int slot;
  };
  // The 25 titles in the order of their values.
  static const std::array<TitleInfo, kSongCount> kTitles;
  // The title's entry in kTitles; title must not be kNone.
  static const TitleInfo& title_info(SongTitle title);
  // The title named exactly name (case matters); kNone when there is none.
  static SongTitle title_by_name(const std::string& name);
  // The five loaders in table order: title screen, overworld, town, palace, great palace.
  static const std::array<Address, 5> kLoaders;

  // How a Rom reads and writes the music. The default is the one layout of the main
  // sound engine for all five song tables.
  struct Options {
    // The game's own image (rom_game_engine.cc): the title-screen songs, which the title
    // screen plays with a sound engine of its own, are neither decoded nor written nor
    // counted (the Rom holds no song for titles 1 to 5, and their table stays as loaded);
    // channel 3 decodes pitch offset 0 as a rest and any other as the noise hit
    // (kNoisePitch) and encodes its rests at offset 0; a rebuilt pitch table stores no
    // period with a low byte 0x00, which the game plays as silence, but the rest; a table
    // grows past its footprint only into free 0xff bytes.
    bool game_engine = false;
  };

  // Loads filename: header and image, the song table addresses from the loaders, the
  // pitch table, the 25 songs and the credits. A file that does not open or read leaves
  // an empty Rom (no songs, empty credits and pitch table) and says so through loaded();
  // nothing is logged for that. A file that is not kHeaderSize + kImageSize bytes long
  // gets a WARNING first, with its size and what was expected (a short file leaves the
  // rest of the image zero; bytes past the image are ignored). An image whose loaders are
  // not LDA absolute,Y is refused with a FATAL message.
  explicit Rom(const std::string& filename);
  // The same, reading and writing as options say.
  Rom(const std::string& filename, Options options);
  // The same from the open descriptor fd, read to its end (standard input is 0); name
  // stands for the file in messages.
  static Rom from_descriptor(int fd, const std::string& name, Options options);
  // Loads a ROM file's contents from memory, as the constructor does from a file: header
  // and image (a short input leaves the rest zero), then everything decoded from them.
  static Rom from_file_bytes(const std::string& file_bytes);
  static Rom from_file_bytes(const std::string& file_bytes, Options options);
  // The ROM file's contents as save writes them, without committing first: the header,
  // then the image.
  std::string file_bytes() const;
  ~Rom();

  Rom(const Rom&) = default;
  Rom& operator=(const Rom&) = default;

  // How this Rom reads and writes the music.
  const Options& options() const { return options_; }
  // Whether this Rom reads and writes the song of title as music of the main sound engine:
  // every title, and with game_engine every title but the five of the title screen.
  bool handles_song(SongTitle title) const;

  // Whether the file was opened and read.
  bool loaded() const { return load_error_.empty(); }
  // Why the file could not be read (the system's reason); empty when it was.
  const std::string& load_error() const { return load_error_; }

  // Byte access. A read outside the image gives 0xff per byte; a write outside it is
  // dropped per byte. Nothing here reports anything.
  Byte getc(Address a) const;
  LittleEndianWord getw(Address a) const;
  BigEndianWord getwr(Address a) const;
  void read(Byte* destination, Address a, size_t count) const;
  void putc(Address a, Byte b);
  void putw(Address a, LittleEndianWord w);
  void putwr(Address a, BigEndianWord w);
  void write(Address a, const std::vector<Byte>& bytes);

  // Whether the byte at a held 0xff, the game's free space, when the image was loaded
  // with Options::game_engine; false outside the image, when the file did not load, and
  // without that option.
  bool was_free(Address a) const {
    return a.value() < image_at_load_.size() && image_at_load_[a.value()] == 0xff;
  }

  // Commits everything into the image and writes header and image to filename, through a
  // temporary file beside it that replaces it only when complete; a device, FIFO or
  // socket (special_file.h) is written into as it is instead, never replaced. Logs an
  // ERROR naming the file and the reason and returns false when the file cannot be
  // written.
  bool save(const std::string& filename);
  // Encodes the songs, the credits and the rebuilt pitch table into the image. True. The
  // whole layout is planned and checked first (rom_layout.h): a layout that the game
  // could not read back, or that overwrites other data it knows of, is FATAL before any
  // byte is written; a table that outgrows its footprint is written with a WARNING.
  bool commit();

  // The song of title, inserting an empty one when there is none.
  Song& song(SongTitle title);
  // The song of title, which must exist (see has_song).
  const Song& song(SongTitle title) const;
  // Whether the Rom holds a song for title.
  bool has_song(SongTitle title) const { return songs_.count(title) != 0; }
  // The pitch table.
  const PitchLUT& pitch_lut() const { return pitch_lut_; }
  // Replaces the pitch table; commit_pitch_lut writes what is set here (a test seam).
  void set_pitch_lut(const PitchLUT& lut) { pitch_lut_ = lut; }
  // The end credits.
  const Credits& credits() const { return credits_; }
  // The header bytes as read.
  const std::array<uint8_t, kHeaderSize>& header() const { return header_; }

  // The address of the song table that the loader at loader_address uses, as recorded
  // (loaded from the loader, or changed by move_song_table).
  Address song_table(Address loader_address) const;

  // Pitch table (pitch.h, pitch_lut.h).
  // The 61 big-endian periods at base; logs each.
  PitchLUT read_pitch_lut(Address base) const;
  // Writes the pitch table's entries at base, high byte first.
  void commit_pitch_lut(Address base);
  // Replaces the pitch table by two rests and the distinct pitches of all songs, lowest
  // first; more than 30 such pitches is FATAL.
  void rebuild_pitch_lut();

  // Note bytes.
  // The song table address that the loader at loader_address names: its operand +
  // 0x10000. Logs it.
  Address get_song_table_address(Address loader_address) const;
  // The note of a note byte through the pitch table.
  Note decode_note(Byte b) const;
  // The note byte of a note: the pitch's offset in the pitch table or-ed with the code.
  Byte encode_note(const Note& note) const;

  // Reading songs (rom_music_read.cc). Each adds the image bytes it reads to *touched
  // when touched is not null.
  // The song in slot of the song table at table.
  Song read_song(Address table, Byte slot, Region* touched = nullptr) const;
  // The pattern whose metadata starts at address.
  Pattern read_pattern(Address address, Region* touched = nullptr) const;
  // The notes at address until their lengths reach length ticks (0: up to a 0 byte). The
  // channel matters only to game_engine, which decodes channel 3 by decode_noise_note.
  std::vector<Note> read_notes(Address address, uint64_t length, Region* touched = nullptr,
                               Pattern::Channel channel = Pattern::kChannel0) const;

  // Where a song table's songs lay when the image was loaded.
  struct Footprint {
    Address table;  // the table address that the loader gave
    Region bytes;   // its 8 slot bytes and the sequence, metadata and note bytes read
  };
  // The footprint of the table of the loader at loader_address (one of kLoaders); empty
  // for any other address and when the file did not load. With game_engine the title
  // screen's table has one too, the bytes that the main engine's reader takes for it.
  Footprint footprint(Address loader_address) const;

  // Writing songs (rom_music_write.cc).
  // Writes the song table at table with the songs of titles, and their sequences,
  // metadata and note data behind it; nothing when table is no loader's table.
  void commit(Address table, std::vector<SongTitle> titles);
  // The note data of a pattern: its four channels' note bytes with their end bytes.
  std::vector<Byte> encode_pattern(const Pattern& pattern) const;
  // One note byte per note, and a 0 byte after them when pad. The channel matters only to
  // game_engine, which encodes channel 3 by encode_noise_note.
  std::vector<Byte> encode_note_data(const std::vector<Note>& notes, bool pad,
                                     Pattern::Channel channel = Pattern::kChannel0) const;

  // The game's own sound engines (rom_game_engine.cc); see Options::game_engine.
  // The most distinct pitches, rests included, that a rebuilt pitch table holds: a note
  // byte's pitch field reaches 32 slots, and the first two hold rests.
  static constexpr size_t kMaxPitches = 30;
  // The pitch of channel 3's noise hit: G#3, the note "x" of the note text.
  static Pitch noise_pitch();
  // A channel-3 note byte as the engine plays it: pitch offset 0 is a rest and any other
  // offset the noise hit, whatever the pitch table holds; the duration code as decode_note.
  Note decode_noise_note(Byte b) const;
  // A channel-3 note's byte: a rest at offset 0, any other note at its pitch's slot, or-ed
  // with its duration code. A rest of code 0x00 gives 0x00, which a save refuses.
  Byte encode_noise_note(const Note& note) const;
  // The period that the pitch table stores for pitch: pitch itself; with game_engine a
  // period other than the rest whose low byte is 0x00 (a silent note in the game) becomes
  // the next higher one, which prints as the same note.
  Pitch stored_pitch(Pitch pitch) const;
  // The number of distinct pitches, as stored_pitch gives them, that a rebuild of the pitch
  // table counts: those of every song that the Rom writes. Logs nothing.
  size_t pitch_count() const;
  // The number of distinct pitches that the songs would use if they were read the way
  // game_engine reads them: without the title-screen songs, and with every channel-3 note
  // a rest (a rest, or a note that prints as the pitch in slot 0 of the pitch table as it
  // stands) or the noise hit. Logs nothing. For a hint before a save that the pitch limit
  // refuses without game_engine.
  size_t game_engine_pitch_count() const;

  // Song table relocation (rom_relocate.cc). Records new_address (a CPU address of the
  // music bank) as the table of the loader at loader_address and rewrites the LDA
  // operands of the loader code to read from it.
  void move_song_table(Address loader_address, Address new_address);

  // Credits (rom_credits.cc).
  // The text of the screen-text record at a (its 0x22 byte); empty when there is none.
  std::string read_string(Address a) const;
  // Writes the length byte at a and the encoded text behind it; the address after it.
  Address write_string(Address a, const std::string& text);
  // The nine entries of the credits table at table.
  Credits read_credits(Address table) const;
  // Writes the credits table at table and the text groups right behind it, when they fit
  // the credits' room; otherwise writes nothing and logs a WARNING.
  void commit_credits(Address table);
  // The end (exclusive) of the credits' room, which starts at kCreditsTableAddress: the
  // bytes that loading the credits looked at, and the 0xff bytes right behind them. Equal
  // to kCreditsTableAddress, an empty room, when the file did not load.
  Address credits_room_end() const { return credits_room_end_; }
  // The end (exclusive) of what commit_credits(table) writes; table itself when the
  // credits do not fit their room and it writes nothing.
  Address credits_write_end(Address table) const;

 private:
  // The tag of the constructor behind from_file_bytes.
  struct FileBytes {
    const std::string& bytes;
  };
  Rom(FileBytes file, Options options);
  // An all-zero header and image, with the song tables of the game.
  explicit Rom(Options options);
  // Reads header and image from fd (name: its name in messages), then decodes them; on a
  // read error only sets load_error_.
  void load(int fd, const std::string& name);
  // Decodes the song table addresses, the pitch table, the songs and the credits from the
  // image.
  void decode();
  // Reads the 25 songs from the recorded tables into songs_, and records each table's
  // footprint (rom_music_read.cc).
  void read_songs();
  // The table field that belongs to the loader at loader_address, or null.
  Address* table_field(Address loader_address);
  // The end of the room of the credits table at table (see credits_room_end).
  Address credits_extent(Address table) const;
  // The image byte at index, 0xff outside the image; storing outside it does nothing.
  uint8_t byte_at(uint64_t index) const;
  void store(uint64_t index, uint8_t value);

  Options options_;
  std::array<uint8_t, kHeaderSize> header_;
  std::array<uint8_t, kImageSize> data_;
  Address title_screen_table_;
  Address overworld_table_;
  Address town_table_;
  Address palace_table_;
  Address great_palace_table_;
  std::unordered_map<SongTitle, Song> songs_;
  std::vector<uint8_t> image_at_load_;  // the image as loaded, with game_engine only
  std::array<Footprint, 5> footprints_;  // in the order of kLoaders
  Credits credits_;
  Address credits_room_end_ = kCreditsTableAddress;
  PitchLUT pitch_lut_;
  std::string load_error_;
};

// The name of title ("TownTheme"); "" for kNone.
std::ostream& operator<<(std::ostream& out, Rom::SongTitle title);

}  // namespace ostinato

#endif  // OSTINATO_ROM_H_
