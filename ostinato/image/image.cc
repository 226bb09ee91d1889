// The ROM file's bytes: loading and saving through file_io, and word access.
#include "ostinato/image/image.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "absl/log/log.h"
#include "ostinato/image/file_io.h"

namespace ostinato {

namespace {

// The buffers that images of one thread gave back, freed when the thread ends.
struct Spares {
  static constexpr size_t kMost = 4;
  uint8_t* buffers[kMost] = {};
  size_t count = 0;
  ~Spares();
};

// Whether this thread's Spares are gone (it is ending): a plain flag, still readable then.
thread_local bool spares_gone = false;
thread_local Spares spares;

Spares::~Spares() {
  for (size_t i = 0; i < count; ++i) std::free(buffers[i]);
  count = 0;
  spares_gone = true;
}

}  // namespace

Image::Buffer Image::any_file() {
  uint8_t* bytes = nullptr;
  if (!spares_gone && spares.count > 0) {
    bytes = spares.buffers[--spares.count];
  } else {
    bytes = static_cast<uint8_t*>(std::calloc(kHeaderSize + kSize, 1));
    if (bytes == nullptr) throw std::bad_alloc();
  }
  return Buffer(bytes, &give_back);
}

Image::Buffer Image::zero_file() {
  const bool spare = !spares_gone && spares.count > 0;
  Buffer buffer = any_file();
  if (spare) std::memset(buffer.get(), 0, kHeaderSize + kSize);
  return buffer;
}

const Image::Buffer& Image::shared_zero_file() {
  // Never freed: images may outlive every static of the program.
  static const Buffer* const zero = [] {
    void* bytes = std::calloc(kHeaderSize + kSize, 1);
    if (bytes == nullptr) throw std::bad_alloc();
    return new Buffer(static_cast<uint8_t*>(bytes), &give_back);
  }();
  return *zero;
}

void Image::give_back(uint8_t* bytes) {
  if (spares_gone || spares.count == Spares::kMost) {
    std::free(bytes);
    return;
  }
  spares.buffers[spares.count++] = bytes;
}

void Image::own_bytes() {
  Buffer own;
  if (file_ == shared_zero_file()) {
    own = zero_file();
  } else {
    own = any_file();
    std::memcpy(own.get(), file_.get(), kHeaderSize + kSize);
  }
  file_ = std::move(own);
  data_ = file_.get() + kHeaderSize;
}

Image::~Image() = default;

Image::Image() : file_(shared_zero_file()), data_(file_.get() + kHeaderSize) {
  header_.fill(0);
}

Image::Image(const Image& other) = default;

Image::Image(Image&& other) noexcept : Image(static_cast<const Image&>(other)) {}

Image& Image::operator=(const Image& other) = default;

Image& Image::operator=(Image&& other) noexcept {
  // The two swap their bytes: the other is left a valid image, of this one's old bytes.
  std::swap(header_, other.header_);
  file_.swap(other.file_);
  data_ = file_.get() + kHeaderSize;
  other.data_ = other.file_.get() + kHeaderSize;
  free_at_load_.swap(other.free_at_load_);
  std::swap(loaded_size_, other.loaded_size_);
  return *this;
}

Image Image::from_file_bytes(absl::string_view file_bytes) {
  Image image;
  const size_t size = std::min(file_bytes.size(), kHeaderSize + kSize);
  image.file_ = size == kHeaderSize + kSize ? any_file() : zero_file();
  image.data_ = image.file_.get() + kHeaderSize;
  std::memcpy(image.file_.get(), file_bytes.data(), size);
  std::memcpy(image.header_.data(), image.file_.get(), kHeaderSize);
  image.loaded_size_ = size;
  return image;
}

Image Image::view_of(absl::string_view file_bytes) {
  if (file_bytes.size() < kHeaderSize + kSize) return from_file_bytes(file_bytes);
  Image image;
  // A pointer that owns nothing: its use count is 0, so that every write copies first.
  uint8_t* const bytes = reinterpret_cast<uint8_t*>(const_cast<char*>(file_bytes.data()));
  image.file_ = Buffer(Buffer(), bytes);
  image.data_ = image.file_.get() + kHeaderSize;
  std::memcpy(image.header_.data(), image.file_.get(), kHeaderSize);
  return image;
}

namespace {

constexpr uint64_t kFileSize = Image::kHeaderSize + Image::kSize;

}  // namespace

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

std::string Image::load(const std::string& filename) {
  const int fd = open_for_reading(filename);
  if (fd < 0) return std::strerror(errno);
  const std::string error = read_from(fd, filename);
  ::close(fd);
  return error;
}

std::string Image::load(int fd, const std::string& name) { return read_from(fd, name); }

std::string Image::read_from(int fd, const std::string& name) {
  // The file goes straight into a buffer of this image's own: one read, no copy.
  free_at_load_.reset();
  if (file_.use_count() != 1) {  // shared, or the zero buffer
    file_ = any_file();
    data_ = file_.get() + kHeaderSize;
  }
  size_t got = 0;
  uint64_t size = 0;
  const std::string error =
      read_descriptor_into(fd, reinterpret_cast<char*>(file_.get()), kFileSize, &got, &size);
  if (!error.empty()) got = 0;
  std::memset(file_.get() + got, 0, kFileSize - got);
  std::memcpy(header_.data(), file_.get(), kHeaderSize);
  loaded_size_ = got;
  if (!error.empty()) {
    loaded_size_ = kFileSize;
    return error;
  }
  warn_of_size(name, size);
  return "";
}

Image Image::as_saved() const {
  Image saved(*this);
  saved.free_at_load_.reset();
  saved.loaded_size_ = kFileSize;
  return saved;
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
  // The bytes inside the image in one copy (Byte is one byte), 0xff for the rest.
  static_assert(sizeof(Byte) == 1 && std::is_trivially_copyable<Byte>::value,
                "Byte is one plain byte");
  const uint64_t begin = a.value();
  const size_t inside =
      begin < kSize ? static_cast<size_t>(std::min<uint64_t>(count, kSize - begin)) : 0;
  if (inside > 0) std::memcpy(destination, data_ + begin, inside);
  for (size_t i = inside; i < count; ++i) destination[i] = Byte(0xff);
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
  // The bytes inside the image in one copy; the rest are dropped.
  const uint64_t begin = a.value();
  if (begin >= kSize || bytes.empty()) return;
  const size_t inside = static_cast<size_t>(std::min<uint64_t>(bytes.size(), kSize - begin));
  if (file_.use_count() != 1) own_bytes();
  std::memcpy(data_ + begin, bytes.data(), inside);
}

size_t leading_run(absl::Span<const uint8_t> bytes, uint8_t value) {
  uint64_t pattern = 0;
  std::memset(&pattern, value, sizeof pattern);
  size_t n = 0;
  for (uint64_t word = 0; n + sizeof word <= bytes.size(); n += sizeof word) {
    std::memcpy(&word, bytes.data() + n, sizeof word);
    if (word != pattern) break;
  }
  while (n < bytes.size() && bytes.data()[n] == value) ++n;
  return n;
}

void Image::keep_free_space() {
  // Shared: the first write after this gives the image bytes of its own.
  free_at_load_ = file_;
}

ByteSet Image::free_space_in(const Region& region) const {
  ByteSet free;
  if (free_at_load_ == nullptr || region.empty()) return free;
  const uint64_t end = std::min<uint64_t>(region.end.value(), kSize);
  const uint8_t* bytes = free_at_load_.get() + kHeaderSize;
  uint64_t a = region.begin.value();
  while (a < end) {
    // The next 0xff byte, then the end of its run.
    const void* found = std::memchr(bytes + a, 0xff, static_cast<size_t>(end - a));
    if (found == nullptr) break;
    const uint64_t begin = static_cast<uint64_t>(static_cast<const uint8_t*>(found) - bytes);
    a = begin + leading_run(absl::Span<const uint8_t>(bytes + begin, end - begin), 0xff);
    free.add(Address(static_cast<uint32_t>(begin)), a - begin);
  }
  return free;
}

bool Image::save(const std::string& filename) const {
  const std::string error = save_file(filename, file_view());
  if (!error.empty()) LOG(ERROR) << "Cannot write " << filename << ": " << error;
  return error.empty();
}

}  // namespace ostinato
