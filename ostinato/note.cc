// Notes: the duration codes of the game's note byte with their lengths and texts.
#include "ostinato/note.h"

namespace ostinato {
namespace {

// One row per duration code: the code, its length in ticks and its note text.
struct DurationInfo {
  Note::Duration code;
  int length;
  const char* text;
};

constexpr DurationInfo kDurations[] = {
    {Note::kOne, 24, "1"},          {Note::kTwo, 48, "2"},
    {Note::kThree, 72, "3"},        {Note::kFour, 96, "4"},
    {Note::kSix, 144, "6"},         {Note::kEight, 192, "8"},
    {Note::kTripletTwo, 32, "t2"},  {Note::kTripletFour, 64, "t4"},
};

// The row of code; null for kNoCode and any other value without a row.
const DurationInfo* find_code(Note::Duration code) {
  for (const DurationInfo& info : kDurations) {
    if (info.code == code) return &info;
  }
  return nullptr;
}

// The code whose length is exactly length ticks; kNoCode when none has it.
Note::Duration code_for_length(int length) {
  for (const DurationInfo& info : kDurations) {
    if (info.length == length) return info.code;
  }
  return Note::kNoCode;
}

}  // namespace

Note::Note(Pitch pitch, int length) : pitch_(pitch), duration_(code_for_length(length)) {}

int Note::length() const {
  const DurationInfo* info = find_code(duration_);
  return info == nullptr ? 0 : info->length;
}

std::string Note::duration_string() const {
  const DurationInfo* info = find_code(duration_);
  return info == nullptr ? "??" : info->text;
}

std::string Note::to_string() const {
  return pitch_.to_string() + "." + duration_string();
}

std::ostream& operator<<(std::ostream& out, const Note& note) {
  return out << note.to_string();
}

}  // namespace ostinato
