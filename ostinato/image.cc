// The ROM file's bytes: loading, word access and saving through a temporary file.
#include "ostinato/image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/file_io.h"

namespace ostinato {

Image::Image() {
  header_.fill(0);
  data_.fill(0);
}

Image Image::from_file_bytes(const std::string& file_bytes) {
  Image image;
  const size_t header = std::min(file_bytes.size(), kHeaderSize);
  std::memcpy(image.header_.data(), file_bytes.data(), header);
  const size_t size = std::min(file_bytes.size() - header, kSize);
  std::memcpy(image.data_.data(), file_bytes.data() + header, size);
  return image;
}

std::string Image::load(const std::string& filename) {
  const int fd = open_for_reading(filename);
  if (fd < 0) return std::strerror(errno);
  const std::string error = load(fd, filename);
  ::close(fd);
  return error;
}

namespace {

constexpr uint64_t kFileSize = Image::kHeaderSize + Image::kSize;

// Reads up to size bytes from fd into destination, to the end of the input; the number
// read, or -1 with errno set on a read error.
int64_t read_up_to(int fd, uint8_t* destination, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, destination + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// The bytes left in fd: its size past the current offset for a regular file, otherwise
// what reading to the end gives; -1 with errno set on a read error.
int64_t remaining_bytes(int fd) {
  struct stat st;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0) return st.st_size - at;
  std::vector<uint8_t> scratch(1 << 16);
  int64_t total = 0;
  for (;;) {
    const int64_t n = read_up_to(fd, scratch.data(), scratch.size());
    if (n < 0) return -1;
    if (n == 0) return total;
    total += n;
  }
}

// Says, before anything is decoded, that a file of size bytes is not a ROM file's size,
// and what that means for the image read from it.
void warn_of_size(const std::string& name, uint64_t size) {
  if (size == kFileSize) return;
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
  } else {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << size - kFileSize << " more than the " << kFileSize
                 << " bytes of a ROM file (a " << Image::kHeaderSize << "-byte header and a "
                 << Image::kSize << "-byte image): the bytes after them are ignored";
  }
}

}  // namespace

std::string Image::load(int fd, const std::string& name) {
  std::vector<uint8_t> bytes(kFileSize);
  const int64_t read = read_up_to(fd, bytes.data(), kFileSize);
  const int64_t rest = read == static_cast<int64_t>(kFileSize) ? remaining_bytes(fd) : 0;
  if (read < 0 || rest < 0) return std::strerror(errno);
  warn_of_size(name, static_cast<uint64_t>(read + rest));
  // A short file leaves the rest zero.
  const size_t header = std::min<size_t>(static_cast<size_t>(read), kHeaderSize);
  std::memcpy(header_.data(), bytes.data(), header);
  std::memcpy(data_.data(), bytes.data() + header, static_cast<size_t>(read) - header);
  return "";
}

std::string Image::file_bytes() const {
  std::string bytes(kHeaderSize + kSize, '\0');
  std::memcpy(&bytes[0], header_.data(), kHeaderSize);
  std::memcpy(&bytes[kHeaderSize], data_.data(), kSize);
  return bytes;
}

LittleEndianWord Image::getw(Address a) const {
  const uint16_t low = byte_at(a.value());
  const uint16_t high = byte_at(uint64_t{a.value()} + 1);
  return LittleEndianWord(static_cast<uint16_t>(low | high << 8));
}

BigEndianWord Image::getwr(Address a) const {
  const uint16_t high = byte_at(a.value());
  const uint16_t low = byte_at(uint64_t{a.value()} + 1);
  return BigEndianWord(static_cast<uint16_t>(low | high << 8));
}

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

void Image::keep_free_space() { free_at_load_.assign(data_.begin(), data_.end()); }

bool Image::save(const std::string& filename) const {
  // file_io writes a device, FIFO or socket in place and anything else through a
  // temporary file renamed into place, so a failed or interrupted save never leaves a
  // truncated image behind.
  const std::string error = save_file(filename, file_bytes());
  if (error.empty()) return true;
  LOG(ERROR) << "Cannot write " << filename << ": " << error;
  return false;
}

}  // namespace ostinato
