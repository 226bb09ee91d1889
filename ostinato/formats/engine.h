// The engine value: which of the game's sound engines reads, encodes and checks the music,
// and how. The main engine's format is in music_format.h, the title engine's in
// title_format.h; this value holds every rule in which the engines differ, so that the
// code around it asks what to do, never which engine it holds.
//
// Three engines:
//   main_engine()       the main engine's format for all five song tables, as described in
//                       music_format.h (the tools' default)
//   game_main_engine()  the main engine as the game plays it (--game_engine): the
//                       title-screen table belongs to the title engine; channel 3 is the
//                       noise channel, whose pitch offset 0 is a rest and every other offset
//                       the same noise hit (noise_pitch); the pulse channels skip a period
//                       whose low byte is 0x00, so the pitch table stores none; channels end
//                       by the frames of the note length table; a save keeps the pitch
//                       table's slots and the credits, and a table grows past its footprint
//                       only into free 0xff bytes
//   title_engine()      the title screen's own engine, which plays the title-screen table
//                       of game_main_engine() in a note format of its own (title_format.h)
//
// Example:
//   const Engine engine = Engine::chosen(/*game_engine=*/true);
//   engine.for_title(SongTitle::kTitleIntro).describe()   // "the title engine"
#ifndef OSTINATO_FORMATS_ENGINE_H_
#define OSTINATO_FORMATS_ENGINE_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "absl/status/statusor.h"
#include "ostinato/image/byte_set.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"
#include "ostinato/formats/note_length_table.h"
#include "ostinato/formats/song_map.h"
#include "ostinato/formats/song_tables.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/music/song.h"

namespace ostinato {

class MusicReader;
class NoteCodec;
class TitleReader;
class TitleTables;
struct Footprint;
struct StablePitchTable;

// What an engine says of a tempo byte that is not the start of a row of the note length
// table: whether it refuses it, and the message (empty for a tempo byte it takes as is).
struct TempoVerdict {
  bool refused = false;
  std::string message;
};

// One of the game's sound engines, a small value (see the top of this file). for_table()
// gives the engine of a table, and handles() says which tables an engine writes as its own.
class Engine {
 public:
  constexpr Engine() : kind_(Kind::kMainEngine) {}
  static constexpr Engine main_engine() { return Engine(Kind::kMainEngine); }
  static constexpr Engine game_main_engine() { return Engine(Kind::kGameMainEngine); }
  static constexpr Engine title_engine() { return Engine(Kind::kTitleEngine); }
  // The engine that the tools' --game_engine flag chooses: game_main_engine() when
  // game_engine, else main_engine().
  static constexpr Engine chosen(bool game_engine) {
    return game_engine ? game_main_engine() : main_engine();
  }

  // The engine that the songs of table are read and written in: the title engine for the
  // title-screen table of game_main_engine(), else this one.
  Engine for_table(const SongTable& table) const;
  // The same for the table of title.
  Engine for_title(SongTitle title) const { return for_table(song_table_of(title)); }
  // Whether the songs of table are music of this engine itself (see for_table for the
  // engine that reads and writes them).
  bool handles(const SongTable& table) const;
  // Whether the song of title is, by its table.
  bool handles(SongTitle title) const { return handles(song_table_of(title)); }

  // Describing.
  // The engine's name in messages: "the main engine", "the game's main engine" or "the
  // title engine".
  std::string describe() const;
  // Whether its note bytes name slots of the pitch table (music_format.h); the title
  // engine's name periods of a table of its own (title_format.h), are checked by its own
  // rules and are counted for no pitch table.
  bool uses_pitch_table() const { return kind_ != Kind::kTitleEngine; }
  // The address of the note length table that gives its notes their frames.
  Address length_table() const;

  // Reading.
  // The song in slot of the song table at table, read with main (a reader of this
  // engine's format) or title (the title engine's), adding what it reads to *footprint.
  Song read_song(const MusicReader& main, const TitleReader& title, Address table, Byte slot,
                 Footprint* footprint) const;
  // Whether channel is the noise channel, whose bytes NoteCodec::decode_noise reads.
  bool is_noise(Pattern::Channel channel) const;
  // The period that a note name read from music text, computed as pitch, stands for in an
  // image whose pitch table is lut: where a save keeps the pitch table's slots, the first
  // of lut's kPitchSlots slots that holds the name (PitchLUT::first_named), else pitch.
  Pitch tuned(Pitch pitch, const PitchLUT& lut) const;
  // The clock that ends the channels of a pattern of tempo byte tempo in image: the frames
  // of the image's note length table as the game plays them, or ticks.
  NoteClock clock(const Image& image, Byte tempo) const {
    return kind_ == Kind::kGameMainEngine ? NoteClock::frames(image, tempo)
                                          : NoteClock::ticks();
  }
  // The tempo byte of the last row of the note length table that a song may use: as the
  // game plays, the last of the game's six rows (kLastNoteLengthRow, 0x28); otherwise the
  // last that a tempo byte names (kLastTempoRow, 0x38).
  int last_tempo_row() const {
    return kind_ == Kind::kGameMainEngine ? kLastNoteLengthRow : kLastTempoRow;
  }
  // Whether the image's own sound code plays the songs as this engine reads them, so that
  // running it (sound_code.h) renders them: as the game plays, and the title engine; the
  // main engine's reading of all five tables is this system's own.
  bool played_by_sound_code() const { return kind_ != Kind::kMainEngine; }

