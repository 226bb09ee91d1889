// A ROM image of Zelda 2 in memory, and everything the tools decode from it: the five song
// tables with their 25 songs, the pitch table and the end credits.
//
// The Rom owns the image (image.h), the songs, the credits and the pitch table, and joins
// the pieces that do the work, in the order the data flows:
//   image bytes -> music_reader (through music_format and the dialect) -> songs
//   songs -> layout, layout_check, room (a checked plan) -> music_writer -> image bytes
// with pitch_table, relocation and credits_codec beside them. Its members forward to them.
//
// Example:
//   absl::StatusOr<Rom> rom = Rom::load("zelda2.nes");
//   if (!rom.ok()) ...                           // no image of the game: status() says why
//   if (!rom->loaded()) ...                      // rom->load_error() says why
//   const Song& s = rom->song(Rom::SongTitle::kTownTheme);
//   absl::Status saved = rom->save("out.nes");   // re-encodes everything first
#ifndef OSTINATO_ROM_H_
#define OSTINATO_ROM_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "ostinato/music/credits.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/image/region.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/music/song.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/music_text/text_lines.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/util.h"
#include "ostinato/layout/layout.h"

namespace ostinato {

class Rom {
 public:
  // The facts below live in the files named; these are their names on the Rom.
  static constexpr size_t kHeaderSize = Image::kHeaderSize;  // image.h
  static constexpr size_t kImageSize = Image::kSize;
  // The image addresses of the five music loaders (song_tables.h).
  static constexpr Address kTitleScreenLoader = kSongTables[0].loader;
  static constexpr Address kOverworldLoader = kSongTables[1].loader;
  static constexpr Address kTownLoader = kSongTables[2].loader;
  static constexpr Address kPalaceLoader = kSongTables[3].loader;
  static constexpr Address kGreatPalaceLoader = kSongTables[4].loader;
  // The pitch table: big-endian timer periods, 61 of them in the game's image (pitch_table.h).
  static constexpr Address kPitchLUTAddress = kPitchTableAddress;
  static constexpr int kPitchLUTEntries = kPitchTableEntries;
  // The credits table (credits_codec.h).
  static constexpr Address kCreditsTableAddress = ostinato::kCreditsTableAddress;
  // The music bank's pointers are Address - this; the note byte's bits (music_format.h).
  static constexpr uint32_t kMusicBankBase = ostinato::kMusicBankBase;
  static constexpr uint8_t kNoteDurationBits = ostinato::kNoteDurationBits;
  static constexpr uint8_t kNotePitchBits = ostinato::kNotePitchBits;
  // 6502 opcodes of the loader code (relocation.h).
  static constexpr uint8_t kLdaAbsoluteY = ostinato::kLdaAbsoluteY;
  static constexpr uint8_t kJmpAbsolute = ostinato::kJmpAbsolute;
  // The most distinct pitches, rests included, of a rebuilt pitch table (music_format.h).
  static constexpr size_t kMaxPitches = ostinato::kMaxPitches;

  // The titles and where they live (song_tables.h).
  using SongTitle = ostinato::SongTitle;
  static constexpr int kSongCount = ostinato::kSongCount;
  using TitleInfo = ostinato::TitleInfo;
  static constexpr const std::array<TitleInfo, kSongCount>& kTitles = ostinato::kTitles;
  static const TitleInfo& title_info(SongTitle title) { return ostinato::title_info(title); }
  static SongTitle title_by_name(const std::string& name) {
    return ostinato::title_by_name(name);
  }
  // The five loaders in table order: title screen, overworld, town, palace, great palace.
  static constexpr std::array<Address, 5> kLoaders = {kTitleScreenLoader, kOverworldLoader,
                                                      kTownLoader, kPalaceLoader,
                                                      kGreatPalaceLoader};

