// The music of an image: decoded from it, and committed back into it.
#include "ostinato/layout/loaded_music.h"

#include <utility>

#include "absl/log/check.h"
#include "absl/log/log.h"
#include "absl/strings/string_view.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/image/logging.h"
#include "ostinato/layout/music_writer.h"

namespace ostinato {

LoadedMusic::LoadedMusic(Engine engine) : engine(engine) {
  for (int i = 0; i < kSongTableCount; ++i) tables[i] = kSongTables[i].initial_address;
}

absl::StatusOr<LoadedMusic> LoadedMusic::decode(Image* image, Engine engine) {
  LoadedMusic music(engine);
  // Only the game's own image keeps its free space in mind (its tables may grow into it).
  engine.watch_free_space(image);
  // A loader that is not an LDA absolute,Y refuses the image before any song is read.
  for (int i = 0; i < kSongTableCount; ++i) {
    const absl::StatusOr<Address> table = loader_table_address(*image, kSongTables[i].loader);
    if (!table.ok()) return table.status();
    music.tables[i] = *table;
  }
  music.loaded = true;
  music.pitch_lut = read_pitch_table(*image, kPitchTableAddress);
  music.title_tables = TitleTables::read(*image);
  MusicRead read =
      MusicReader(*image, music.pitch_lut, engine).read_all(music.tables, music.title_tables);
  music.songs = std::move(read.songs);
  music.footprints = std::move(read.footprints);
  if (engine.keeps_tables_as_loaded()) {
    music.title_times_at_load = title_times(music.songs);
    music.songs_at_load = music.songs;
  }
  if (engine.grows_into_free_space_only()) music.read_from_ = music.read_from(*image);
  music.credits = read_credits(*image, kCreditsTableAddress);
  music.credits_room = ostinato::credits_room(*image, kCreditsTableAddress);
  return music;
}

MusicState LoadedMusic::state(const Image& image) const {
  // The game's own image keeps its credits as loaded: nothing writes them.
  const Address credits_end =
      engine.keeps_credits()
          ? kCreditsTableAddress
          : credits_write_end(credits, kCreditsTableAddress,
                              credits_room_end(credits_room, kCreditsTableAddress));
  // Walked once for the owned bytes and the layout.
  const std::array<Region, kSongTableCount> loader_code = loader_codes(image, loaded);
  return MusicState{image,
                    songs,
                    tables,
                    footprints,
                    pitch_lut,
                    engine,
                    loaded,
                    Region{kCreditsTableAddress, credits_end},
                    credits_room,
                    placed_by_user,
                    text_lines,
                    title_tables,
                    title_times_at_load,
                    title_songs_as_loaded(),
                    songs_at_load,
                    owned_bytes(footprints, credits_room, loader_code, engine, loaded),
                    loader_code,
                    image.free_space_in(kMusicBank)};
}

bool LoadedMusic::title_songs_as_loaded() const {
  if (!loaded || engine.for_title(SongTitle::kTitleIntro).uses_pitch_table()) return false;
  if (tables[0] != footprints[0].table) return false;
  for (SongTitle title : kSongTables[0].titles()) {
    const auto found = songs.find(title);
    const auto at_load = songs_at_load.find(title);
    if (found == songs.end() || at_load == songs_at_load.end() ||
        found->second != at_load->second) {
      return false;
    }
  }
  return true;
}

absl::Status LoadedMusic::commit(Image* image) {
  // The whole layout is planned and checked before any of it is written; a refusal leaves
  // the image as it is.
  absl::StatusOr<LayoutCheck> checked = check_commit(state(*image), /*with_free_room=*/false);
  if (!checked.ok()) return checked.status();
  const LayoutCheck check = *std::move(checked);
  const absl::Status refusal = log_problems(check.problems);
  if (!refusal.ok()) return refusal;
  pitch_lut = check.pitch_table;
  // A table that the room rule moves is relocated as a loader line would, but stays free
  // to move again.
  for (const TableMove& move : check.moves) {
    OSTINATO_INFO << move.message();
    tables[move.owner - kSongTables.data()] = move.to;
    // The check planned the move only for a loader code that the walk may patch.
    const absl::Status patched =
        patch_loader_code(*image, move.owner->loader, move.to - kMusicBankBase);
    CHECK(patched.ok()) << patched.message();
  }
  for (const std::string& move : check.piece_moves) OSTINATO_INFO << move;
  write_music(*image, check.layout);
  if (!engine.keeps_credits()) {
    write_credits(*image, credits, kCreditsTableAddress,
                  credits_room_end(credits_room, kCreditsTableAddress));
  }
  write_pitch_table(*image, pitch_lut, kPitchTableAddress);
  reread_if_changed(image);
  return absl::OkStatus();
}

void LoadedMusic::reread(Image* image) {
  if (!engine.grows_into_free_space_only()) return;
  image->keep_free_space();
  MusicRead read = MusicReader(*image, pitch_lut, engine).quietly().read_all(tables);
  footprints = std::move(read.footprints);
  songs_at_load = std::move(read.songs);
  title_times_at_load = title_times(songs_at_load);
  placed_by_user = {};
  read_from_ = read_from(*image);
}

LoadedMusic::ReadFrom LoadedMusic::read_from(const Image& image) const {
  const NoteCodec codec(pitch_lut, engine);
  return ReadFrom{image, engine, tables,
                  {codec.pitches(Pattern::kChannel0), codec.pitches(Pattern::kChannel3)}};
}

void LoadedMusic::reread_if_changed(Image* image) {
  if (!engine.grows_into_free_space_only()) return;
  if (read_from_ && read_from_->engine == engine && read_from_->tables == tables) {
    const absl::string_view then = read_from_->image.file_view();
    const absl::string_view now = image->file_view();
    // The decode's read (through the title tables as read, the same function of the
    // bytes) and a reread differ in nothing else but the log.
    const NoteCodec codec(pitch_lut, engine);
    if ((then.data() == now.data() || then == now) &&
        read_from_->pitches[0] == codec.pitches(Pattern::kChannel0) &&
        read_from_->pitches[1] == codec.pitches(Pattern::kChannel3)) {
      // As the read would leave them: the free space of the same bytes, no table placed.
      image->keep_free_space();
      placed_by_user = {};
      read_from_->image = *image;  // shares the bytes that the free space now holds
      return;
    }
  }
  reread(image);
}

void LoadedMusic::commit_table(Image* image, Address table,
                               absl::Span<const SongTitle> titles) const {
  // Written as planned, without the checks of a whole commit.
  const std::optional<TablePlan> plan = plan_table(state(*image), table, titles);
  if (plan) write_table(*image, *plan);
}

absl::Status LoadedMusic::rebuild_pitch_lut() {
  absl::StatusOr<StablePitchTable> rebuilt = engine.rebuild_pitch_table(songs, pitch_lut);
  if (!rebuilt.ok()) return rebuilt.status();
  pitch_lut = std::move(rebuilt->lut);
  return absl::OkStatus();
}

absl::Status LoadedMusic::move_table(Image* image, Address loader_address,
                                     Address new_address) {
  const int i = song_table_index(loader_address);
  if (i < 0) {
    LOG(ERROR) << "Unsure what loader is at " << loader_address << ", need manual update";
  }
  const absl::Status patched = patch_loader_code(*image, loader_address, new_address);
  if (!patched.ok()) return patched;
  if (i >= 0) {
    tables[i] = new_address + kMusicBankBase;
    placed_by_user[i] = true;
  }
  return absl::OkStatus();
}

}  // namespace ostinato
