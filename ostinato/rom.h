// A ROM image of Zelda 2 in memory, and everything the tools decode from it: the five song
// tables with their 25 songs, the pitch table and the end credits.
//
// The Rom is a façade: it owns the image (image.h) and the music decoded from it
// (loaded_music.h), and its members forward to the modules that do the work, in the order
// the data flows:
//   image bytes -> music_reader (through music_format and the engine) -> songs
//   songs -> layout, layout_check, room (a checked plan) -> music_writer -> image bytes
// with pitch_table, relocation and credits_codec beside them.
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
#include "absl/strings/string_view.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/engine.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/loaded_music.h"
#include "ostinato/layout/read_back.h"
#include "ostinato/music/credits.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/music/song.h"
#include "ostinato/music_text/text_lines.h"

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

  // How a Rom reads and writes the music: in the engine (engine.h), by default the main
  // engine's one layout for all five song tables. Engine::game_main_engine() reads the
  // game's own image: the title-screen songs in the title engine's own format, through its
  // own period table, not counted for the pitch table; channel 3 as the noise channel; a
  // rebuilt pitch table stores no silent period; a table grows past its footprint only
  // into free 0xff bytes.
  struct Options {
    Engine engine = Engine::main_engine();
  };

  // Loads filename: header and image, then the music (LoadedMusic::decode). A file that
  // does not open or read gives an empty Rom (no songs, empty credits and pitch table)
  // that says so through loaded(); nothing is logged for that. A file that is not
  // kHeaderSize + kImageSize bytes long gets a WARNING first (Image::load). An image whose
  // loaders are not LDA absolute,Y is refused: the error of loader_table_address
  // (relocation.h), and no Rom.
  static absl::StatusOr<Rom> load(const std::string& filename);
  // The same, reading and writing as options say.
  static absl::StatusOr<Rom> load(const std::string& filename, Options options);
  // The same from the open descriptor fd, read to its end (standard input is 0); name
  // stands for the file in messages.
  static absl::StatusOr<Rom> from_descriptor(int fd, const std::string& name, Options options);
  // Loads a ROM file's contents from memory, as load does from a file: header and image
  // (a short input leaves the rest zero), then everything decoded from them; refused as
  // load refuses.
  static absl::StatusOr<Rom> from_file_bytes(absl::string_view file_bytes);
  static absl::StatusOr<Rom> from_file_bytes(absl::string_view file_bytes, Options options);
  // The same from an image already in memory, taken as it is (header, bytes and loaded
  // size): Image::view_of a file's bytes, or Image::as_saved of a committed image, read
  // back as the tools read the file that saving it writes, without a copy of its bytes.
  static absl::StatusOr<Rom> from_image(Image image, Options options);
  // The ROM file's contents as save writes them, without committing first.
  std::string file_bytes() const { return image_.file_bytes(); }
  ~Rom();

  Rom(const Rom&) = default;
  Rom& operator=(const Rom&) = default;
  // Moving hands over the songs and the image's bytes without copying them.
  Rom(Rom&&) = default;
  Rom& operator=(Rom&&) = default;

  // The engine that this Rom reads and writes the music in (Options::engine).
  Engine engine() const { return options_.engine; }
  // The engine that the song of title is read and written in (Engine::for_title).
  Engine engine(SongTitle title) const { return engine().for_title(title); }
  // The title engine's tables as loaded (title_tables.h); no save changes them.
  const TitleTables& title_tables() const { return music_.title_tables; }

  // Whether the file was opened and read.
  bool loaded() const { return load_error_.empty(); }
  // Why the file could not be read (the system's reason); empty when it was.
  const std::string& load_error() const { return load_error_; }
  // The image (image.h).
  const Image& image() const { return image_; }

  // Commits everything into the image and writes header and image to filename (see
  // Image::save: a device, FIFO or socket is written into, never replaced). The refusal of
  // commit, with nothing written; a DataLoss error naming filename, after the ERROR that
  // Image::save logs, when the file cannot be written.
  absl::Status save(const std::string& filename);
  // Encodes the songs, the credits and the rebuilt pitch table into the image
  // (LoadedMusic::commit): the whole layout is planned and checked first (layout.h), and a
  // refusal is the error, with nothing written.
  absl::Status commit() { return music_.commit(&image_); }
  // The first difference between the music and the image committed from it, read back
  // as the next load will (read_back_problem); "" when there is none.
  std::string read_back_problem() const { return ostinato::read_back_problem(image_, music_); }
  // What the layout of a commit is planned and checked from (LoadedMusic::state); valid
  // while this Rom lives, unchanged.
  MusicState music_state() const { return music_.state(image_); }

  // The song of title, inserting an empty one when there is none.
  Song& song(SongTitle title) { return music_.songs[title]; }
  // The song of title, which must exist (see has_song).
  const Song& song(SongTitle title) const { return music_.songs.at(title); }
  // Whether the Rom holds a song for title.
  bool has_song(SongTitle title) const { return music_.songs.count(title) != 0; }
  // Every song the Rom holds.
  const SongMap& songs() const { return music_.songs; }
  // The pitch table.
  const PitchLUT& pitch_lut() const { return music_.pitch_lut; }
  // The number of distinct pitches, as the engine stores them, that a rebuild of the pitch
  // table counts: those of every song that the Rom writes (stored_pitches). Logs nothing.
  size_t pitch_count() const {
    return stored_pitches(music_.songs, engine(), /*log_notes=*/false).size();
  }
  // The end credits.
  const Credits& credits() const { return music_.credits; }

  // The address of the song table that the loader at loader_address uses, as recorded
  // (loaded from the loader, or changed by move_song_table); 0 for any other address.
  Address song_table(Address loader_address) const;
  // Where the songs of the table of the loader at loader_address (one of kLoaders) lay
  // when the image was loaded (music_reader.h); empty for any other address and when the
  // file did not load. As the game plays, the title screen's is the bytes that the title
  // engine's reader takes.
  Footprint footprint(Address loader_address) const;
  // Song table relocation (LoadedMusic::move_table). The table then stays where it is
  // put: a save does not move it to free room by itself (layout.h). A loader code that the
  // move may not patch is patch_loader_code's error, with nothing changed.
  absl::Status move_song_table(Address loader_address, Address new_address) {
    return music_.move_table(&image_, loader_address, new_address);
  }

  // The music text's lines (text_lines.h).
  // Records the music text line of channel of pattern (from 0) of title.
  void set_text_line(SongTitle title, size_t pattern, Pattern::Channel channel, uint64_t line) {
    music_.text_lines.set(title, pattern, channel, line);
  }
  // Forgets the music text lines of title, whose song a text empties.
  void forget_text_lines(SongTitle title) { music_.text_lines.forget(title); }
  // Takes the music text lines of title from lines in place of those recorded.
  void take_text_lines(SongTitle title, TextLines& lines) { music_.text_lines.take(title, lines); }

 private:
  // An all-zero header and image, with the song tables' initial addresses.
  explicit Rom(Options options);
  // Decodes the music of the image (LoadedMusic::decode); its error.
  absl::Status decode();

  Options options_;
  Image image_;
  LoadedMusic music_;
  std::string load_error_;
};

}  // namespace ostinato

#endif  // OSTINATO_ROM_H_
