// Roms for tests whose images are meant to load: the value of a load, without the
// refusal's branch at every call.
//
// Example:
//   const Rom rom = test::loaded(Rom::from_file_bytes(b.file_bytes()));
//   Rom game = test::load_file(path, Rom::Options{Engine::game_main_engine()});
#ifndef TESTING_LOADED_ROM_H_
#define TESTING_LOADED_ROM_H_

#include <string>

#include "absl/status/statusor.h"
#include "ostinato/rom.h"

namespace ostinato {
namespace test {

// The Rom that rom holds; a refused image aborts the test program with the reason.
Rom loaded(absl::StatusOr<Rom> rom);
// Rom::load(path, options), which must not refuse the image.
Rom load_file(const std::string& path, Rom::Options options = Rom::Options());
// Rom::from_file_bytes(file_bytes, options), which must not refuse the image.
Rom from_bytes(const std::string& file_bytes, Rom::Options options = Rom::Options());

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_LOADED_ROM_H_