  // How a Rom reads and writes the music. The default is the one layout of the main
  // sound engine for all five song tables.
  struct Options {
    // The game's own image: read and write the music in Dialect::kGameMainEngine
    // (music_format.h), and the title-screen songs in the title engine's own format
    // (title_format.h), through its own period table: they are not counted for the pitch
    // table. Channel 3 is the noise channel; a rebuilt pitch table stores no silent
    // period; a table grows past its footprint only into free 0xff bytes.
    bool game_engine = false;

    // The engine that game_engine chooses (Engine::chosen).
    Engine engine() const { return Engine::chosen(game_engine); }
  };

  // Loads filename: header and image, the song table addresses from the loaders, the
  // pitch table, the 25 songs and the credits. A file that does not open or read gives
  // an empty Rom (no songs, empty credits and pitch table) that says so through loaded();
  // nothing is logged for that. A file that is not kHeaderSize + kImageSize bytes long
  // gets a WARNING first (Image::load). An image whose loaders are not LDA absolute,Y is
  // refused: the error of loader_table_address (relocation.h), and no Rom.
  static absl::StatusOr<Rom> load(const std::string& filename);
  // The same, reading and writing as options say.
  static absl::StatusOr<Rom> load(const std::string& filename, Options options);
  // The same from the open descriptor fd, read to its end (standard input is 0); name
  // stands for the file in messages.
  static absl::StatusOr<Rom> from_descriptor(int fd, const std::string& name, Options options);
  // Loads a ROM file's contents from memory, as load does from a file: header and image
  // (a short input leaves the rest zero), then everything decoded from them; refused as
  // load refuses.
  static absl::StatusOr<Rom> from_file_bytes(const std::string& file_bytes);
  static absl::StatusOr<Rom> from_file_bytes(const std::string& file_bytes, Options options);
  // Loads the file that saving image would write, as load does, without copying its bytes
  // (Image::as_saved); refused as load refuses.
  static absl::StatusOr<Rom> from_saved_image(const Image& image, Options options);
  // The ROM file's contents as save writes them, without committing first.
  std::string file_bytes() const { return image_.file_bytes(); }
  ~Rom();

  Rom(const Rom&) = default;
  Rom& operator=(const Rom&) = default;
  // A move takes the other's songs, tables and image without copying them (returning a Rom
  // inside a StatusOr moves it); the moved-from Rom may only be assigned to or destroyed.
  Rom(Rom&&) = default;
  Rom& operator=(Rom&&) = default;

  // How this Rom reads and writes the music, and the dialect that options name.
  const Options& options() const { return options_; }
  Engine dialect() const { return options_.engine(); }
  // The dialect that the song of title is read and written in (Dialect::for_title).
  Dialect dialect(SongTitle title) const { return dialect().for_title(title); }
  // Whether this Rom reads and writes the song of title: every title, each in its dialect.
  bool handles_song(SongTitle title) const { return dialect(title).handles(title); }
  // The title engine's tables as loaded (title_tables.h); no save changes them.
  const TitleTables& title_tables() const { return title_tables_; }
  // What the title screen's chain of songs lasted when the image was loaded
  // (title_times); 0 frames without game_engine.
  const TitleTimes& title_times_at_load() const { return title_times_at_load_; }
  // Whether the title-screen songs are read in the title engine's format and are all as
  // they were loaded, their table where it was: a save then leaves the table's bytes as
  // loaded, and needs nothing of them that the title engine could not play.
  bool title_songs_as_loaded() const;
  // With game_engine, every song as the image held it when it was loaded, or as the last
  // commit wrote it; empty without game_engine.
  const SongMap& songs_at_load() const { return songs_at_load_; }

  // Whether the file was opened and read.
  bool loaded() const { return load_error_.empty(); }
  // Why the file could not be read (the system's reason); empty when it was.
  const std::string& load_error() const { return load_error_; }

