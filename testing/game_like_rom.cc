// The game-like image: made-up songs that follow the game's own engines, byte by byte.
#include "testing/game_like_rom.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ostinato/credits.h"
#include "testing/credits_builder.h"
#include "testing/music_builder.h"
#include "testing/note_lengths.h"
#include "testing/stand_in_engines.h"

namespace ostinato {
namespace test {
namespace {

constexpr std::array<uint32_t, 5> kLoaders = {0x182fd, 0x19b90, 0x19bcf, 0x19c0e, 0x19c4b};
constexpr uint16_t kMusicResetCode = 0x9c74;
constexpr uint32_t kMusicStart = 0x18000;
constexpr uint32_t kBankEnd = 0x1c000;
constexpr uint32_t kTitleTable = 0x184da;
constexpr uint32_t kFirstTable = 0x1a000;

// MIDI notes of the pitch table's slots 3 to 31: bass (channel 2), middle (channel 1, with
// G#3, the noise hit's pitch) and high (channel 0).
constexpr std::array<int, 7> kBass = {36, 38, 40, 41, 43, 45, 47};
constexpr std::array<int, 8> kMiddle = {48, 50, 52, 53, 55, 56, 57, 59};
constexpr std::array<int, 14> kHigh = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76, 77, 79, 81, 83};
// Slot 0 holds C7 and slot 1 D7; slot 2 is the rest.
constexpr int kSlot0Note = 96;
constexpr int kSlot1Note = 98;
constexpr int kRestSlot = 2;
constexpr int kBassSlot = 3;
constexpr int kMiddleSlot = kBassSlot + static_cast<int>(kBass.size());
constexpr int kHighSlot = kMiddleSlot + static_cast<int>(kMiddle.size());

// The timer period of MIDI note n, equal-tempered from A4 = 440 hertz. A period whose low
// byte is 0x00 plays as silence in the game; F2 (1280 = 0x0500) is the one note that has
// such a period, and it is moved up by step (1 or 2) periods.
uint16_t period(int n, int step = 1) {
  const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
  const long t = std::lround(1789773.0 / (16.0 * hz) - 1.0);
  return static_cast<uint16_t>((t & 0xff) == 0 ? t + step : t);
}

// The slot of the k-th of a channel's pitches, cycling through them.
template <size_t N>
int slot_of(const std::array<int, N>& notes, int first_slot, int k) {
  return first_slot + k % static_cast<int>(notes.size());
}

// Main-engine pattern number p (counted over all 20 songs) of song s. Its tempo byte
// starts a row of the length table: 0 (with voicing bytes), or 0x08 to 0x28. Channel 0 lasts 240
// ticks and holds a rest of code 0x00 at the rest slot (byte 0x04); channels 1 and 2 last
// as long; channel 3 has offset-0 rests and noise hits at varying slots, and lasts 192
// ticks (with its end byte) or, every third pattern, 240.
PatternBytes main_pattern(int s, int p) {
  PatternBytes b;
  b.tempo = static_cast<uint8_t>(s % 5 == 0 && p % 2 == 0 ? 0 : 8 * (1 + s % 5));
  b.voicing1 = static_cast<uint8_t>(0x80 + s);
  b.voicing2 = static_cast<uint8_t>(p);
  b.channel0 = {note_byte(0x80, slot_of(kHigh, kHighSlot, 4 * p)),
                note_byte(0x00, slot_of(kHigh, kHighSlot, 4 * p + 1)),
                note_byte(0x00, kRestSlot),
                note_byte(0x80, slot_of(kHigh, kHighSlot, 4 * p + 2)),
                note_byte(0xc0, slot_of(kHigh, kHighSlot, 4 * p + 3)),
                0x00};
  b.channel1 = {note_byte(0xc0, slot_of(kMiddle, kMiddleSlot, 3 * p)),
                note_byte(0xc0, slot_of(kMiddle, kMiddleSlot, 3 * p + 1)),
                note_byte(0x80, slot_of(kMiddle, kMiddleSlot, 3 * p + 2))};
  b.channel2 = {note_byte(0x41, slot_of(kBass, kBassSlot, 2 * p)), note_byte(0x00, kRestSlot),
                note_byte(0x00, slot_of(kBass, kBassSlot, 2 * p + 1))};
  const int hit = 3 + (5 * p) % 29;
  b.channel3 = {note_byte(0x80, 0), note_byte(0x80, hit), note_byte(0x40, 0),
                note_byte(0x00, 3 + (hit + 7) % 29)};
  if (p % 3 == 2) {
    b.channel3.push_back(note_byte(0x80, 0));  // 240 ticks: no end byte
  } else {
    b.channel3.push_back(0x00);
  }
  return b;
}

// A title-screen pattern in the title screen's own format, each channel ended by 0x00.
PatternBytes title_pattern(int s) {
  const uint8_t i = static_cast<uint8_t>(2 * s);
  PatternBytes b;
  b.tempo = static_cast<uint8_t>(0x20 + s);
  b.channel0 = {0x88, static_cast<uint8_t>(0x10 + i), 0x12, 0x02, 0x84, 0x14, 0x16, 0x00};
  b.channel1 = {0x90, 0x0c, static_cast<uint8_t>(0x0e + i), 0x02, 0x88, 0x10, 0x00};
  b.channel2 = {0xa0, 0x06, 0x08, 0x02, 0x00};
  return b;
}

// Lays out a table of songs (each with the given pattern counts) the way the library
// writes one; the slot map is that of the table's loader. Returns the end of its data.
uint32_t put_songs(RomBuilder& b, uint32_t table, const std::vector<int>& pattern_counts,
                   const std::array<int, 8>& slot_songs, int* next_pattern, int first_song,
                   bool title_screen) {
  TableBytes bytes;
  for (size_t i = 0; i < pattern_counts.size(); ++i) {
    const int song = first_song + static_cast<int>(i);
    const int first = static_cast<int>(bytes.patterns.size());
    std::vector<int> sequence;
    for (int k = 0; k < pattern_counts[i]; ++k) {
      bytes.patterns.push_back(title_screen ? title_pattern(song)
                                            : main_pattern(song, (*next_pattern)++));
      sequence.push_back(first + k);
    }
    if (pattern_counts[i] > 1) sequence.push_back(first);  // the first pattern again
    bytes.sequences.push_back(sequence);
  }
  const int empty = static_cast<int>(bytes.sequences.size());
  bytes.sequences.push_back({});
  for (size_t k = 0; k < 8; ++k) bytes.slots[k] = slot_songs[k] < 0 ? empty : slot_songs[k];
  return put_table(b, table, bytes).end;
}

}  // namespace

RomBuilder game_like_rom(GameLikeLayout* layout) {
  GameLikeLayout l;
  RomBuilder b;
  b.fill(kMusicStart, kBankEnd - kMusicStart, 0xff);  // the game's free space is 0xff
  put_stand_in_engines(b);

  // The loader code: ASL A, TAY, LDA table,Y, STA $0700, JMP to the music reset code.
  for (uint32_t loader : kLoaders) {
    b.bytes(loader - 2, {0x0a, 0xa8});
    b.bytes(loader + 3, {0x8d, 0x00, 0x07, 0x4c});
    b.word_le(loader + 7, kMusicResetCode);
  }

  std::vector<uint16_t> periods = {period(kSlot0Note), period(kSlot1Note), 0};
  for (int n : kBass) periods.push_back(period(n));
  for (int n : kMiddle) periods.push_back(period(n));
  for (int n : kHigh) periods.push_back(period(n));
  for (int n = 84; periods.size() < 61; ++n) periods.push_back(period(n));
  b.pitch_table(periods);

  // The note length table's six rows, then other data of the sound code up to the pitch
  // table (made-up bytes, none of them a length).
  put_note_lengths(b, 6);
  for (uint32_t a = kGameLikeLengthTableEnd; a < 0x1918f; ++a) {
    b.byte(a, static_cast<uint8_t>(0xa0 + (a - kGameLikeLengthTableEnd) * 7));
  }

  // The title screen: its table, then its own period table (low byte first, C2 upward).
  int patterns = 0;
  l.title_table = kTitleTable;
  b.loader(kLoaders[0], l.title_table);
  l.title_end = put_songs(b, l.title_table, {1, 1, 1, 1, 1}, {0, 1, 2, 3, 4, -1, -1, -1},
                          &patterns, 0, true);
  l.title_periods = l.title_end;
  uint32_t a = l.title_periods;
  for (int n = 36; n < 60; ++n, a += 2) b.word_le(a, period(n, 2));  // F2 is 0x0502
  l.title_periods_end = a;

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
    b.loader(kLoaders[t + 1], table);
    l.ends[t] = put_songs(b, table, counts[t], slots[t], &patterns, song, false);
    song += static_cast<int>(counts[t].size());
    table = l.ends[t];
  }
  l.free_end = kBankEnd;

  Credits credits;
  credits.texts = {{
      {"MUSIC", "GAME LIKE TUNES", "MADE FOR TESTS"},
      {"TITLE", "ITS OWN ENGINE", ""},
      {"NOISE", "OFFSET 0 RESTS", ""},
      {"PITCHES", "THIRTY OF THEM", "F2 IS 0502"},
      {"ROOM", "TABLES PACKED", "FF BEHIND"},
      {"RESTS", "SLOT TWO", ""},
      {"DATA", "NO GAME BYTES", "ALL MADE UP"},
      {"THANKS", "FOR TESTING!", ""},
      {"THE END", "1/2/3. GO", ""},
  }};
  credits_packed(b, kCreditsTable, credits);
  if (layout != nullptr) *layout = l;
  return b;
}

}  // namespace test
}  // namespace ostinato
