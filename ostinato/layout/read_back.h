// The check of a save before it is written: the new image, decoded as the next load of
// the saved file will decode it, must give back what was committed.
//
// Example:
//   if (!music.commit(&image).ok()) ...                // refused: nothing written
//   const std::string problem = read_back_problem(image, music);
//   if (!problem.empty()) LOG(ERROR) << "Internal error: " << problem;  // save nothing
#ifndef OSTINATO_LAYOUT_READ_BACK_H_
#define OSTINATO_LAYOUT_READ_BACK_H_

#include <string>

#include "ostinato/image/image.h"
#include "ostinato/layout/loaded_music.h"

namespace ostinato {

// Decodes the file that saving image would write (Image::as_saved, after a commit of
// music) in music's engine, as a load of the saved file would, and compares: every song
// (its sequence, and each pattern's tempo, voicing and notes by pitch, length and noise
// sound), the pitch table's entries, the credits. Returns "" when all read back as music
// holds them, else the first difference, such as "song Town2 pattern 1 channel 0 note 3
// is C4.4 in the saved image where the music text has D4.4". What the decoding logs
// below ERROR is not shown.
std::string read_back_problem(const Image& image, const LoadedMusic& music);

}  // namespace ostinato

#endif  // OSTINATO_LAYOUT_READ_BACK_H_
