// What the fuzz targets share: quiet logging, a FATAL that the harness did not expect
// turned into a crash that libFuzzer records, and scratch files of this process.
//
// A FATAL message ends the program with _exit(1), which libFuzzer cannot tell from a
// normal end and does not record. The targets therefore skip, before running the code,
// every input whose FATAL is the specified reaction (see each target), and
// install_fatal_trap() makes any other FATAL abort(): libFuzzer then reports a deadly
// signal and saves the input, like any other crash.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "ostinato/rom.h"

namespace ostinato {
namespace fuzz {

// Drops every log message below FATAL and makes a FATAL message abort the process after
// printing it. Call once, from LLVMFuzzerInitialize or the first input.
void install_fatal_trap();

// A path for a scratch file of this process, distinct per name and per process (so that
// parallel fuzzing jobs do not share files): $TMPDIR or /tmp, "ostinato-fuzz-<pid>-<name>".
std::string scratch_path(const std::string& name);

// Writes size bytes at data to path, replacing it; aborts when that fails.
void write_file(const std::string& path, const uint8_t* data, size_t size);

// Whether saving rom would stop with a FATAL message: more than 30 distinct pitches in
// all songs, or a layout that the save's check refuses (see ostinato/rom_layout.h).
bool save_would_be_fatal(const Rom& rom);

// Aborts with message when condition is false; for the targets' own checks.
void check(bool condition, const std::string& message);

}  // namespace fuzz
}  // namespace ostinato

#endif  // FUZZ_FUZZ_SUPPORT_H_
