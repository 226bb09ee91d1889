// The timer periods of the notes that tests use, as the game's pitch table stores them.
#ifndef OSTINATO_TESTING_PITCHES_H_
#define OSTINATO_TESTING_PITCHES_H_

#include "ostinato/music/pitch.h"

namespace ostinato {
namespace test {

inline constexpr Pitch kRest;
inline constexpr Pitch kC2(1709);
inline constexpr Pitch kCs3(806);
inline constexpr Pitch kGs3(538);  // the noise hit "x"
inline constexpr Pitch kAs3(479);
inline constexpr Pitch kB3(452);
inline constexpr Pitch kC4(427);
inline constexpr Pitch kCs4(403);
inline constexpr Pitch kD4(380);
inline constexpr Pitch kE4(338);
inline constexpr Pitch kA4(253);
inline constexpr Pitch kC5(213);
// A period whose low byte is 0x00, which the game's pulse channels play as silence.
inline constexpr Pitch kLowByteZero(0x100);

}  // namespace test
}  // namespace ostinato

#endif  // OSTINATO_TESTING_PITCHES_H_
