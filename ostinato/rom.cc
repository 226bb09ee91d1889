// The Rom: loading and decoding, and the members that join the image, the reader, the
// layout and the writer.
#include "ostinato/rom.h"

#include <utility>

#include "absl/log/check.h"
#include "absl/log/log.h"
#include "ostinato/layout/layout.h"
#include "ostinato/image/logging.h"
#include "ostinato/layout/music_writer.h"

namespace ostinato {

Rom::Rom(Options options) : options_(options) {
  for (int i = 0; i < kSongTableCount; ++i) tables_[i] = kSongTables[i].initial_address;
}

absl::StatusOr<Rom> Rom::load(const std::string& filename) {
  return load(filename, Options());
}

absl::StatusOr<Rom> Rom::load(const std::string& filename, Options options) {
  Rom rom(options);
  rom.load_error_ = rom.image_.load(filename);
  if (rom.loaded()) {
    const absl::Status decoded = rom.decode();
    if (!decoded.ok()) return decoded;
  }
  return rom;
}

absl::StatusOr<Rom> Rom::from_descriptor(int fd, const std::string& name, Options options) {
  Rom rom(options);
  rom.load_error_ = rom.image_.load(fd, name);
  if (rom.loaded()) {
    const absl::Status decoded = rom.decode();
    if (!decoded.ok()) return decoded;
  }
  return rom;
}

absl::StatusOr<Rom> Rom::from_file_bytes(const std::string& file_bytes) {
  return from_file_bytes(file_bytes, Options());
}

absl::StatusOr<Rom> Rom::from_file_bytes(const std::string& file_bytes, Options options) {
  Rom rom(options);
  rom.image_ = Image::from_file_bytes(file_bytes);
  const absl::Status decoded = rom.decode();
  if (!decoded.ok()) return decoded;
  return rom;
}

absl::StatusOr<Rom> Rom::from_saved_image(const Image& image, Options options) {
  Rom rom(options);
  rom.image_ = image.as_saved();
  if (absl::Status status = rom.decode(); !status.ok()) return status;
  return rom;
}

Rom::~Rom() = default;

absl::Status Rom::decode() {
  // Only the game's own image keeps its free space in mind (its tables may grow into it).
  engine().watch_free_space(&image_);

  // A loader that is not an LDA absolute,Y refuses the image before any song is read.
  for (int i = 0; i < kSongTableCount; ++i) {
    const absl::StatusOr<Address> table = get_song_table_address(kSongTables[i].loader);
    if (!table.ok()) return table.status();
    tables_[i] = *table;
  }
  pitch_lut_ = read_pitch_lut(kPitchLUTAddress);
  title_tables_ = TitleTables::read(image_);
  MusicRead music = reader().read_all(tables_);
  songs_ = std::move(music.songs);
  footprints_ = music.footprints;
  if (engine().keeps_tables_as_loaded()) {
    title_times_at_load_ = title_times(songs_);
    songs_at_load_ = songs_;
  }

  credits_ = read_credits(kCreditsTableAddress);
  credits_room_ = ostinato::credits_room(image_, kCreditsTableAddress);
  return absl::OkStatus();
}

void Rom::reread_layout() {
  if (!engine().grows_into_free_space_only()) return;
  image_.keep_free_space();
  MusicRead music = reader().quietly().read_all(tables_);
  footprints_ = music.footprints;
  songs_at_load_ = std::move(music.songs);
  title_times_at_load_ = title_times(songs_at_load_);
  placed_by_user_ = {};
}

absl::Status Rom::save(const std::string& filename) {
  const absl::Status committed = commit();
  if (!committed.ok()) return committed;
  if (!image_.save(filename)) return absl::DataLossError("Cannot write " + filename);
  return absl::OkStatus();
}

absl::Status Rom::commit() {
  // The whole layout is planned and checked before any of it is written; a refusal leaves
  // the image as it is.
  absl::StatusOr<LayoutCheck> checked = check_commit(music_state());
  if (!checked.ok()) return checked.status();
  const LayoutCheck check = *std::move(checked);
  const absl::Status refusal = log_problems(check.problems);
  if (!refusal.ok()) return refusal;
  pitch_lut_ = check.pitch_table;
  // A table that the room rule moves is relocated as a loader line would, but stays free
  // to move again.
  for (const TableMove& move : check.moves) {
    OSTINATO_INFO << move.message();
    tables_[move.owner - kSongTables.data()] = move.to;
    // The check planned the move only for a loader code that the walk may patch.
    const absl::Status patched =
        patch_loader_code(image_, move.owner->loader, move.to - kMusicBankBase);
    CHECK(patched.ok()) << patched.message();
  }
  for (const std::string& move : check.piece_moves) OSTINATO_INFO << move;
  write_music(image_, check.layout);
  if (!engine().keeps_credits()) commit_credits(kCreditsTableAddress);
  commit_pitch_lut(kPitchLUTAddress);
  reread_layout();
  return absl::OkStatus();
}

absl::Status Rom::rebuild_pitch_lut() {
  absl::StatusOr<StablePitchTable> rebuilt = engine().rebuild_pitch_table(songs_, pitch_lut_);
  if (!rebuilt.ok()) return rebuilt.status();
  pitch_lut_ = std::move(rebuilt->lut);
  return absl::OkStatus();
}

void Rom::commit(Address table, std::vector<SongTitle> titles) {
  // Written as planned, without the checks of a whole commit.
  const std::optional<TablePlan> plan = plan_table(music_state(), table, titles);
  if (plan) write_table(image_, *plan);
}

MusicState Rom::music_state() const {
  // The game's own image keeps its credits as loaded: nothing writes them.
  const Address credits_end = engine().keeps_credits()
                                  ? kCreditsTableAddress
                                  : credits_write_end(kCreditsTableAddress);
  return MusicState{image_,
                    songs_,
                    tables_,
                    footprints_,
                    pitch_lut_,
                    engine(),
                    loaded(),
                    Region{kCreditsTableAddress, credits_end},
                    credits_room_,
                    placed_by_user_,
                    text_lines_,
                    title_tables_,
                    title_times_at_load_,
                    title_songs_as_loaded(),
                    songs_at_load_,
                    owned_bytes(image_, footprints_, credits_room_, engine(), loaded())};
}

std::vector<Byte> Rom::encode_note_data(const std::vector<Note>& notes, bool pad,
                                        Pattern::Channel channel) const {
  std::vector<Byte> bytes;
  bytes.reserve(notes.size() + 1);
  encode_channel(codec(), notes, pad, channel, &bytes);
  return bytes;
}

size_t Rom::game_engine_pitch_count() const {
  // The pitches as read back, each counted as it is (the main engine's stored_pitch).
  const SongMap read = as_game_main_engine_reads(songs_, pitch_lut_);
  return stored_pitches(read, Engine::main_engine(), /*log_notes=*/false).size();
}

bool Rom::title_songs_as_loaded() const {
  if (!loaded() || engine(SongTitle::kTitleIntro).uses_pitch_table()) return false;
  if (tables_[0] != footprints_[0].table) return false;
  for (SongTitle title : kSongTables[0].titles()) {
    const auto found = songs_.find(title);
    const auto at_load = songs_at_load_.find(title);
    if (found == songs_.end() || at_load == songs_at_load_.end() ||
        found->second != at_load->second) {
      return false;
    }
  }
  return true;
}

Address Rom::song_table(Address loader_address) const {
  const int i = song_table_index(loader_address);
  return i < 0 ? Address(0) : tables_[i];
}

Rom::Footprint Rom::footprint(Address loader_address) const {
  const int i = song_table_index(loader_address);
  return i < 0 ? Footprint() : footprints_[i];
}

bool Rom::placed_by_user(Address loader_address) const {
  const int i = song_table_index(loader_address);
  return i >= 0 && placed_by_user_[i];
}

Pitch Rom::tuned(Pitch pitch) const { return engine().tuned(pitch, pitch_lut_); }

absl::Status Rom::move_song_table(Address loader_address, Address new_address) {
  const int i = song_table_index(loader_address);
  if (i < 0) {
    LOG(ERROR) << "Unsure what loader is at " << loader_address << ", need manual update";
  }
  const absl::Status patched = patch_loader_code(image_, loader_address, new_address);
  if (!patched.ok()) return patched;
  if (i >= 0) {
    tables_[i] = new_address + kMusicBankBase;
    placed_by_user_[i] = true;
  }
  return absl::OkStatus();
}

MusicState music_state(const Rom& rom) { return rom.music_state(); }

std::optional<TablePlan> plan_table(const Rom& rom, Address table,
                                    const std::vector<SongTitle>& titles) {
  return plan_table(rom.music_state(), table, titles);
}

Layout plan_layout(const Rom& rom) { return plan_layout(rom.music_state()); }

std::vector<LayoutProblem> check_layout(const Rom& rom, const Layout& layout) {
  return check_layout(rom.music_state(), layout);
}

absl::StatusOr<LayoutCheck> check_commit(const Rom& rom) {
  return check_commit(rom.music_state());
}

}  // namespace ostinato
