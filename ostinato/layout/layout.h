// The layout that saving writes into the image, planned whole before a byte is written,
// and the rules that it must keep for the game to find its music again.
//
// A save plans every song table (slot bytes, sequences, the empty sequence, metadata and
// note data, see music_writer.h) together with the other regions that the same save
// writes (the pitch table, the credits) or must not touch (the loader code that moving a
// table walks), then checks the plan. A problem that refuses the save stops it before
// anything is written; a warning lets it go on.
//
// Example:
//   absl::StatusOr<LayoutCheck> check = check_commit(state);  // through the rebuilt pitch
//   for (const LayoutProblem& p : check->problems)           // table; changes nothing
//     std::cout << p.message << "\n";
//   if (!check->refused()) ...;  // write check->layout (music_writer.h)
#ifndef OSTINATO_LAYOUT_LAYOUT_H_
#define OSTINATO_LAYOUT_LAYOUT_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "absl/types/span.h"
#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/image/region.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/music_text/text_lines.h"
#include "ostinato/formats/title_format.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/util.h"

namespace ostinato {

// Where one song's sequence goes.
struct SequencePlan {
  SongTitle title;
  Byte offset;          // from the table address
  Byte first_metadata;  // offset of the song's first metadata record
  std::vector<Byte> bytes;
  bool write = true;    // false: the image holds these bytes there already (kept)
};

// Where one pattern goes: its metadata record among the table's first 256 bytes, and its
// note data behind all the metadata.
struct PatternPlan {
  SongTitle title;
  size_t number;  // in the song's pattern list, from 0
  Byte metadata_offset;
  std::vector<Byte> metadata;
  Address note_data_address;
  std::vector<Byte> note_data;
  std::array<uint64_t, 4> channel_bytes;  // the note-data bytes of channels 0 to 3
  // Whether the record and the note data are written; false: the image holds them there
  // already, as loaded (kept), and note_data is empty.
  bool write_metadata = true;
  bool write_note_data = true;
  Region note_region;  // the note data's bytes from the first to the last
  // In a kept table (TablePlan::kept), the runs of note bytes to write, each at its
  // address, in place of note_data: the channels that changed, or all four together.
  std::vector<std::pair<Address, std::vector<Byte>>> note_writes;
};

// The complete layout of one song table, exactly as it is to be written.
struct TablePlan {
  const SongTable* owner;  // the table whose titles it holds, which names it in messages
  Address table;
  std::vector<Byte> slots;  // the 8 slot bytes
  std::vector<SequencePlan> sequences;
  Byte empty_sequence;  // E
  std::vector<PatternPlan> patterns;
  uint64_t head_size;  // H counted without the one-byte wrap: slots to the last metadata
  Region region;       // every byte written, from the table address on
  ByteSet bytes;       // the bytes that the table takes after the save, written or kept
  bool write_empty_sequence = true;  // false: the empty slots keep their loaded bytes
  // Whether the plan keeps the pieces that its songs still use where they were loaded
  // (plan_kept_table), rather than laying the table out afresh.
  bool kept = false;
};

// Everything that one commit writes, and the code it must leave alone.
struct Layout {
  std::vector<TablePlan> tables;      // in writing order, one per loader whose table is known
  Region pitch_table;                 // the rebuilt pitch table
  Region credits;                     // empty when the credits do not fit and are not written
  std::array<Region, 5> loader_code;  // per row of kSongTables: what the relocation walk reads
  // Bytes of the tables as loaded that the save stops using (a table or a pattern moved
  // away): written as 0xff, the game's free space, so that the next load finds them free.
  ByteSet freed;
};

// The bytes from begin up to end (exclusive) that a structure of the image uses, and how
// messages name it ("song table Town (0x01a3ca-0x01a62e)").
struct UsedBytes {
  Address begin;
  Address end;
  // How messages name it: name, or with table set name, table and after ("the bytes that
  // song table " "Town" " took when loaded"). Texts that live as long as the program, so
  // that listing what takes the bank's bytes makes no string.
  const char* name = "";
  // Whether messages add the bytes to the name, as " (0x01a3ca-0x01a62e)": then only the
  // one message that names the structure spends the time to write them.
  bool ranged = false;
  const char* table = nullptr;
  const char* after = "";
  // The name with the bytes when ranged: the text of messages.
  std::string text() const;
};

// A rule that a layout breaks.
struct LayoutProblem {
  bool refuses;         // true: the save is refused; false: a warning, the save goes on
  std::string message;  // names the table, the song and pattern, and the figures
};

// A table that the room rule moves by itself (Engine::grows_into_free_space_only): it
// did not fit where it was, and no loader line placed it (LoadedMusic::move_table).
struct TableMove {
  const SongTable* owner;
  Address from;   // the table address as it stood
  Address to;     // the table address it moves to: the start of run
  uint64_t size;  // the bytes it takes
  Region run;     // the free run it moves into, the smallest that holds it
  // "Song table Overworld does not fit at 0x01a000 and moves to 0x01a2d2: it needs 137
  // bytes, and the free run 0x01a2d2-0x01a371 holds 160".
  std::string message() const;
};

// A planned layout and what is wrong with it.
struct LayoutCheck {
  PitchLUT pitch_table;  // the rebuilt pitch table that the layout encodes through
  Layout layout;
  std::vector<TableMove> moves;  // in writing order; the layout's tables are planned there
  // The pieces of kept tables that move ("TownTheme pattern 2: its note data moves from
  // 0x01a1f0 to 0x01a3c0"), in writing order.
  std::vector<std::string> piece_moves;
  // The free runs of the music bank that the layout leaves (room.h), lowest first; empty
  // unless tables grow only into free space.
  std::vector<Region> free_room;
  std::vector<LayoutProblem> problems;  // refusals and warnings in the order found
  // Whether a problem refuses the save.
  bool refused() const;
};

// What a layout is planned and checked from: the music as it stands, and what the image
// held at load. Every reference must outlive the state.
struct MusicState {
  const Image& image;  // the loader code, and the free space at load
  const SongMap& songs;
  std::array<Address, kSongTableCount> tables;  // the table addresses, per row of kSongTables
  // Per row of kSongTables; like the songs, not a copy: they must outlive the state.
  const std::array<Footprint, kSongTableCount>& footprints;
  const PitchLUT& pitch_lut;  // the note bytes are encoded through it
  Engine engine;
  bool loaded;              // false: the file did not load, and there is no loader code
  Region credits;           // what writing the credits takes (empty: they are not written)
  const ByteSet& credits_room;  // the credits' room
  // Per row of kSongTables, whether a loader line placed the table (LoadedMusic::move_table).
  std::array<bool, kSongTableCount> placed_by_user;
  const TextLines& text_lines;  // where the music text gave the notes
  // The title engine's tables, which the title-screen songs are encoded through when the
  // engine reads them as the title engine's, and what their chain lasted when the image
  // was loaded.
  const TitleTables& title_tables;
  TitleTimes title_times_at_load;
  bool title_songs_as_loaded;  // LoadedMusic::title_songs_as_loaded: the table is not written
  // With Engine::grows_into_free_space_only: every song as loaded, and per row of
  // kSongTables the bytes that the table owned at load (owned_rooms); else empty.
  const SongMap& songs_at_load;
  std::array<ByteSet, kSongTableCount> owned;
  // Per row of kSongTables, the code that moving the table walks (loader_codes).
  std::array<Region, kSongTableCount> loader_code;
  // The music bank's free space at load (Image::free_space_in of image over kMusicBank),
  // worked out once for every question about free room.
  ByteSet bank_free;
};
// Per row of kSongTables, the code that the relocation walk from the table's loader meets
// in image (walk_loader_code); all empty when the file did not load (no loader code).
std::array<Region, kSongTableCount> loader_codes(const Image& image, bool loaded);
// The bytes that each table owns in image, per row of kSongTables: its footprint, and every
// byte from the first to the last of it that no other table's songs read and that no other
// structure of the game uses (known_structures, and loader_code, the loaders' code as
// loader_codes gives it), the bytes that no song reads among them.
std::array<ByteSet, kSongTableCount> owned_rooms(
    const std::array<Footprint, kSongTableCount>& footprints, const ByteSet& credits_room,
    const std::array<Region, kSongTableCount>& loader_code);
// The structures of the game's image besides the song tables and the loader code that the
// room rule keeps clear of: the pitch table as loaded, the note length table, the title
// engine's tables and the credits' room (given).
std::vector<UsedBytes> known_structures(const ByteSet& credits_room);
// The same added to the end of *used.
void add_known_structures(const ByteSet& credits_room, std::vector<UsedBytes>* used);
// The bytes that each table owns, per row of kSongTables (MusicState::owned): for the game's
// own image (Engine::grows_into_free_space_only) when it loaded, owned_rooms; otherwise
// the bytes of each footprint.
std::array<ByteSet, kSongTableCount> owned_bytes(
    const std::array<Footprint, kSongTableCount>& footprints, const ByteSet& credits_room,
    const std::array<Region, kSongTableCount>& loader_code, Engine engine, bool loaded);

// The song of title in songs; the empty song when there is none (a title that has none,
// only in a Rom whose file did not open, is planned as an empty song).
const Song& song_or_empty(const SongMap& songs, SongTitle title);

// The layout of the table at table with the songs of titles, through the state's pitch
// table; none when table is no loader's table or one that the engine does not write.
std::optional<TablePlan> plan_table(const MusicState& state, Address table,
                                    absl::Span<const SongTitle> titles);
// The layout of a whole commit, through the state's pitch table.
Layout plan_layout(const MusicState& state);
// Sets the regions of *layout besides the tables: the loader code, the pitch table and
// the credits of state.
void plan_other_regions(const MusicState& state, Layout* layout);
// For the game's own image, the save of the main-engine table of row over its pieces as
// loaded (layout_keep.cc). A table none of whose songs changed is not written. Otherwise
// each pattern, record and sequence that its songs still use stays where it was, and only
// what changed is written: at its old place when it fits there, else in the table's own
// free bytes (own, less what stays) or in room, the bank's free bytes that the table may
// take, never so that the table would come to span bytes that are neither its own, free,
// nor another structure's (taken). The bytes it stops using are freed.
struct KeptTable {
  enum class Outcome { kUnchanged, kPlanned, kNoRoom };
  Outcome outcome = Outcome::kUnchanged;
  TablePlan plan;  // when kPlanned
  ByteSet freed;   // when kPlanned: bytes of own that the table stops using
  std::vector<std::string> moves;  // the pieces that move, as LayoutCheck::piece_moves
};
KeptTable plan_kept_table(const MusicState& state, int row, const ByteSet& room,
                          const ByteSet& taken);
// Whether a song of the table of row differs from the song as loaded (songs_at_load).
bool songs_changed(const MusicState& state, int row);
// Every problem of layout, a plan of state (see LayoutProblem).
std::vector<LayoutProblem> check_layout(const MusicState& state, const Layout& layout);
// The footprint rule (layout_room.cc): a table written where it was loaded from, over
// bytes that its songs did not take then, is a warning; for the game's own image
// (Engine::grows_into_free_space_only) each byte of a table outside its footprint, grown
// or moved, must be free room that nothing else uses, or the layout is refused, with the
// largest free run when no loader line placed the table. Adds the problems to *problems.
void check_footprints(const MusicState& state, const Layout& layout,
                      std::vector<LayoutProblem>* problems);
// The title engine's rules for plan, the title-screen table of state (title_check.cc):
// notes it cannot store, envelope bases, channel lengths, a chain with no frame to play
// (refusals), and a changed length of the chain's first two songs (a warning).
void check_title_table(const MusicState& state, const TablePlan& plan,
                       std::vector<LayoutProblem>* problems);
// Rebuilds the pitch table from the state's songs, then plans and checks through it what
// a commit of the state would write (LoadedMusic::commit). Changes nothing. When tables
// grow only into free space, a table that does not fit where it is and that no loader
// line placed is planned in the smallest free run that holds it (the lowest among
// equals), and the pitch table keeps its slots:
// more pitches than it has slots for is a refusal. Otherwise more than kMaxPitches pitches
// leave no pitch table to plan through: rebuild_pitch_table's error, and nothing planned.
absl::StatusOr<LayoutCheck> check_commit(const MusicState& as_is);
// The same for a state made for the check alone, whose sets it takes over instead of
// copying them; without with_free_room, LayoutCheck::free_room is left empty, for a
// caller that does not report it (a commit).
absl::StatusOr<LayoutCheck> check_commit(MusicState&& as_is, bool with_free_room = true);
// The refusal of a stable pitch table (pitch_table.h) without a slot for every pitch: the
// count, the slots, and each pitch that the table did not hold with the first song,
// pattern and music text line that uses it. Empty when every pitch found a slot.
std::string pitch_limit_refusal(const MusicState& state, const StablePitchTable& table);

// Message texts (layout_text.cc).
// "0x01a3ca-0x01a62e": the first and the last address of a region that is not empty.
std::string range_text(const Region& region);
// "Song table Town at 0x01a3ca".
std::string table_text(const SongTable& owner, Address table);
// "1 byte", "2 bytes".
std::string bytes_text(uint64_t count);
// "TownTheme pattern 3": the pattern of title at number (from 0), numbered from 1 as the
// music text numbers it.
std::string pattern_text(SongTitle title, size_t number);
// Logs the problems, warnings at WARNING and refusals at ERROR, but the last refusal,
// which comes back unlogged as a FailedPrecondition error with its message; OK when no
// problem refuses.
absl::Status log_problems(const std::vector<LayoutProblem>& problems);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_LAYOUT_H_
