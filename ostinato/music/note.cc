// Notes: the duration codes of the game's note byte with their lengths and texts.
#include "ostinato/music/note.h"

namespace ostinato {
namespace {

// One row per duration code: the code, its length in ticks, its note text, and whether
// the title engine has it.
struct DurationInfo {
  Note::Duration code;
  int length;
  const char* text;
  bool title;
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

// The row of code; null for kNoCode and any other value without a row. A switch, for it
// is asked for every note of a text.
constexpr const DurationInfo* find_code(Note::Duration code) {
  switch (code) {
    case Note::kOne: return &kDurations[0];
    case Note::kTwo: return &kDurations[1];
    case Note::kThree: return &kDurations[2];
    case Note::kFour: return &kDurations[3];
    case Note::kSix: return &kDurations[4];
    case Note::kEight: return &kDurations[5];
    case Note::kTripletTwo: return &kDurations[6];
    case Note::kTripletFour: return &kDurations[7];
    case Note::kTen: return &kDurations[8];
    case Note::kTwelve: return &kDurations[9];
    case Note::kSixteen: return &kDurations[10];
    case Note::kNoCode: break;
  }
  return nullptr;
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

// The two switches follow the rows: each code finds its row, and each length the code of
// its row when the main engine stores it.
constexpr bool switches_follow_rows() {
  for (const DurationInfo& info : kDurations) {
    if (find_code(info.code) != &info) return false;
    const Note::Duration stored = info.code < Note::kNoCode ? info.code : Note::kNoCode;
    if (code_for_length(info.length) != stored) return false;
  }
  return find_code(Note::kNoCode) == nullptr;
}
static_assert(switches_follow_rows(), "find_code and code_for_length follow kDurations");

}  // namespace

Note::Note(Pitch pitch, int length) : pitch_(pitch), duration_(code_for_length(length)) {}

Note Note::title(Pitch pitch, Duration duration, bool explicit_length) {
  Note note(pitch, duration);
  note.explicit_length_ = explicit_length;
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

bool Note::has_title_duration() const {
  const DurationInfo* info = find_code(duration_);
  return info != nullptr && info->title;
}

int Note::title_frames() const {
  return has_title_duration() ? length() * kTitleFramesPerUnit / kTicksPerUnit : 0;
}

int Note::length() const {
  const DurationInfo* info = find_code(duration_);
  return info == nullptr ? 0 : info->length;
}

std::string Note::duration_string() const { return duration_text(); }

const char* Note::duration_text() const {
  const DurationInfo* info = find_code(duration_);
  return info == nullptr ? "??" : info->text;
}

std::string Note::name() const {
  std::string text;
  append_name(&text);
  return text;
}

void Note::append_name(std::string* text) const {
  if (!is_noise_sound()) {
    pitch_.append_to(text);
    return;
  }
  const int k = (noise_byte_ - 2) / 4;
  if ((noise_byte_ - 2) % 4 != 0 || k >= kTitleNoiseSounds) {
    *text += "n?";
    return;
  }
  *text += 'n';
  *text += static_cast<char>('0' + k);  // k is 0 to 4
}

std::string Note::to_string() const { return name() + "." + duration_string(); }

std::ostream& operator<<(std::ostream& out, const Note& note) {
  return out << note.to_string();
}

}  // namespace ostinato
