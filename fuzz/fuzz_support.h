// What the fuzz targets share: quiet logging, a FATAL that the harness did not expect
// turned into a crash that libFuzzer records, a refused save tried again with emptied
// song tables, and saving and reading back in memory.
//
// A FATAL message ends the program with _exit(1), which libFuzzer cannot tell from a
// normal end and does not record. The targets therefore skip, before running the code,
// every input whose FATAL is the reaction by design (see each target), and
// install_fatal_trap() makes any other FATAL abort(): libFuzzer then reports a deadly
// signal and saves the input, like any other crash.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/status/status.h"
#include "absl/status/statusor.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace fuzz {

// Drops every log message below FATAL and makes a FATAL message abort the process after
// printing it. Call once, from LLVMFuzzerInitialize or the first input.
void install_fatal_trap();

// For a rom whose commit was refused with refusal: empties the songs of its song tables
// one table at a time, committing after each, until a commit is accepted; false, with rom
// as it was, when even all of them empty are refused, which a check of rom with every
// table empty (check_commit, which writes nothing) tells first. Each step empties the
// table that the last refusal names, or else the first one in table order not emptied
// yet. A fuzzed song table seldom fits again where it was read (its songs re-encode
// longer than its footprint), so that without this few inputs would reach the save. Each
// try is the commit itself, whose refusal leaves rom as it was; only when every step is
// refused up to the last, which empties every table, does that state's check run twice.
bool commit_emptying(Rom& rom, const absl::Status& refusal);

// The Rom that loading the file written by saving the committed rom gives, read in rom's
// engine from its bytes in memory (Image::as_saved, which shares them) as the tools read
// a saved file; aborts when it cannot be decoded.
Rom reloaded(const Rom& rom);

// The Rom of a load that must give a loaded image; else aborts with "cannot decode <what>"
// and the reason.
Rom decoded(absl::StatusOr<Rom> rom, const std::string& what);

// How far an input got, for tally: begun; saved with all of its songs; saved after
// commit_emptying emptied some.
enum Stage { kStarted, kSavedWhole, kSavedEmptied };
// Counts an input at stage. With the environment variable OSTINATO_FUZZ_TALLY set, the
// counts are printed to standard error at exit ("fuzz: of 701 inputs 350 reached the save
// with all their songs and 300 with some emptied"), e.g. for a replay of a corpus with
// -runs=0; otherwise this costs a test.
void tally(Stage stage);

// Aborts with message when condition is false; for the targets' own checks. The message
// is a constant, so that a check that holds costs no string.
void check(bool condition, const char* message);
// Aborts with message: for a check whose message is made only once it has failed.
[[noreturn]] void fail(const std::string& message);

}  // namespace fuzz
}  // namespace ostinato

#endif  // FUZZ_FUZZ_SUPPORT_H_