  // The image, and its byte access (image.h).
  const Image& image() const { return image_; }
  Byte getc(Address a) const { return image_.getc(a); }
  LittleEndianWord getw(Address a) const { return image_.getw(a); }
  BigEndianWord getwr(Address a) const { return image_.getwr(a); }
  void read(Byte* destination, Address a, size_t count) const {
    image_.read(destination, a, count);
  }
  void putc(Address a, Byte b) { image_.putc(a, b); }
  void putw(Address a, LittleEndianWord w) { image_.putw(a, w); }
  void putwr(Address a, BigEndianWord w) { image_.putwr(a, w); }
  void write(Address a, const std::vector<Byte>& bytes) { image_.write(a, bytes); }
  // Whether the byte at a held 0xff, the game's free space, when the image was loaded
  // with Options::game_engine; false outside the image, when the file did not load, and
  // without that option.
  bool was_free(Address a) const { return image_.was_free(a); }
  // The header bytes as read.
  const std::array<uint8_t, kHeaderSize>& header() const { return image_.header(); }

  // Commits everything into the image and writes header and image to filename (see
  // Image::save: a device, FIFO or socket is written into, never replaced). The refusal of
  // commit, with nothing written; a DataLoss error naming filename, after the ERROR that
  // Image::save logs, when the file cannot be written.
  absl::Status save(const std::string& filename);
  // Encodes the songs, the credits and the rebuilt pitch table into the image. The whole
  // layout is planned and checked first (layout.h): a pitch table that cannot be rebuilt
  // (check_commit's error), or a layout that the game could not read back or that
  // overwrites other data it knows of, is refused before any byte is written, the other
  // problems logged (log_problems) and the last refusal returned as the error; a table
  // that outgrows its footprint is written with a WARNING. With game_engine the credits
  // stay as loaded, the pitch table keeps its slots, a table none of whose songs changed
  // is not written, a table that changed keeps every piece its songs still use where it
  // was and frees (0xff) the bytes it stops using, and a table that does not fit so moves
  // to free room, with an INFO line; the Rom then stands as if the image had been loaded
  // anew: footprints, free space and songs_at_load.
  absl::Status commit();

  // The song of title, inserting an empty one when there is none.
  Song& song(SongTitle title) { return songs_[title]; }
  // The song of title, which must exist (see has_song).
  const Song& song(SongTitle title) const { return songs_.at(title); }
  // Whether the Rom holds a song for title.
  bool has_song(SongTitle title) const { return songs_.count(title) != 0; }
  // Every song the Rom holds.
  const SongMap& songs() const { return songs_; }
  // The pitch table.
  const PitchLUT& pitch_lut() const { return pitch_lut_; }
  // Replaces the pitch table; commit_pitch_lut writes what is set here (a test seam).
  void set_pitch_lut(const PitchLUT& lut) { pitch_lut_ = lut; }
  // The end credits.
  const Credits& credits() const { return credits_; }

  // The address of the song table that the loader at loader_address uses, as recorded
  // (loaded from the loader, or changed by move_song_table); 0 for any other address.
  Address song_table(Address loader_address) const;

  // Pitch table (pitch_table.h).
  // The 61 big-endian periods at base; logs each.
  PitchLUT read_pitch_lut(Address base) const { return read_pitch_table(image_, base); }
  // Writes the pitch table's entries at base, high byte first.
  void commit_pitch_lut(Address base) { write_pitch_table(image_, pitch_lut_, base); }
  // Replaces the pitch table by two rests and the distinct pitches of all songs, lowest
  // first; more than kMaxPitches such pitches is rebuild_pitch_table's error, and the
  // table stays. As the game plays (Engine::rebuild_pitch_table), by the table that keeps
  // the slots of the one it replaces (rebuild_stable_pitch_table); the pitches that find
  // no slot are left out, which check_commit refuses.
  absl::Status rebuild_pitch_lut();
  // The period that the pitch table stores for pitch (Dialect::stored_pitch).
  Pitch stored_pitch(Pitch pitch) const { return dialect().stored_pitch(pitch); }
  // The number of distinct pitches, as stored_pitch gives them, that a rebuild of the pitch
  // table counts: those of every song that the Rom writes. Logs nothing.
  size_t pitch_count() const {
    return stored_pitches(songs_, dialect(), /*log_notes=*/false).size();
  }
  // The number of distinct pitches of the songs as the game's main engine would read them
  // back (see as_game_main_engine_reads), each pitch as it is. Logs nothing. For a hint
  // before a save that the pitch limit refuses without game_engine.
  size_t game_engine_pitch_count() const;

