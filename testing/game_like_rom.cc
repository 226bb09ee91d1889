// The game-like image: made-up songs that follow the game's own engines, byte by byte.
#include "testing/game_like_rom.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "ostinato/music/credits.h"
#include "testing/credits_builder.h"
#include "testing/music_builder.h"
#include "testing/note_lengths.h"
#include "testing/stand_in_engines.h"

namespace ostinato {
namespace test {
namespace {

constexpr std::array<uint32_t, 4> kMainLoaders = {
    RomBuilder::kLoaders[1], RomBuilder::kLoaders[2], RomBuilder::kLoaders[3],
    RomBuilder::kLoaders[4]};
constexpr uint16_t kMusicResetCode = 0x9c74;
constexpr uint32_t kMusicStart = 0x18000;
constexpr uint32_t kBankEnd = 0x1c000;
constexpr uint32_t kFirstTable = RomBuilder::kOverworldTable;

// MIDI notes of the 29 pitches that the main-engine songs play: bass (channel 2), middle
// (channel 1, with G#3, the noise hit's pitch) and high (channel 0).
constexpr std::array<int, 7> kBass = {36, 38, 40, 41, 43, 45, 47};
constexpr std::array<int, 8> kMiddle = {48, 50, 52, 53, 55, 56, 57, 59};
constexpr std::array<int, 14> kHigh = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83};
constexpr int kNoiseNote = 56;  // G#3
// Slot 0 holds C7 and slot 1 D7; slot 2 is the rest; slots 3 to 31 hold the 29 pitches in
// the table's own order: the i-th lowest at slot 3 + (11 * i) % 29.
constexpr int kSlot0Note = 96;
constexpr int kSlot1Note = 98;
constexpr int kRestSlot = 2;
constexpr int kFirstSongSlot = 3;
constexpr int kSongPitches = 29;
// Notes whose stored period is one unit away from the computed one (F2 aside, which is
// stored one unit up for another reason), and that unit.
struct Detuned {
  int note;
  int step;
};
constexpr std::array<Detuned, 7> kDetuned = {
    {{45, 1}, {57, -1}, {64, 1}, {72, 1}, {76, -1}, {79, 1}, {81, -1}}};

// The bank that holds the music (CPU 0x8000-0xbfff): code and other data of the game, made
// up here as 0xea bytes, around the music, its free 0xff runs and the loader code.
constexpr uint8_t kOtherData = 0xea;
// Behind the great-palace table: kShortRoom free bytes, other data up to kRoomBegin, and
// free bytes from there to the end of the bank.
constexpr uint32_t kShortRoom = 160;
constexpr uint32_t kRoomBegin = 0x1ad00;
// The free bytes behind the credits' last group.
constexpr uint32_t kCreditsRoom = 32;

// The timer period of MIDI note n, equal-tempered from A4 = 440 hertz. A period whose low
// byte is 0x00 plays as silence in the game; F2 (1280 = 0x0500) is the one note that has
// such a period, and it is moved up by step (1 or 2) periods.
uint16_t period(int n, int step = 1) {
  const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
  const long t = std::lround(1789773.0 / (16.0 * hz) - 1.0);
  return static_cast<uint16_t>((t & 0xff) == 0 ? t + step : t);
}

// The period that the game-like pitch table stores for note n.
uint16_t stored_period(int n) {
  for (const Detuned& d : kDetuned) {
    if (d.note == n) return static_cast<uint16_t>(period(n) + d.step);
  }
  return period(n);
}

// The 29 song pitches, lowest first.
std::vector<int> song_notes() {
  std::vector<int> notes(kBass.begin(), kBass.end());
  notes.insert(notes.end(), kMiddle.begin(), kMiddle.end());
  notes.insert(notes.end(), kHigh.begin(), kHigh.end());
  return notes;
}

// The pitch table slot of song note n.
int slot_of_note(int n) {
  const std::vector<int> notes = song_notes();
  for (int i = 0; i < kSongPitches; ++i) {
    if (notes[i] == n) return kFirstSongSlot + (11 * i) % kSongPitches;
  }
  std::fprintf(stderr, "game_like_rom: note %d has no slot\n", n);
  std::abort();
}

// The slot of the k-th of a channel's pitches, cycling through them.
template <size_t N>
int slot_of(const std::array<int, N>& notes, int k) {
  return slot_of_note(notes[k % static_cast<int>(N)]);
}

// Main-engine pattern number p (counted over all 20 songs) of song s. Its tempo byte
// starts a row of the length table: 0 (with voicing bytes), or 0x08 to 0x28. Channel 0 lasts
// 240 ticks (2 1 1 2 4 units) and holds a rest of code 0x00 at the rest slot (byte 0x04);
// channels 1 (4 4 1 1) and 2 (8 1 1) last as long in ticks and in the frames of every row;
// channel 3 has offset-0 rests and noise hits at G#3's slot, and lasts 192 ticks (with its
// end byte) or, every third pattern, 240 (2 2 3 1 2 units, as long in frames too).
PatternBytes main_pattern(int s, int p) {
  PatternBytes b;
  b.tempo = static_cast<uint8_t>(s % 5 == 0 && p % 2 == 0 ? 0 : 8 * (1 + s % 5));
  b.voicing1 = static_cast<uint8_t>(0x80 + s);
  b.voicing2 = static_cast<uint8_t>(p);
  b.channel0 = {note_byte(0x80, slot_of(kHigh, 4 * p)),
                note_byte(0x00, slot_of(kHigh, 4 * p + 1)),
                note_byte(0x00, kRestSlot),
                note_byte(0x80, slot_of(kHigh, 4 * p + 2)),
                note_byte(0xc0, slot_of(kHigh, 4 * p + 3)),
                0x00};
  b.channel1 = {note_byte(0xc0, slot_of(kMiddle, 3 * p)),
                note_byte(0xc0, slot_of(kMiddle, 3 * p + 1)),
                note_byte(0x00, slot_of(kMiddle, 3 * p + 2)),
                note_byte(0x00, slot_of(kMiddle, 3 * p + 3))};
  b.channel2 = {note_byte(0x41, slot_of(kBass, 2 * p)), note_byte(0x00, kRestSlot),
                note_byte(0x00, slot_of(kBass, 2 * p + 1))};
  const int hit = slot_of_note(kNoiseNote);
  b.channel3 = {note_byte(0x80, 0), note_byte(0x80, hit), note_byte(0x40, 0),
                note_byte(0x00, hit)};
  if (p % 3 == 2) {
    b.channel3.push_back(note_byte(0x80, 0));  // 240 ticks: no end byte
  } else {
    b.channel3.push_back(0x00);
  }
  return b;
}

// A table of songs (each with the given pattern counts) as the library lays one out; the
// slot map is that of the table's loader.
TableBytes songs_table(const std::vector<int>& pattern_counts,
                       const std::array<int, 8>& slot_songs, int* next_pattern, int first_song) {
  TableBytes bytes;
  for (size_t i = 0; i < pattern_counts.size(); ++i) {
    const int song = first_song + static_cast<int>(i);
    const int first = static_cast<int>(bytes.patterns.size());
    std::vector<int> sequence;
    for (int k = 0; k < pattern_counts[i]; ++k) {
      bytes.patterns.push_back(main_pattern(song, (*next_pattern)++));
      sequence.push_back(first + k);
    }
    if (pattern_counts[i] > 1) sequence.push_back(first);  // the first pattern again
    bytes.sequences.push_back(sequence);
  }
  const int empty = static_cast<int>(bytes.sequences.size());
  bytes.sequences.push_back({});
  for (size_t k = 0; k < 8; ++k) bytes.slots[k] = slot_songs[k] < 0 ? empty : slot_songs[k];
  return bytes;
}

// The traits of the game's own tables that a writer laying tables out afresh does not
// keep, given to the generated tables t (0 to 3: overworld to great palace) in place.
void give_game_traits(size_t t, TableBytes& bytes) {
  const int rest = note_byte(0x00, kRestSlot);
  const auto bass = [](int k) { return note_byte(0x80, slot_of(kBass, k)); };
  switch (t) {
    case 1: {  // town: TownIntro, TownTheme 1 and 2, HouseTheme 1 and 2, TownItemFanfare
      // Bytes that no song reads: an end byte after a channel 3 that already lasts as long
      // as channel 0 (TownIntro, row 0x28), an end byte after channel 1 and a note after
      // channel 2 that reach channel 0's length (TownTheme 1, row 0: 16 frames each).
      bytes.patterns[0].after[3] = {0x00};
      bytes.patterns[1].after[1] = {0x00};
      bytes.patterns[1].after[2] = {note_byte(0x40, slot_of(kBass, 3))};
      // Row 0x10 gives 24 ticks 5 frames and 48 ticks 9: five notes of 2 units last 240
      // ticks, as long as channel 0, but 45 frames, one short of its 46. The game plays on
      // into the next byte, a note of 1 unit (HouseTheme 1's channel 1, HouseTheme 2's
      // channel 2); a note after that one is read by nothing.
      bytes.patterns[3].channel1 = {bass(0), bass(1), bass(2), bass(3), bass(4),
                                    note_byte(0x00, slot_of(kBass, 5))};
      bytes.patterns[4].channel2 = {bass(1), bass(2), bass(3), bass(4), bass(5),
                                    note_byte(0x00, slot_of(kBass, 6))};
      bytes.patterns[4].after[2] = {static_cast<uint8_t>(rest)};
      break;
    }
    case 2:  // palace: BossTheme's note data after both fanfares'
      bytes.note_order = {0, 1, 2, 4, 5, 3};
      break;
    case 3:  // great palace: Intro, Theme, Triforce, ItemFanfare, FinalBoss, Zelda, Credits
      bytes.note_order = {0, 1, 2, 7, 6, 8, 3, 4, 5};
      bytes.patterns[0].after[3] = {0x00};  // after a channel 3 as long as channel 0
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------
// The title screen: its own sound engine's tables, its loader code and its five songs.

constexpr uint32_t kTitleLoader = RomBuilder::kLoaders[0];
constexpr uint32_t kTitleTable = RomBuilder::kTitleScreenTable;
constexpr uint32_t kTitleNoise = 0x1805d;    // three register values at + 2 + 4k
constexpr uint32_t kTitleLengths = 0x18084;  // 11 lengths in frames
constexpr uint32_t kTitlePeriods = 0x18093;  // 62 periods high byte first, C2 to C#7
constexpr uint32_t kMainEngineCode = 0x19000;
// The engine's code and data run from the start of the bank to the main engine's; this
// byte stands in for what the stand-in engine (stand_in_engines.h) does not take.
constexpr uint8_t kCodeByte = 0x02;

constexpr std::array<uint8_t, 11> kTitleLengthFrames = {8, 24, 16, 32, 48, 64, 96, 128,
                                                        11, 10, 80};
// The five noise sounds: made-up values of the noise channel's three registers.
constexpr std::array<std::array<uint8_t, 3>, 5> kTitleNoiseSounds = {
    {{0x1f, 0x03, 0x08}, {0x1c, 0x0a, 0x08}, {0x1a, 0x0c, 0x18}, {0x18, 0x85, 0x08},
     {0x1f, 0x0e, 0x30}}};

// Title note bytes: a length command sets entry i of the length table; a note is twice
// its semitones above C2; 0x02 is a rest and, on the noise channel, 2 + 4k is sound k.
constexpr uint8_t len(int i) { return static_cast<uint8_t>(0x80 + i); }
constexpr uint8_t kL8 = len(0), kL24 = len(1), kL16 = len(2), kL32 = len(3), kL48 = len(4),
                  kL64 = len(5), kL96 = len(6), kL128 = len(7), kL80 = len(10);
constexpr uint8_t note(int midi) { return static_cast<uint8_t>(2 * (midi - 36)); }
constexpr uint8_t kC2 = note(36), kD2 = note(38), kF2 = note(41), kC3 = note(48),
                  kD3 = note(50), kDs3 = note(51), kE3 = note(52), kF3 = note(53),
                  kG3 = note(55), kA3 = note(57), kB3 = note(59), kC4 = note(60),
                  kE4 = note(64), kF4 = note(65), kG4 = note(67), kA4 = note(69),
                  kB4 = note(71), kC5 = note(72), kD5 = note(74), kE5 = note(76),
                  kG5 = note(79), kCs7 = note(97);
constexpr uint8_t kRest = 0x02;
constexpr uint8_t sound(int k) { return static_cast<uint8_t>(2 + 4 * k); }
constexpr uint8_t kEnd = 0x00;

// A title pattern: the record's byte 0 is 0 and its last two bytes are the envelope bases
// of channels 0 and 1 (0x00, 0x18 or 0x30).
PatternBytes title_pattern(uint8_t envelope0, uint8_t envelope1, std::vector<uint8_t> ch0,
                           std::vector<uint8_t> ch1, std::vector<uint8_t> ch2,
                           std::vector<uint8_t> ch3) {
  PatternBytes p;
  p.tempo = 0;
  p.voicing1 = envelope0;
  p.voicing2 = envelope1;
  p.channel0 = std::move(ch0);
  p.channel1 = std::move(ch1);
  p.channel2 = std::move(ch2);
  p.channel3 = std::move(ch3);
  return p;
}

// The six patterns of the five songs. Lengths in frames in the comments; channels 1 and 2
// last as long as channel 0, and the noise channel loops when it is shorter (its 0x00).
std::vector<PatternBytes> title_patterns() {
  return {
      // TitleIntro, 160 frames. No channel 1: pulse 1 echoes channel 0 in the intro.
      // Channel 2 repeats a length command that changes nothing.
      title_pattern(0x30, 0x00, {kL32, kC4, kE4, kG4, kL64, kC5, kEnd}, {},
                    {kL80, kC3, kL80, kC3}, {}),
      // TitleThemeStart, 96 frames then 144: rests, a noise loop of 32 frames, F2 stored
      // as 0x0502, a noise channel as long as channel 0 (no end byte).
      title_pattern(0x00, 0x18, {kL16, kG4, kA4, kRest, kB4, kL32, kC5, kEnd},
                    {kL48, kC4, kL16, kE4, kL32, kRest}, {kL96, kC3},
                    {kL16, sound(0), sound(1), kEnd}),
      title_pattern(0x18, 0x18,
                    {kL24, kC5, kB4, kL8, kA4, kG4, kL16, kF4, kL32, kE4, kL32, kRest, kEnd},
                    {kL24, kC4, kB3, kL8, kA3, kG3, kL16, kF3, kL32, kE3, kRest},
                    {kL48, kF2, kF2, kL48, kF2},
                    {kL8, sound(2), sound(3), sound(4), sound(3), sound(2), sound(3),
                     sound(4), sound(3), kL64, sound(0), kL16, sound(1)}),
      // TitleThemeBuildup, played twice: 128 frames; C2 on the triangle is the byte 0x00.
      title_pattern(0x30, 0x30, {kL64, kC4, kRest, kEnd}, {kL128, kRest}, {kL64, kC2, kD2},
                    {kL32, sound(4), kEnd}),
      // TitleThemeMain, 192 frames: the highest note, a 128-frame length.
      title_pattern(0x18, 0x00, {kL96, kG5, kCs7, kEnd},
                    {kL32, kE5, kD5, kG5, kE5, kL32, kC5, kD5},
                    {kL128, kC3, kL48, kD3, kL16, kE3},
                    {kL24, sound(0), sound(0), sound(1), sound(2), sound(3), sound(4), kEnd}),
      // TitleThemeBreakdown, 176 frames, no channel 2.
      title_pattern(0x00, 0x30, {kL80, kG3, kA3, kL16, kRest, kEnd},
                    {kL80, kDs3, kF3, kL16, kRest}, {},
                    {kL80, sound(0), sound(1), kL16, sound(2)}),
  };
}

// The title screen's part of the bank: the engine's code (a stand-in) up to the main
// engine's, its noise, length and period tables, its loader, its song table right after,
// and 0xff from the end of the songs' data up to the main engine's code (whose stand-in
// put_stand_in_engines lays at 0x19000).
void put_title_screen(RomBuilder& b, GameLikeLayout& l) {
  b.fill(kMusicStart, kMainEngineCode - kMusicStart, kCodeByte);
  for (int k = 0; k < 5; ++k) {
    const uint32_t a = kTitleNoise + sound(k);
    for (int i = 0; i < 3; ++i) b.byte(a + i, kTitleNoiseSounds[k][i]);
  }
  for (size_t i = 0; i < kTitleLengthFrames.size(); ++i) {
    b.byte(kTitleLengths + i, kTitleLengthFrames[i]);
  }
  for (int n = 0; n < 62; ++n) b.word_be(kTitlePeriods + 2 * n, period(36 + n, 2));

  // The loader reads the slot, the sequence entry and the record through ten LDA
  // table,Y (one of them at table - 1), then jumps into the title engine.
  const uint16_t t = kTitleTable - 0x10000;
  const auto lda = [&](uint32_t a, int delta) {
    b.byte(a, 0xb9).word_le(a + 1, static_cast<uint16_t>(t + delta));
  };
  b.bytes(kTitleLoader - 2, {0x0a, 0xa8});  // ASL A, TAY
  lda(kTitleLoader, 0);                     // the slot: the sequence's offset
  b.byte(kTitleLoader + 3, 0xa8);           // TAY
  lda(kTitleLoader + 4, 0);                 // the sequence entry: the record's offset
  b.byte(kTitleLoader + 7, 0xaa);           // TAX
  lda(kTitleLoader + 8, -1);                // the entry before it
  uint32_t a = kTitleLoader + 11;
  for (int i = 1; i <= 7; ++i, a += 5) {    // the record's bytes 1 to 7
    b.byte(a, 0xa8);                        // TAY
    lda(a + 1, i);
    b.byte(a + 4, 0x48);                    // PHA
  }
  b.byte(a, 0x4c).word_le(a + 1, 0x8400);   // JMP into the title engine

  l.title_table = kTitleTable;
  l.title_noise = kTitleNoise;
  l.title_lengths = kTitleLengths;
  l.title_periods = kTitlePeriods;
  l.title_periods_end = kTitlePeriods + 2 * 62;
  TableBytes table;
  table.patterns = title_patterns();
  table.sequences = {{0}, {1, 2}, {3, 3}, {4}, {5}, {}};
  table.slots = {0, 1, 2, 3, 4, 5, 5, 5};
  l.title_end = put_table(b, kTitleTable, table).end;
  b.fill(l.title_end, kMainEngineCode - l.title_end, 0xff);
  l.title_room_end = kMainEngineCode;
}

// The credits: entries 5, 6 and 7 share one title group, and the groups are not laid out
// in entry order. Returns the address after the last group.
uint32_t put_credits(RomBuilder& b) {
  const Credits::Text kTexts[Credits::kEntries] = {
      {"MUSIC", "GAME LIKE TUNES", "MADE FOR TESTS"},
      {"TITLE", "ITS OWN ENGINE", ""},
      {"NOISE", "OFFSET 0 RESTS", ""},
      {"PITCHES", "THIRTY OF THEM", "F2 IS 0501"},
      {"ROOM", "TABLES PACKED", "FF FAR BEHIND"},
      {"DATA", "NO GAME BYTES", "ALL MADE UP"},
      {"DATA", "SLOT TWO RESTS", ""},
      {"DATA", "SHARED TITLE", ""},
      {"THE END", "1/2/3. GO", ""},
  };
  // The last entry first, then the others from the fifth down, then the shared title and
  // the lines of entries 7, 6 and 5.
  uint32_t p = kCreditsTable + 4 * Credits::kEntries;
  std::array<uint32_t, Credits::kEntries> titles = {};
  std::array<uint32_t, Credits::kEntries> lines = {};
  const auto put_entry = [&](int k) {
    titles[k] = p;
    p = credits_title_group(b, p, kTexts[k].title);
    lines[k] = p;
    p = credits_lines_group(b, p, kTexts[k].line1, kTexts[k].line2);
  };
  put_entry(8);
  for (int k = 4; k >= 0; --k) put_entry(k);
  titles[5] = titles[6] = titles[7] = p;
  p = credits_title_group(b, p, kTexts[5].title);
  for (int k = 7; k >= 5; --k) {
    lines[k] = p;
    p = credits_lines_group(b, p, kTexts[k].line1, kTexts[k].line2);
  }
  for (int k = 0; k < Credits::kEntries; ++k) {
    credits_table_entry(b, kCreditsTable, k, titles[k], lines[k]);
  }
  return p;
}

}  // namespace

RomBuilder game_like_rom(GameLikeLayout* layout) {
  GameLikeLayout l;
  RomBuilder b;
  b.fill(kMusicStart, kBankEnd - kMusicStart, kOtherData);
  put_title_screen(b, l);
  put_stand_in_engines(b);  // over the title engine's stand-in code, at its entry point

  // The loader code: ASL A, TAY, LDA table,Y, STA $0700, JMP to the music reset code.
  for (uint32_t loader : kMainLoaders) {
    b.bytes(loader - 2, {0x0a, 0xa8});
    b.bytes(loader + 3, {0x8d, 0x00, 0x07, 0x4c});
    b.word_le(loader + 7, kMusicResetCode);
  }

  std::vector<uint16_t> periods(kFirstSongSlot + kSongPitches);
  periods[0] = period(kSlot0Note);
  periods[1] = period(kSlot1Note);
  periods[kRestSlot] = 0;
  for (int n : song_notes()) periods[slot_of_note(n)] = stored_period(n);
  for (int n = 84; periods.size() < 61; ++n) periods.push_back(period(n));
  b.pitch_table(periods);

  // The note length table's six rows, then other data of the sound code up to the pitch
  // table (made-up bytes, none of them a length).
  put_note_lengths(b, 6);
  for (uint32_t a = kGameLikeLengthTableEnd; a < 0x1918f; ++a) {
    b.byte(a, static_cast<uint8_t>(0xa0 + (a - kGameLikeLengthTableEnd) * 7));
  }

  int patterns = 0;

  // The main engine's four tables: 4, 4, 5 and 7 songs, in the slots of their loaders.
  const std::array<std::vector<int>, 4> counts = {
      {{1, 2, 1, 1}, {1, 2, 2, 1}, {1, 2, 1, 1, 1}, {1, 2, 1, 2, 1, 1, 1}}};
  const std::array<std::array<int, 8>, 4> slots = {{{0, 1, 2, 2, 3, -1, -1, -1},
                                                    {0, 1, 2, 2, 3, -1, -1, -1},
                                                    {0, 1, 1, 2, 3, -1, 4, -1},
                                                    {0, 1, 2, 3, 4, 5, 6, -1}}};
  uint32_t table = kFirstTable;
  int song = 0;
  for (size_t t = 0; t < 4; ++t) {
    if (t == 3) {
      b.fill(table, 8, 0x00);  // not free: the palace and great-palace tables are apart
      table += 8;
    }
    l.tables[t] = table;
    b.loader(kMainLoaders[t], table);
    TableBytes bytes = songs_table(counts[t], slots[t], &patterns, song);
    give_game_traits(t, bytes);
    l.ends[t] = put_table(b, table, bytes).end;
    song += static_cast<int>(counts[t].size());
    table = l.ends[t];
  }
  l.free_end = l.ends[3] + kShortRoom;
  b.fill(l.ends[3], kShortRoom, 0xff);
  l.room_begin = kRoomBegin;
  l.room_end = kBankEnd;
  b.fill(l.room_begin, l.room_end - l.room_begin, 0xff);

  l.credits_end = put_credits(b);
  b.fill(l.credits_end, kCreditsRoom, 0xff);
  if (layout != nullptr) *layout = l;
  return b;
}

}  // namespace test
}  // namespace ostinato
