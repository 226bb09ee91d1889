// The built-in sample image: 25 short tunes written for this project, laid out the way
// the game lays out its music, with loaders, a pitch table and credits of our own.
//
// The tunes are written below in a small note text of this file's own (read by
// channel_bytes, not by the library): "C5.4 G#3 Bb4.t2 r.2 x", each word a pitch and an
// optional duration that later words keep. Channel 0 is the lead, 1 the harmony, 2 the
// bass and 3 the percussion ("x", the fixed percussion pitch G#3).
#include "testing/sample_rom.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/music/credits.h"
#include "testing/credits_builder.h"
#include "testing/music_builder.h"
#include "testing/note_lengths.h"
#include "testing/sample_tunes.h"

namespace ostinato {
namespace test {
namespace {

// The loaders and where the music reset code that their JMPs lead to begins (CPU).
constexpr std::array<uint32_t, 5> kLoaders = RomBuilder::kLoaders;
constexpr uint16_t kMusicResetCode = 0x9c74;
// The MIDI note numbers of the pitch table's slots 2 to 31 (slots 0 and 1 are rests, as
// in a table the library rebuilds); slots 32 to 60 go on chromatically.
constexpr std::array<int, 30> kSlotNotes = {40, 45, 47, 48, 50, 52, 53, 55, 56, 57,
                                            59, 60, 62, 64, 65, 66, 67, 68, 69, 70,
                                            71, 72, 73, 74, 76, 77, 79, 81, 83, 84};
// The end of the music bank that holds the song tables; free space up to it is 0xff.
constexpr uint32_t kBankEnd = 0x1c000;

[[noreturn]] void refuse(const std::string& what) {
  std::fprintf(stderr, "sample_rom: %s\n", what.c_str());
  std::abort();
}

// The timer period of MIDI note n, equal-tempered from A4 = 440 hertz.
uint16_t period(int n) {
  const double hz = 440.0 * std::pow(2.0, (n - 69) / 12.0);
  return static_cast<uint16_t>(std::lround(1789773.0 / (16.0 * hz) - 1.0));
}

// The pitch table slot of a word's pitch ("C5", "G#3", "Bb4", "r", "x").
int pitch_slot(const std::string& pitch) {
  if (pitch == "r") return 1;
  if (pitch == "x") return pitch_slot("G#3");
  static const std::string kLetters = "C D EF G A B";
  const size_t letter = kLetters.find(pitch.empty() ? ' ' : pitch[0]);
  size_t i = 1;
  int step = static_cast<int>(letter);
  if (i < pitch.size() && (pitch[i] == '#' || pitch[i] == 'b')) {
    step += pitch[i] == '#' ? 1 : -1;
    ++i;
  }
  if (letter == std::string::npos || pitch[0] == ' ' || i + 1 != pitch.size() ||
      pitch[i] < '1' || pitch[i] > '8') {
    refuse("bad pitch " + pitch);
  }
  const int note = 12 * (pitch[i] - '0' + 1) + step;
  for (size_t s = 0; s < kSlotNotes.size(); ++s) {
    if (kSlotNotes[s] == note) return static_cast<int>(s) + 2;
  }
  refuse("pitch not in the table: " + pitch);
}

// The note bytes of one channel in this file's note text; adds the length in ticks to
// *ticks.
std::vector<uint8_t> channel_bytes(const std::string& text, int* ticks) {
  struct Duration {
    const char* text;
    uint8_t code;
    int ticks;
  };
  static const Duration kDurations[] = {{"1", 0x00, 24}, {"2", 0x80, 48}, {"3", 0x40, 72},
                                        {"4", 0xc0, 96}, {"6", 0x01, 144}, {"8", 0x41, 192},
                                        {"t2", 0x81, 32}, {"t4", 0xc1, 64}};
  std::vector<uint8_t> bytes;
  const Duration* duration = nullptr;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    const size_t dot = word.find('.');
    if (dot != std::string::npos) {
      duration = nullptr;
      for (const Duration& d : kDurations) {
        if (word.substr(dot + 1) == d.text) duration = &d;
      }
    }
    if (duration == nullptr) refuse("no duration at " + word);
    const int slot = pitch_slot(word.substr(0, dot));
    // A rest of one unit would be the byte 0x00, which ends a channel.
    if (slot == 1 && duration->code == 0x00) refuse("a rest of one unit: " + text);
    bytes.push_back(note_byte(duration->code, slot));
    *ticks += duration->ticks;
  }
  return bytes;
}

// A pattern's bytes with the end bytes the image needs: after channel 0 always, after
// channel 3 when it is shorter. Channels 1 and 2 must last as long as channel 0, so that
// they read back exactly.
PatternBytes pattern_bytes(const PatternText& text) {
  std::array<int, 4> ticks = {};
  PatternBytes p{text.tempo,
                 channel_bytes(text.channels[0], &ticks[0]),
                 channel_bytes(text.channels[1], &ticks[1]),
                 channel_bytes(text.channels[2], &ticks[2]),
                 channel_bytes(text.channels[3], &ticks[3]),
                 text.voicing1,
                 text.voicing2};
  for (int c : {1, 2}) {
    if (ticks[c] != 0 && ticks[c] != ticks[0]) {
      refuse(std::string("uneven channels: ") + text.channels[c]);
    }
  }
  if (ticks[3] > ticks[0]) refuse(std::string("channel 3 too long: ") + text.channels[3]);
  p.channel0.push_back(0x00);
  if (ticks[3] != 0 && ticks[3] < ticks[0]) p.channel3.push_back(0x00);
  return p;
}

// Lays a table out at its address: the songs' sequences in order and the empty sequence
// after them, then every song's patterns. The data must end before room_end.
uint32_t put_tunes(RomBuilder& b, const TableTunes& table) {
  TableBytes bytes;
  for (const SongTunes& song : table.songs) {
    const int first = static_cast<int>(bytes.patterns.size());
    for (const PatternText& p : song.patterns) bytes.patterns.push_back(pattern_bytes(p));
    std::vector<int> sequence;
    for (int number : song.sequence) sequence.push_back(first + number - 1);
    bytes.sequences.push_back(sequence);
  }
  const int empty = static_cast<int>(bytes.sequences.size());
  bytes.sequences.push_back({});
  for (size_t slot = 0; slot < 8; ++slot) {
    bytes.slots[slot] = table.slot_songs[slot] < 0 ? empty : table.slot_songs[slot];
  }
  const TableLayout layout = put_table(b, table.address, bytes);
  if (layout.end > table.room_end) refuse("a song table runs into the next one");
  return layout.end;
}

}  // namespace

RomBuilder sample_rom() {
  RomBuilder b;
  b.standard_loaders();
  // Around each loader: ASL A and TAY before it, STA $0700 and a JMP to the music reset
  // code after it, so that a table move stops at the JMP.
  for (uint32_t loader : kLoaders) {
    b.bytes(loader - 2, {0x0a, 0xa8});
    b.bytes(loader + 3, {0x8d, 0x00, 0x07, 0x4c});
    b.word_le(loader + 7, kMusicResetCode);
  }

  std::vector<uint16_t> periods = {0, 0};
  for (int note : kSlotNotes) periods.push_back(period(note));
  for (int note = kSlotNotes.back() + 1; periods.size() < 61; ++note) {
    periods.push_back(period(note));
  }
  b.pitch_table(periods);
  put_note_lengths(b);  // the sound engine's frames per duration and tempo

  uint32_t end = 0;
  for (const TableTunes& table : sample_tunes()) end = put_tunes(b, table);
  b.fill(end, kBankEnd - end, 0xff);  // after the great-palace table, the last one

  Credits credits;
  credits.texts = {{
      {"MUSIC", "SAMPLE TUNES", "MADE FOR OSTINATO"},
      {"SONGS", "TWENTY FIVE", "SHORT ONES"},
      {"PATTERNS", "ONE BAR EACH", ""},
      {"PITCHES", "EQUAL TEMPERED", "A4 IS 440"},
      {"DRUMS", "THE X NOTE", ""},
      {"TOOLS", "MODDER SCORELIST", "TONELIST ROLLCALL"},
      {"DATA", "NO GAME BYTES", "ALL MADE UP"},
      {"THANKS", "FOR LISTENING!", ""},
      {"THE END", "1/2/3. GO", ""},
  }};
  credits_packed(b, kCreditsTable, credits);
  return b;
}

}  // namespace test
}  // namespace ostinato
