// Random valid images from a seed (see random_image.h).
#include "tests/random_image.h"

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "ostinato/music/pattern.h"
#include "ostinato/music/pitch.h"
#include "ostinato/rom.h"
#include "testing/credits_builder.h"
#include "testing/music_builder.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace test {
namespace {

// The duration codes of a note byte and their lengths in ticks.
constexpr std::array<uint8_t, 8> kCodes = {0x00, 0x80, 0x40, 0xc0, 0x01, 0x41, 0x81, 0xc1};
constexpr std::array<int, 8> kTicks = {24, 48, 72, 96, 144, 192, 32, 64};

// The five song tables: their address and the bytes they may take before the next one
// (or, for the title screen table, before the pitch table) with room to spare.
struct TableRoom {
  Address loader;
  uint32_t address;
  uint32_t room;
};
constexpr std::array<TableRoom, 5> kRooms = {{
    {Rom::kTitleScreenLoader, RomBuilder::kTitleScreenTable, 3000},
    {Rom::kOverworldLoader, RomBuilder::kOverworldTable, 900},
    {Rom::kTownLoader, RomBuilder::kTownTable, 600},
    {Rom::kPalaceLoader, RomBuilder::kPalaceTable, 750},
    {Rom::kGreatPalaceLoader, RomBuilder::kGreatPalaceTable, 3000},
}};

class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  int below(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }

  // A note byte: a random code and slot, never the end byte 0x00.
  uint8_t note(int* ticks) {
    const int code = below(8);
    const int slot = kCodes[code] == 0x00 ? 1 + below(31) : below(32);
    *ticks = kTicks[code];
    return note_byte(kCodes[code], slot);
  }
  // Notes until their ticks reach length.
  std::vector<uint8_t> notes_reaching(int length) {
    std::vector<uint8_t> bytes;
    for (int total = 0, ticks = 0; total < length; total += ticks) bytes.push_back(note(&ticks));
    return bytes;
  }
  // At least one note, fewer ticks than length (length > 24), then the end byte.
  std::vector<uint8_t> notes_short_of(int length) {
    std::vector<uint8_t> bytes;
    int total = 0;
    while (true) {
      int ticks = 0;
      const uint8_t b = note(&ticks);
      if (total + ticks >= length) break;
      bytes.push_back(b);
      total += ticks;
      if (chance(30)) break;
    }
    if (bytes.empty()) bytes.push_back(note_byte(0x00, 1 + below(31)));  // 24 ticks
    bytes.push_back(0x00);
    return bytes;
  }

  PatternBytes pattern() {
    PatternBytes p;
    p.tempo = static_cast<uint8_t>(1 + below(255));
    if (chance(10)) {
      p.tempo = 0;
      p.voicing1 = static_cast<uint8_t>(below(256));
      p.voicing2 = static_cast<uint8_t>(below(256));
    }
    int length = 0;
    for (int n = 1 + below(12); n > 0; --n) {
      int ticks = 0;
      p.channel0.push_back(note(&ticks));
      length += ticks;
    }
    p.channel0.push_back(0x00);
    if (!chance(25)) p.channel1 = notes_reaching(length);
    if (!chance(25)) p.channel2 = notes_reaching(length);
    const int kind = below(4);
    if (kind == 1 && length > 24) p.channel3 = notes_short_of(length);
    if (kind >= 2) p.channel3 = notes_reaching(length);
    return p;
  }

  uint16_t period(bool names_only) {
    if (names_only || chance(50)) {
      return period_of_name(std::string(Pitch::kStepNames[below(12)]) +
                            std::to_string(1 + below(8)));
    }
    return static_cast<uint16_t>(chance(80) ? 1 + below(0x7ff) : 1 + below(0xffff));
  }

 private:
  std::mt19937 random_;
};

uint64_t metadata_size(const PatternBytes& p) { return p.tempo == 0 ? 8 : 6; }
uint64_t note_bytes(const PatternBytes& p) {
  return p.channel0.size() + p.channel1.size() + p.channel2.size() + p.channel3.size();
}

