// The inputs of the micro-benchmarks, made once per run from the built-in sample image.
#ifndef BENCH_SAMPLE_DATA_H_
#define BENCH_SAMPLE_DATA_H_

#include <string>

#include "ostinato/rom.h"

namespace ostinato {
namespace bench {

// The sample image's file contents: the 16-byte header and the image.
const std::string& sample_file_bytes();
// The path of a file holding sample_file_bytes(), in /dev/shm when there is one (so the
// file system adds no noise), removed when the program ends.
const std::string& sample_path();
// The sample image, decoded.
const Rom& sample_rom();
// The 25 songs of the sample image as music text, as scorelist prints them.
const std::string& sample_music_text();
// Every channel of every pattern of the sample's songs in note text, joined by spaces
// into one line.
const std::string& sample_note_line();

}  // namespace bench
}  // namespace ostinato

#endif  // BENCH_SAMPLE_DATA_H_
