// Notes: the duration codes of the game's note byte with their lengths and texts.
#include "ostinato/music/note.h"

#include <cstring>

namespace ostinato {
namespace {

// One row per duration code: the code, its length in ticks, its note text, and whether
// the title engine has it; for printers, the text's size.
struct DurationInfo {
  constexpr DurationInfo(Note::Duration code, int length, const char* text, bool title)
      : code(code),
        length(length),
        text(text),
        title(title),
        size(text[1] == '\0' ? 1 : 2) {}

  Note::Duration code;
  int length;
  const char* text;
  bool title;
  uint8_t size;
};

constexpr DurationInfo kDurations[] = {
    {Note::kOne, 24, "1", true},           {Note::kTwo, 48, "2", true},
    {Note::kThree, 72, "3", true},         {Note::kFour, 96, "4", true},
    {Note::kSix, 144, "6", true},          {Note::kEight, 192, "8", true},
    {Note::kTripletTwo, 32, "t2", false},  {Note::kTripletFour, 64, "t4", false},
    {Note::kTen, 240, "10", true},         {Note::kTwelve, 288, "12", true},
    {Note::kSixteen, 384, "16", true},
};
// A note-text unit is 24 ticks.
constexpr int kTicksPerUnit = 24;

// The row of kNoCode, and of any value that is no code: no length, "??".
constexpr DurationInfo kNoCodeInfo = {Note::kNoCode, 0, "??", false};

// The slot of a code among 32: its bits 0, 1, 6, 7 and 8 (bit 1 is set in kNoCode alone),
// so that each code has a slot of its own.
constexpr uint32_t code_slot(uint32_t code) { return (code & 0x03) | (code >> 4 & 0x1c); }

// The rows by code_slot: each row in its code's slot, kNoCodeInfo in the others.
struct SlotTable {
  const DurationInfo* rows[32];
};
constexpr SlotTable make_slot_table() {
  SlotTable table{};
  for (const DurationInfo*& row : table.rows) row = &kNoCodeInfo;
  for (const DurationInfo& info : kDurations) table.rows[code_slot(info.code)] = &info;
  return table;
}
constexpr SlotTable kSlots = make_slot_table();

// The row of code; kNoCodeInfo for kNoCode and any other value without a row. One lookup
// and one comparison, for it is asked for every note of a text.
constexpr const DurationInfo& find_code(Note::Duration code) {
  const DurationInfo* const row = kSlots.rows[code_slot(code)];
  return row->code == code ? *row : kNoCodeInfo;
}

// The main-engine code whose length is exactly length ticks; kNoCode when none has it.
constexpr Note::Duration code_for_length(int length) {
  switch (length) {
    case 24: return Note::kOne;
    case 48: return Note::kTwo;
    case 72: return Note::kThree;
    case 96: return Note::kFour;
    case 144: return Note::kSix;
    case 192: return Note::kEight;
    case 32: return Note::kTripletTwo;
    case 64: return Note::kTripletFour;
    default: return Note::kNoCode;
  }
}

// find_code and the switch follow the rows: each code finds its row (no two share a
// slot), and each length the code of its row when the main engine stores it.
constexpr bool switches_follow_rows() {
  for (const DurationInfo& info : kDurations) {
    if (&find_code(info.code) != &info) return false;
    const Note::Duration stored = info.code < Note::kNoCode ? info.code : Note::kNoCode;
    if (code_for_length(info.length) != stored) return false;
  }
  return &find_code(Note::kNoCode) == &kNoCodeInfo &&
         &find_code(static_cast<Note::Duration>(0x02)) == &kNoCodeInfo;
}
static_assert(switches_follow_rows(), "find_code and code_for_length follow kDurations");

}  // namespace

Note::Note(Pitch pitch, int length) : pitch_(pitch), duration_(code_for_length(length)) {}

Note Note::title(Pitch pitch, Duration duration, bool explicit_length) {
  Note note(pitch, duration);
  note.explicit_length_ = explicit_length ? 1 : 0;
  return note;
}

Note Note::title_noise(uint8_t noise_byte, Duration duration, bool explicit_length) {
  Note note = title(Pitch(), duration, explicit_length);
  note.noise_byte_ = noise_byte;
  return note;
}

Note::Duration Note::title_duration(int frames) {
  if (frames <= 0 || frames % kTitleFramesPerUnit != 0) return kNoCode;
  // In units first, so that no length of frames overflows on its way to ticks.
  const int64_t ticks = int64_t{frames} / kTitleFramesPerUnit * kTicksPerUnit;
  for (const DurationInfo& info : kDurations) {
    if (info.title && info.length == ticks) return info.code;
  }
  return kNoCode;
}

bool Note::has_title_duration() const { return find_code(duration_).title; }

int Note::title_frames() const {
  return has_title_duration() ? length() * kTitleFramesPerUnit / kTicksPerUnit : 0;
}

int Note::length() const { return find_code(duration_).length; }

std::string Note::duration_string() const { return duration_text(); }

const char* Note::duration_text() const { return find_code(duration_).text; }

std::string Note::name() const {
  std::string text;
  append_name(&text);
  return text;
}

void Note::append_name(std::string* text) const {
  char name[kMaxTextSize];
  text->append(name, write_name(name) - name);
}

char* Note::write_name(char* out) const {
  if (!is_noise_sound()) return pitch_.write_to(out);
  const int k = (noise_byte_ - 2) / 4;
  out[0] = 'n';
  out[1] = (noise_byte_ - 2) % 4 != 0 || k >= kTitleNoiseSounds
               ? '?'
               : static_cast<char>('0' + k);  // k is 0 to 4
  return out + 2;
}

void Note::make_text_slot(uint64_t key, TextSlot* slot) const {
  char text[kMaxTextSize];
  char* end = write_name(text);  // 1 to 4 bytes
  if ((key >> 40 & 1) != 0) {
    const DurationInfo& info = find_code(duration_);
    *end++ = '.';
    std::memcpy(end, info.text, info.size);
    end += info.size;
  }
  *end++ = ' ';
  const auto size = static_cast<uint64_t>(end - text);
  uint64_t bytes = 0;
  std::memcpy(&bytes, text, size);
  *slot = TextSlot{bytes, size, key};
}

std::string Note::to_string() const { return name() + "." + duration_string(); }

std::ostream& operator<<(std::ostream& out, const Note& note) {
  return out << note.to_string();
}

}  // namespace ostinato