// Fills the table at room with songs for its titles, within its room and its 255 bytes.
void put_random_table(Generator& g, RomBuilder& b, const TableRoom& room) {
  TableBytes table;
  uint64_t head = 8 + 1;  // slot bytes and the empty sequence
  uint64_t total = head;
  std::array<int, 8> slot_sequence;
  slot_sequence.fill(-1);
  for (const Rom::TitleInfo& info : Rom::kTitles) {
    if (info.loader != room.loader) continue;
    std::vector<PatternBytes> patterns;
    std::vector<int> sequence;
    for (int attempt = 0; attempt < 4 && !g.chance(5); ++attempt) {
      patterns.clear();
      sequence.clear();
      for (int n = 1 + g.below(4 - attempt); n > 0; --n) patterns.push_back(g.pattern());
      for (int n = 1 + g.below(8); n > 0; --n) {
        sequence.push_back(static_cast<int>(table.patterns.size()) +
                           g.below(static_cast<int>(patterns.size())));
      }
      // Every pattern plays at least once: one that no sequence plays is bytes that nothing
      // reads, which a save may write over with a warning.
      for (int k = 0; k < static_cast<int>(patterns.size()); ++k) {
        const int index = static_cast<int>(table.patterns.size()) + k;
        if (std::find(sequence.begin(), sequence.end(), index) != sequence.end()) continue;
        const int at = g.below(static_cast<int>(sequence.size()) + 1);
        sequence.insert(sequence.begin() + at, index);
      }
      uint64_t song_head = sequence.size() + 1, song_total = 0;
      for (const PatternBytes& p : patterns) {
        song_head += metadata_size(p);
        song_total += metadata_size(p) + note_bytes(p);
      }
      if (head + song_head <= 255 && total + sequence.size() + 1 + song_total <= room.room) {
        head += song_head;
        total += sequence.size() + 1 + song_total;
        break;
      }
      patterns.clear();
      sequence.clear();
    }
    if (patterns.empty()) {
      head += 1;
      total += 1;
    }
    slot_sequence[info.slot] = static_cast<int>(table.sequences.size());
    table.sequences.push_back(sequence);
    table.patterns.insert(table.patterns.end(), patterns.begin(), patterns.end());
  }
  const int empty = static_cast<int>(table.sequences.size());
  table.sequences.push_back({});
  for (int slot = 0; slot < 8; ++slot) {
    table.slots[slot] = slot_sequence[slot] >= 0 ? slot_sequence[slot] : empty;
  }
  put_table(b, room.address, table);
}

// Credits text of the game's characters, 1 to 20 of them.
std::string credits_text(Generator& g) {
  static const std::string kChars = "!/.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
  std::string text;
  for (int n = 1 + g.below(20); n > 0; --n) text += kChars[g.below(static_cast<int>(kChars.size()))];
  return text;
}

}  // namespace

uint16_t period_of_name(const std::string& name) {
  return Pattern::parse_notes(name + ".1").at(0).pitch().value();
}

RandomImage random_image(uint32_t seed, bool names_only) {
  Generator g(seed);
  RomBuilder b;
  b.standard_loaders();
  b.jumps_after_loaders();

  // Up to 29 sounding pitches and the rest for the 32 slots that note bytes name; the
  // other entries are never named.
  std::vector<uint16_t> pool = {0};
  std::set<uint16_t> distinct;
  for (int n = 1 + g.below(29); n > 0; --n) {
    const uint16_t period = g.period(names_only);
    if (distinct.insert(period).second) pool.push_back(period);
  }
  RandomImage image;
  for (int slot = 0; slot < 61; ++slot) {
    image.periods.push_back(slot < 32 ? pool[g.below(static_cast<int>(pool.size()))]
                                      : static_cast<uint16_t>(g.below(0x10000)));
  }
  b.pitch_table(image.periods);

  for (const TableRoom& room : kRooms) put_random_table(g, b, room);

  for (int k = 0; k < Credits::kEntries; ++k) {
    Credits::Text& text = image.credits.texts[k];
    // Every entry with a title group of its own: an entry without a title reads the
    // title of the entry before it, which a save then writes twice, needing more room.
    text.title = credits_text(g);
    text.line1 = credits_text(g);
    if (g.chance(60)) text.line2 = credits_text(g);
  }
  credits_packed(b, kCreditsTable, image.credits);
  image.file_bytes = b.file_bytes();
  return image;
}

}  // namespace test
}  // namespace ostinato
