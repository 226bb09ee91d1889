// The Rom: loading an image and forwarding to the music decoded from it.
#include "ostinato/rom.h"

#include <utility>

namespace ostinato {

Rom::Rom(Options options) : options_(options), music_(options.engine) {}

absl::StatusOr<Rom> Rom::load(const std::string& filename) {
  return load(filename, Options());
}

absl::StatusOr<Rom> Rom::load(const std::string& filename, Options options) {
  Rom rom(options);
  // An empty load_error_ means the image was read, and loaded() tests just that. A failed read
  // skips decode and still returns an OK status holding an empty Rom, so callers check both ok()
  // and loaded().
  rom.load_error_ = rom.image_.load(filename);
  if (rom.loaded()) {
    const absl::Status decoded = rom.decode();
    if (!decoded.ok()) return decoded;
  }
  return rom;
}

absl::StatusOr<Rom> Rom::from_descriptor(int fd, const std::string& name, Options options) {
  Rom rom(options);
  rom.load_error_ = rom.image_.load(fd, name);
  if (rom.loaded()) {
    const absl::Status decoded = rom.decode();
    if (!decoded.ok()) return decoded;
  }
  return rom;
}

absl::StatusOr<Rom> Rom::from_file_bytes(absl::string_view file_bytes) {
  return from_file_bytes(file_bytes, Options());
}

absl::StatusOr<Rom> Rom::from_file_bytes(absl::string_view file_bytes, Options options) {
  return from_image(Image::from_file_bytes(file_bytes), options);
}

absl::StatusOr<Rom> Rom::from_image(Image image, Options options) {
  Rom rom(options);
  // The image must be in place before decode, which reads image_. load_error_ is never set on this
  // path, so loaded() is true.
  rom.image_ = std::move(image);
  const absl::Status decoded = rom.decode();
  if (!decoded.ok()) return decoded;
  return rom;
}

Rom::~Rom() = default;

absl::Status Rom::decode() {
  absl::StatusOr<LoadedMusic> music = LoadedMusic::decode(&image_, options_.engine);
  if (!music.ok()) return music.status();
  // music_ is replaced only once decoding has succeeded; an error leaves it as it was.
  music_ = *std::move(music);
  return absl::OkStatus();
}

absl::Status Rom::save(const std::string& filename) {
  // The commit comes first because image_.save writes what image_ holds. If the file then cannot
  // be written, image_ keeps the newly encoded music.
  const absl::Status committed = commit();
  if (!committed.ok()) return committed;
  if (!image_.save(filename)) return absl::DataLossError("Cannot write " + filename);
  return absl::OkStatus();
}

Address Rom::song_table(Address loader_address) const {
  const int i = song_table_index(loader_address);
  // A negative index means that the address is no loader, so it must be caught before indexing.
  // The overworld loader, for example, gives index 1.
  return i < 0 ? Address(0) : music_.tables[i];
}

Footprint Rom::footprint(Address loader_address) const {
  const int i = song_table_index(loader_address);
  return i < 0 ? Footprint() : music_.footprints[i];
}

}  // namespace ostinato
