// Images and their music decoded at the layout's interface (loaded_music.h), for tests of
// the modules below the Rom: the value of a decode, without the refusal's branch at every
// call.
//
// Example:
//   test::DecodedImage d = test::decoded(b.file_bytes());
//   d.music.songs[SongTitle::kTownTheme] = song;
//   check_commit(d.state());
#ifndef TESTING_DECODED_IMAGE_H_
#define TESTING_DECODED_IMAGE_H_

#include <string>

#include "ostinato/formats/engine.h"
#include "ostinato/image/image.h"
#include "ostinato/layout/layout.h"
#include "ostinato/layout/loaded_music.h"

namespace ostinato {
namespace test {

// An image and the music decoded from it. Copies are independent.
struct DecodedImage {
  Image image;
  LoadedMusic music;

  // What a commit of the music is planned from (LoadedMusic::state); valid while this
  // value lives, unchanged.
  MusicState state() const { return music.state(image); }
  // Commits the music into the image (LoadedMusic::commit).
  absl::Status commit() { return music.commit(&image); }
};

// The image of a ROM file's contents (Image::from_file_bytes) and its music decoded in
// engine; a refused image aborts the test program with the reason.
DecodedImage decoded(const std::string& file_bytes, Engine engine = Engine::main_engine());
// An all-zero image with nothing decoded, as a Rom whose file did not open holds.
DecodedImage undecoded(Engine engine = Engine::main_engine());

}  // namespace test
}  // namespace ostinato

#endif  // TESTING_DECODED_IMAGE_H_
