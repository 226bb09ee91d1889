// Plays a track of an NSF file through libgme (Game_Music_Emu, a 6502 and NES sound chip
// emulator), so that the image's own sound code makes the sound: 16-bit mono samples at
// kSampleRate. Long rests do not end the track (gme_ignore_silence), and nothing fades.
//
// Example:
//   NsfPlayback one = play_nsf(nsf_bytes, 0, 44100);   // one second of track 0
//   if (!one.error.empty()) ...                         // libgme's reason
#ifndef TOOLS_SOUNDCHECK_NSF_PLAYER_H_
#define TOOLS_SOUNDCHECK_NSF_PLAYER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "absl/functional/function_ref.h"
#include "tools/soundcheck/progress.h"

namespace ostinato {

// libgme's voices of the NES sound chip, by their bit in a mute mask. The game plays its
// channel 0 on Square 2 and channel 1 on Square 1.
enum NsfVoice : int {
  kSquare1 = 1 << 0,
  kSquare2 = 1 << 1,
  kTriangle = 1 << 2,
  kNoise = 1 << 3,
  kDmc = 1 << 4,
};

// What play_nsf gives.
struct NsfPlayback {
  std::vector<int16_t> samples;
  std::string error;    // libgme's reason when the file or the track does not play
  std::string warning;  // libgme's warning at the end, such as an illegal instruction
};

// The first sample_count samples of track (from 0) of the NSF in nsf, with the voices of
// muted (NsfVoice bits) silent. Reports to progress, when given.
NsfPlayback play_nsf(const std::string& nsf, int track, int64_t sample_count, int muted = 0,
                     Progress* progress = nullptr);

// The same samples given to take block by block as they are played, so that none are
// kept; take returns false to stop. libgme's reason when the file or the track does not
// play, else "" (its warning at the end in *warning, "" for none).
using TakeSamples = absl::FunctionRef<bool(const int16_t* samples, size_t count)>;
std::string play_nsf_blocks(const std::string& nsf, int track, int64_t sample_count, int muted,
                            Progress* progress, TakeSamples take, std::string* warning);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_NSF_PLAYER_H_
