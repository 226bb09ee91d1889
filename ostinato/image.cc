// The ROM file's bytes: loading, word access and saving through a temporary file.
#include "ostinato/image.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "absl/log/log.h"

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
  struct stat st;
  if (::stat(filename.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  errno = 0;
  std::ifstream in(filename, std::ios::binary);
  if (!in.is_open()) return errno != 0 ? std::strerror(errno) : "cannot be opened";
  // A short file leaves the rest zero; bytes past the image are never read.
  in.read(reinterpret_cast<char*>(header_.data()), kHeaderSize);
  if (in) in.read(reinterpret_cast<char*>(data_.data()), kSize);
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

namespace {

// Writes all of data to fd; false with errno set when that fails.
bool write_all(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool Image::save(const std::string& filename) const {
  // Write a temporary file in the target's folder, then rename it over the target, so
  // that a failed or interrupted save never leaves a truncated image behind. A target
  // that is a symbolic link is written through: the file it names is replaced.
  std::string target = filename;
  mode_t mode = 0;
  struct stat st;
  if (::stat(filename.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      LOG(ERROR) << "Cannot write " << filename << ": " << std::strerror(EISDIR);
      return false;
    }
    mode = st.st_mode & 07777;
    if (char* resolved = ::realpath(filename.c_str(), nullptr)) {
      target = resolved;
      std::free(resolved);
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(&temp[0]);
  if (fd < 0) {
    LOG(ERROR) << "Cannot write " << filename << ": " << std::strerror(errno);
    return false;
  }
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, header_.data(), header_.size()) &&
            write_all(fd, data_.data(), data_.size()) && ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    LOG(ERROR) << "Cannot write " << filename << ": " << std::strerror(error);
  }
  return ok;
}

}  // namespace ostinato