  // Note bytes (music_format.h, relocation.h).
  // The song table address that the loader at loader_address names. Logs it; a loader
  // that is no LDA absolute,Y is loader_table_address's error.
  absl::StatusOr<Address> get_song_table_address(Address loader_address) const {
    return loader_table_address(image_, loader_address);
  }
  // The note of a note byte through the pitch table.
  Note decode_note(Byte b) const { return codec().decode_plain(b); }
  // The note byte of a note: the pitch's offset in the pitch table or-ed with the code.
  Byte encode_note(const Note& note) const { return codec().encode_plain(note); }
  // The pitch of channel 3's noise hit: G#3, the note "x" of the note text.
  static Pitch noise_pitch() { return ostinato::noise_pitch(); }
  // A channel-3 note byte as the game's engine plays it (NoteCodec::decode_noise).
  Note decode_noise_note(Byte b) const { return codec().decode_noise(b); }
  // A channel-3 note's byte (NoteCodec::encode_noise).
  Byte encode_noise_note(const Note& note) const { return codec().encode_noise(note); }

  // Reading songs (music_reader.h). Each adds the image bytes it reads to *touched when
  // touched is not null.
  // The song in slot of the song table at table.
  Song read_song(Address table, Byte slot, ByteSet* touched = nullptr) const {
    return reader().read_song(table, slot, touched);
  }
  // The pattern whose metadata starts at address.
  Pattern read_pattern(Address address, ByteSet* touched = nullptr) const {
    return reader().read_pattern(address, touched);
  }
  // The notes at address until their lengths reach length ticks (0: up to a 0 byte), as
  // the dialect decodes channel.
  std::vector<Note> read_notes(Address address, uint64_t length, ByteSet* touched = nullptr,
                               Pattern::Channel channel = Pattern::kChannel0) const {
    return reader().read_notes(address, length, touched, channel);
  }

  // Where a song table's songs lay when the image was loaded (music_reader.h).
  using Footprint = ostinato::Footprint;
  // The footprint of the table of the loader at loader_address (one of kLoaders); empty
  // for any other address and when the file did not load. With game_engine the title
  // screen's is the bytes that the title engine's reader takes.
  Footprint footprint(Address loader_address) const;

  // Writing songs (layout.h, music_writer.h).
  // What the layout of a commit is planned and checked from: this Rom's songs, tables,
  // footprints, pitch table and what the image held at load; valid while this Rom lives,
  // unchanged.
  MusicState music_state() const;
  // Writes the song table at table with the songs of titles, and their sequences,
  // metadata and note data behind it; nothing when table is no loader's table.
  void commit(Address table, std::vector<SongTitle> titles);
  // The note data of a pattern: its four channels' note bytes with their end bytes.
  std::vector<Byte> encode_pattern(const Pattern& pattern) const {
    return ostinato::encode_note_data(codec(), pattern);
  }
  // One note byte per note, and a 0 byte after them when pad, as the dialect encodes
  // channel.
  std::vector<Byte> encode_note_data(const std::vector<Note>& notes, bool pad,
                                     Pattern::Channel channel = Pattern::kChannel0) const;

  // Song table relocation (relocation.h). Records new_address (a CPU address of the
  // music bank) as the table of the loader at loader_address and rewrites the LDA
  // operands of the loader code to read from it. The table then stays where it is put:
  // a save does not move it to free room by itself (layout.h). A loader code that the
  // move may not patch is patch_loader_code's error, with nothing changed.
  absl::Status move_song_table(Address loader_address, Address new_address);
  // Whether move_song_table has placed the table of the loader at loader_address.
  bool placed_by_user(Address loader_address) const;

