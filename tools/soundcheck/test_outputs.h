// What the end-to-end tests read back from soundcheck's output files.
//
// Example:
//   Wave wave = read_wave("out/town.wav", 5513);   // {17611 samples, 242 sign changes}
//   notes_of(read_file("out/town.mid"), 1)         // {"0 144 69", "96 128 69"}
#ifndef TOOLS_SOUNDCHECK_TEST_OUTPUTS_H_
#define TOOLS_SOUNDCHECK_TEST_OUTPUTS_H_

#include <cstddef>
#include <string>
#include <vector>

namespace ostinato {
namespace test {

// A 16-bit WAV's sample count (-1 when it does not open), and the sign changes of its
// samples from sample first on.
struct Wave {
  long samples = -1;
  int crossings = 0;
};
Wave read_wave(const std::string& path, size_t first = 0);

// "tick status note" of every note on and off of a MIDI file's track; one line
// "unreadable: <reason>" when the file is not well formed.
std::vector<std::string> notes_of(const std::string& bytes, size_t track);

}  // namespace test
}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_TEST_OUTPUTS_H_
