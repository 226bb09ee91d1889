// The ROM file's bytes: loading and saving through file_io, and word access.
#include "ostinato/image.h"

#include <algorithm>
#include <cstring>

#include "absl/log/log.h"
#include "ostinato/file_io.h"

namespace ostinato {

// Both arrays start as zeros, which from_file_bytes relies on: whatever a short file does not
// supply stays 0x00.
Image::Image() {
  header_.fill(0);
  data_.fill(0);
}

// The header is filled first and the image data gets what follows. A file of exactly kSize bytes
// therefore has its first kHeaderSize bytes taken as the header, and the last kHeaderSize bytes of
// data_ stay zero.
Image Image::from_file_bytes(const std::string& file_bytes) {
  Image image;
  const size_t header = std::min(file_bytes.size(), kHeaderSize);
  std::memcpy(image.header_.data(), file_bytes.data(), header);
  // The subtraction cannot wrap, because header is at most the file's size. The min drops what
  // follows a full image, so loaded_size_ below counts only the bytes copied.
  const size_t size = std::min(file_bytes.size() - header, kSize);
  std::memcpy(image.data_.data(), file_bytes.data() + header, size);
  image.loaded_size_ = header + size;
  return image;
}

namespace {

constexpr uint64_t kFileSize = Image::kHeaderSize + Image::kSize;

}  // namespace

void warn_of_size(const std::string& name, uint64_t size) {
  if (size == kFileSize) return;
  // Tested before the general short case, which this size would also satisfy.
  if (size == Image::kSize) {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << kFileSize - size << " short of the " << kFileSize
                 << " bytes of a ROM file: its " << Image::kHeaderSize
                 << "-byte header seems missing";
  } else if (size < kFileSize) {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << kFileSize - size << " short of the " << kFileSize
                 << " bytes of a ROM file (a " << Image::kHeaderSize << "-byte header and a "
                 << Image::kSize << "-byte image): the missing bytes read as 0x00";
  } else if (size == kFileSize + 1) {
    // Read to one byte past the ROM file: a pipe or a device (/dev/zero) may go on.
    LOG(WARNING) << "ROM image " << name << " is longer than the " << kFileSize
                 << " bytes of a ROM file (a " << Image::kHeaderSize << "-byte header and a "
                 << Image::kSize << "-byte image): the bytes after them are ignored";
  } else {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << size - kFileSize << " more than the " << kFileSize
                 << " bytes of a ROM file (a " << Image::kHeaderSize << "-byte header and a "
                 << Image::kSize << "-byte image): the bytes after them are ignored";
  }
}

// Returns the empty string on success, else the reader's error. Since take runs only without an
// error, a failed load leaves the image as it was.
std::string Image::load(const std::string& filename) {
  std::string bytes;
  uint64_t size = 0;
  const std::string error = read_file(filename, kFileSize, &bytes, &size);
  if (error.empty()) take(bytes, size, filename);
  return error;
}

std::string Image::load(int fd, const std::string& name) {
  std::string bytes;
  uint64_t size = 0;
  const std::string error = read_descriptor(fd, kFileSize, &bytes, &size);
  if (error.empty()) take(bytes, size, name);
  return error;
}

// Replaces the whole object, not just its bytes, so a copy that keep_free_space made earlier does
// not carry over: call that again after a load.
void Image::take(const std::string& bytes, uint64_t file_size, const std::string& name) {
  warn_of_size(name, file_size);
  *this = from_file_bytes(bytes);
}

// The reverse of from_file_bytes, but of fixed size: a short file comes back padded with zeros, a
// long one without its extra bytes.
std::string Image::file_bytes() const {
  std::string bytes(kHeaderSize + kSize, '\0');
  std::memcpy(&bytes[0], header_.data(), kHeaderSize);
  std::memcpy(&bytes[kHeaderSize], data_.data(), kSize);
  return bytes;
}

// The address is widened to 64 bits before 1 is added, so that the second byte of a word at
// 0xffffffff is asked for at 0x100000000 and not at address 0. Bytes 0x34 0x12 give 0x1234.
LittleEndianWord Image::getw(Address a) const {
  const uint16_t low = byte_at(a.value());
  const uint16_t high = byte_at(uint64_t{a.value()} + 1);
  return LittleEndianWord(static_cast<uint16_t>(low | high << 8));
}

// As getw with the bytes swapped: 0x12 0x34 give 0x1234.
BigEndianWord Image::getwr(Address a) const {
  const uint16_t high = byte_at(a.value());
  const uint16_t low = byte_at(uint64_t{a.value()} + 1);
  return BigEndianWord(static_cast<uint16_t>(low | high << 8));
}

// The caller's destination must have room for count bytes.
void Image::read(Byte* destination, Address a, size_t count) const {
  for (size_t i = 0; i < count; ++i) destination[i] = Byte(byte_at(uint64_t{a.value()} + i));
}

void Image::putw(Address a, LittleEndianWord w) {
  store(a.value(), static_cast<uint8_t>(w.value()));
  store(uint64_t{a.value()} + 1, static_cast<uint8_t>(w.value() >> 8));
}

void Image::putwr(Address a, BigEndianWord w) {
  store(a.value(), static_cast<uint8_t>(w.value() >> 8));
  store(uint64_t{a.value()} + 1, static_cast<uint8_t>(w.value()));
}

void Image::write(Address a, const std::vector<Byte>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) store(uint64_t{a.value()} + i, bytes[i].value());
}

// Copies the data as it stands at this call, without the header; later writes to data_ do not
// alter the copy.
void Image::keep_free_space() { free_at_load_.assign(data_.begin(), data_.end()); }

// Writes header and data together; a failure is logged and returned as false.
bool Image::save(const std::string& filename) const {
  const std::string error = save_file(filename, file_bytes());
  if (!error.empty()) LOG(ERROR) << "Cannot write " << filename << ": " << error;
  return error.empty();
}

}  // namespace ostinato