  // The music text (text_lines.h, and the game's tuning).
  // The period that a note name read from music text, computed as pitch, stands for:
  // as the game plays (Engine::tuned), the first of the pitch table's slots that holds the
  // name (PitchLUT::first_named), else pitch itself.
  Pitch tuned(Pitch pitch) const;
  // Records the music text line of channel of pattern (from 0) of title.
  void set_text_line(SongTitle title, size_t pattern, Pattern::Channel channel, uint64_t line) {
    text_lines_.set(title, pattern, channel, line);
  }
  // Forgets the music text lines of title, whose song a text empties.
  void forget_text_lines(SongTitle title) { text_lines_.forget(title); }
  // The recorded lines.
  const TextLines& text_lines() const { return text_lines_; }

  // Credits (credits_codec.h).
  std::string read_string(Address a) const { return ostinato::read_string(image_, a); }
  Address write_string(Address a, const std::string& text) {
    return ostinato::write_string(image_, a, text);
  }
  Credits read_credits(Address table) const { return ostinato::read_credits(image_, table); }
  // Writes the credits at table when they fit the credits' room; else a WARNING.
  void commit_credits(Address table) {
    write_credits(image_, credits_, table, credits_room_end());
  }
  // The credits' room (credits_room): the bytes that loading the credits looked at, each
  // with the 0xff bytes right behind it; empty when the file did not load.
  const ByteSet& credits_room() const { return credits_room_; }
  // The end (exclusive) of the run of the credits' room that starts at
  // kCreditsTableAddress, where the credits are written; kCreditsTableAddress itself, an
  // empty room, when the file did not load.
  Address credits_room_end() const {
    return ostinato::credits_room_end(credits_room_, kCreditsTableAddress);
  }
  // The end (exclusive) of what commit_credits(table) writes; table itself when the
  // credits do not fit their room and it writes nothing.
  Address credits_write_end(Address table) const {
    return ostinato::credits_write_end(credits_, table, credits_room_end());
  }

 private:
  // An all-zero header and image, with the song tables' initial addresses.
  explicit Rom(Options options);
  // Decodes the song table addresses, the pitch table, the songs and the credits from the
  // image; a loader that is no LDA absolute,Y is its error.
  absl::Status decode();
  // With game_engine: the footprints, the free space and songs_at_load as the image holds
  // them, read again without a log line; the songs stay as they are.
  void reread_layout();
  // The note byte and the reader of this Rom's pitch table and dialect.
  NoteCodec codec() const { return NoteCodec(pitch_lut_, dialect()); }
  MusicReader reader() const { return MusicReader(image_, pitch_lut_, dialect()); }

  Options options_;
  Image image_;
  std::array<Address, kSongTableCount> tables_;  // per row of kSongTables
  SongMap songs_;
  std::array<Footprint, kSongTableCount> footprints_;
  Credits credits_;
  ByteSet credits_room_;
  PitchLUT pitch_lut_;
  std::array<bool, kSongTableCount> placed_by_user_ = {};  // per row of kSongTables
  TextLines text_lines_;
  TitleTables title_tables_;
  TitleTimes title_times_at_load_;
  SongMap songs_at_load_;  // with game_engine, every song as read
  std::string load_error_;
};

// The layout's functions (layout.h) for rom's music state (Rom::music_state).
MusicState music_state(const Rom& rom);
std::optional<TablePlan> plan_table(const Rom& rom, Address table,
                                    const std::vector<SongTitle>& titles);
Layout plan_layout(const Rom& rom);
std::vector<LayoutProblem> check_layout(const Rom& rom, const Layout& layout);
absl::StatusOr<LayoutCheck> check_commit(const Rom& rom);

}  // namespace ostinato

#endif  // OSTINATO_ROM_H_
