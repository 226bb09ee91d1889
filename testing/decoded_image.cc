// Decodes that a test means to succeed.
#include "testing/decoded_image.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace ostinato {
namespace test {

DecodedImage decoded(const std::string& file_bytes, Engine engine) {
  Image image = Image::from_file_bytes(file_bytes);
  absl::StatusOr<LoadedMusic> music = LoadedMusic::decode(&image, engine);
  if (!music.ok()) {
    // The status message is a string_view that need not end in a null byte, so %s needs this copy.
    const std::string reason(music.status().message());
    std::fprintf(stderr, "test image refused: %s\n", reason.c_str());
    std::abort();
  }
  // Dereferencing is valid because a refusal aborted above.
  return DecodedImage{std::move(image), *std::move(music)};
}

// Calls no decode, so no refusal can abort here.
DecodedImage undecoded(Engine engine) { return DecodedImage{Image(), LoadedMusic(engine)}; }

}  // namespace test
}  // namespace ostinato