  // Encoding.
  // The period that the pitch table stores for pitch: pitch itself, or for the game's
  // engine a period other than the rest with a low byte of 0x00 (a silent note there)
  // moved to the next higher one, which prints as the same note.
  Pitch stored_pitch(Pitch pitch) const;
  // The note data of pattern as this engine encodes it: through codec and the clock of
  // image's length table (music_format.h), or through the title engine's tables. Sets
  // (*channel_bytes)[k] to the bytes of channel k.
  std::vector<Byte> encode_note_data(const NoteCodec& codec, const Image& image,
                                     const TitleTables& title_tables, const Pattern& pattern,
                                     std::array<uint64_t, 4>* channel_bytes) const;

  // Checking and saving.
  // Why note cannot be stored on channel, completing "note <k> (<note>) ": a length with
  // no duration code, or for the noise channel a rest of one unit (its byte would be the
  // 0x00 that ends the channel). Empty when it can be stored.
  std::string unstorable(const Note& note, Pattern::Channel channel) const;
  // Whether unstorable(note, channel) is empty, without a message: asked for every note.
  bool can_store(const Note& note, Pattern::Channel channel) const {
    return note.has_duration_code() &&
           !(note.pitch().is_rest() && note.duration() == Note::kOne && is_noise(channel));
  }
  // Whether channel can store a rest of one unit: every channel but the noise channel,
  // whose one-unit rest would be the byte 0x00 that ends it (see unstorable).
  bool stores_one_unit_rest(Pattern::Channel channel) const { return !is_noise(channel); }
  // What this engine says of tempo byte tempo: nothing for the start of a row; else, as
  // the game plays, a refusal of anything but the start of one of the game's six rows,
  // otherwise a warning for a tempo byte that is not a multiple of 8.
  TempoVerdict tempo_problem(Byte tempo) const;
  // Whether a table may grow past its footprint only into bytes free at load (room.h),
  // and moves by itself to free room when it does not fit there; otherwise such growth is
  // a warning.
  bool grows_into_free_space_only() const { return kind_ != Kind::kMainEngine; }
  // Marks image's free space (Image::keep_free_space) when a table of this engine grows
  // only into it.
  void watch_free_space(Image* image) const;
  // The pitch table that a save of songs writes in place of current. As the game plays,
  // the table keeps its slots (rebuild_stable_pitch_table), the pitches that find no slot
  // left in unplaced; otherwise it is rebuilt lowest first (rebuild_pitch_table), whose
  // error is this one's, and nothing is unplaced.
  absl::StatusOr<StablePitchTable> rebuild_pitch_table(const SongMap& songs,
                                                       const PitchLUT& current) const;
  // Whether a save refuses songs of more than kMaxPitches distinct pitches, as a pitch
  // table rebuilt lowest first does; as the game plays, the free slots of the image's own
  // table are what count.
  bool limits_pitch_count() const { return !keeps_pitch_slots(); }
  // The pitches besides rests that a save may give a pitch table that stands as lut:
  // kMaxPitches less the one rest that counts; as the game plays, the kPitchSlots slots
  // of lut less its rest slots among them (at least one).
  int pitch_room(const PitchLUT& lut) const;
  // Whether a save leaves a table whose songs are as loaded byte for byte as it was, so
  // that the songs as loaded are kept to compare against.
  bool keeps_tables_as_loaded() const { return kind_ != Kind::kMainEngine; }
  // Whether a save of a changed table keeps each piece that its songs still use where it
  // was, freeing what they stop using; otherwise a changed table is written whole.
  bool keeps_pieces() const { return kind_ == Kind::kGameMainEngine; }
  // Whether a save leaves the credits as loaded; otherwise it writes them anew.
  bool keeps_credits() const { return kind_ == Kind::kGameMainEngine; }

  friend bool operator==(Engine a, Engine b) { return a.kind_ == b.kind_; }
  friend bool operator!=(Engine a, Engine b) { return a.kind_ != b.kind_; }

 private:
  enum class Kind { kMainEngine, kGameMainEngine, kTitleEngine };
  constexpr explicit Engine(Kind kind) : kind_(kind) {}
  // Whether the pitch table keeps the image's tuning and slots.
  bool keeps_pitch_slots() const { return kind_ == Kind::kGameMainEngine; }

  Kind kind_;
};

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_ENGINE_H_
