// The music of an image as loaded, and its commit back into the image: the song table
// addresses from the loaders, the pitch table, the 25 songs with their footprints, the
// credits with their room and the title engine's tables, decoded in one engine; and the
// commit that plans and checks the whole layout (layout.h) before it writes the songs,
// the credits and the rebuilt pitch table (music_writer.h).
//
// Example:
//   Image image = Image::from_file_bytes(bytes);
//   absl::StatusOr<LoadedMusic> music = LoadedMusic::decode(&image, Engine::main_engine());
//   music->songs[SongTitle::kTownTheme] = waltz;
//   absl::Status done = music->commit(&image);   // refused: the image is as it was
#ifndef OSTINATO_LAYOUT_LOADED_MUSIC_H_
#define OSTINATO_LAYOUT_LOADED_MUSIC_H_

#include <array>
#include <optional>
#include <vector>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "absl/types/span.h"
#include "ostinato/formats/engine.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/layout/layout.h"
#include "ostinato/music/credits.h"
#include "ostinato/music/pitch.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/music_text/text_lines.h"

namespace ostinato {

// The music of one image, read and written in engine. A value; the image it belongs to is
// passed to each member that reads or writes it.
struct LoadedMusic {
  // Nothing decoded (an image whose file did not load): no songs, empty credits and pitch
  // table, the song tables at their initial addresses.
  explicit LoadedMusic(Engine engine);

  // Decodes image in engine: the song table addresses from the loaders, the pitch table,
  // the songs, the credits and the title engine's tables; marks image's free space first
  // when a table of engine grows only into it (Engine::watch_free_space). A loader that is
  // no LDA absolute,Y is loader_table_address's error (relocation.h).
  static absl::StatusOr<LoadedMusic> decode(Image* image, Engine engine);

  // What the layout of a commit is planned and checked from: this music and image, which
  // must outlive the state, unchanged.
  MusicState state(const Image& image) const;
  // Whether the title-screen songs are read in the title engine's format and are all as
  // they were loaded, their table where it was: a commit then leaves the table's bytes as
  // loaded.
  bool title_songs_as_loaded() const;

  // Plans and checks the whole layout (check_commit), then writes the songs, the credits
  // (unless the engine keeps them) and the rebuilt pitch table into *image. A refusal, or
  // a pitch table that cannot be rebuilt, is the error, the other problems logged
  // (log_problems), with nothing written. A table that the room rule moves is relocated
  // with an INFO line. As the game plays, the music then stands as if image had been
  // decoded anew: footprints, free space and songs_at_load.
  absl::Status commit(Image* image);
  // Writes the song table at table with the songs of titles as planned (plan_table),
  // without the checks of a whole commit; nothing when table is no loader's table.
  void commit_table(Image* image, Address table, absl::Span<const SongTitle> titles) const;
  // Replaces the pitch table as a commit rebuilds it (Engine::rebuild_pitch_table); its
  // error, with the table as it was.
  absl::Status rebuild_pitch_lut();
  // Records new_address (a CPU address of the music bank) as the table of the loader at
  // loader_address, placed by the user, and rewrites the LDA operands of the loader code
  // in *image (patch_loader_code, whose error leaves everything as it was). An unknown
  // loader is logged at ERROR, and only its code is patched.
  absl::Status move_table(Image* image, Address loader_address, Address new_address);

  Engine engine;        // what the music is read and written in
  bool loaded = false;  // whether an image was decoded
  std::array<Address, kSongTableCount> tables;  // the table addresses, per row of kSongTables
  SongMap songs;        // the songs, by title: as decoded, then as edited
  std::array<Footprint, kSongTableCount> footprints;  // per row of kSongTables, at decode
  Credits credits;      // the end credits
  ByteSet credits_room;  // credits_room: the bytes that loading the credits looked at
  PitchLUT pitch_lut;   // as decoded, then as the last commit rebuilt it
  std::array<bool, kSongTableCount> placed_by_user = {};  // by move_table, per row
  TextLines text_lines;  // where a music text gave the notes
  TitleTables title_tables;  // as decoded; no commit changes them
  // When the engine keeps tables as loaded: what the title screen's chain lasted, and
  // every song, as decoded or as the last commit wrote them; else 0 frames and empty.
  TitleTimes title_times_at_load;
  SongMap songs_at_load;

  // When tables grow only into free space, as after a commit: the footprints, the free
  // space and songs_at_load as image holds them, read again without a log line, through
  // the pitch table; placed_by_user cleared. Always reads; a commit skips the read when
  // it would read the same bytes the same way as the last decode or read did.
  void reread(Image* image);

 private:
  // How a decode or reread read the image: its bytes (a copy that shares them), the
  // engine, the table addresses, and the pitches that note bytes decode to through the
  // pitch table on channels 0 to 2 and on channel 3 (NoteCodec::pitches, all that the
  // reader takes of the table). A read of the same bytes the same way gives the same
  // footprints and songs.
  struct ReadFrom {
    Image image;
    Engine engine;
    std::array<Address, kSongTableCount> tables;
    std::array<std::array<Pitch, 32>, 2> pitches;
  };
  // What a read of image by this music now reads from.
  ReadFrom read_from(const Image& image) const;
  // reread, but none when the last read (read_from_) read these bytes the same way, its
  // footprints and songs_at_load still held: the read would give them again.
  void reread_if_changed(Image* image);
  // The last read, when tables grow only into free space (else none is kept).
  std::optional<ReadFrom> read_from_;
};

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_LOADED_MUSIC_H_
