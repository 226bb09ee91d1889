// Title-engine notes as short text for test expectations: "name.frames", with "!" for a
// note that has a length command of its own ("C4.32! E4.32 n0.16!").
#ifndef TESTING_TITLE_NOTES_H_
#define TESTING_TITLE_NOTES_H_

#include <string>
#include <vector>

#include "ostinato/music/note.h"

namespace ostinato {
namespace test {

inline std::string frames_text(const std::vector<Note>& notes) {
  std::string text;
  for (const Note& note : notes) {
    if (!text.empty()) text += ' ';
    text += note.name() + "." + std::to_string(note.title_frames());
    if (note.explicit_length()) text += '!';
  }
  return text;
}

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_TITLE_NOTES_H_
