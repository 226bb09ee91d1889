// A ROM file in memory: its 16-byte header, kept as read, and the 0x40000-byte image that
// every Address indexes (file offset - 16). Reading and writing go through here, and so do
// loading and saving the file.
//
// Example:
//   Image image;
//   const std::string error = image.load("zelda2.nes");   // "" when it loaded
//   image.putc(Address(0x1a000), Byte(0x08));
//   image.save("out.nes");
#ifndef OSTINATO_IMAGE_IMAGE_H_
#define OSTINATO_IMAGE_IMAGE_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "absl/strings/string_view.h"
#include "absl/types/span.h"
#include "ostinato/image/byte_set.h"
#include "ostinato/image/region.h"
#include "ostinato/image/util.h"

namespace ostinato {

// How many of bytes, from the first on, hold value: eight bytes at a time through a long
// run, such as the 0xff fill of free space.
size_t leading_run(absl::Span<const uint8_t> bytes, uint8_t value);

class Image {
 public:
  // Sizes of the ROM file's two parts.
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kSize = 0x40000;

  // An all-zero header and image.
  Image();
  // A copy shares the other's bytes until either is written to: the first write to a
  // shared image gives it bytes of its own (one copy), so copies cost nothing until then.
  // Images that share bytes may live in different threads (one image may not). A
  // moved-from image stays valid: constructed from, it keeps its bytes; assigned from, it
  // takes the other's.
  Image(const Image& other);
  Image(Image&& other) noexcept;
  Image& operator=(const Image& other);
  Image& operator=(Image&& other) noexcept;
  ~Image();
  // The header and image of a ROM file's contents; a short input leaves the rest zero, and
  // bytes past the image are ignored.
  static Image from_file_bytes(absl::string_view file_bytes);
  // The same without a copy when file_bytes holds a whole ROM file (kHeaderSize + kSize
  // bytes or more): the image reads those bytes, which must then outlive it unchanged,
  // and its first write gives it bytes of its own (one copy), as to a shared image. For a
  // reader of many files in memory, such as a fuzz target.
  static Image view_of(absl::string_view file_bytes);

  // Reads filename into header and image, as from_file_bytes. Returns why the file could
  // not be opened or read (the system's reason), or "" when it was; such a file leaves the
  // image all zero and logs nothing. A file that is not kHeaderSize + kSize bytes long gets
  // a WARNING, with its size and what was expected (a short file leaves the rest of the
  // image zero; bytes past the image are ignored).
  std::string load(const std::string& filename);
  // The same from the open descriptor fd, read to its end; name stands for the file in
  // messages.
  std::string load(int fd, const std::string& name);
  // The ROM file's contents: the header, then the image.
  std::string file_bytes() const { return std::string(file_view()); }
  // The same without a copy: valid until this image is written to, loaded or destroyed.
  absl::string_view file_view() const {
    return absl::string_view(reinterpret_cast<const char*>(file_.get()), kHeaderSize + kSize);
  }
  // This image as a load of the file that save writes would read it: the same bytes
  // (shared, see the copy constructor), counted whole, with no free space kept.
  Image as_saved() const;
  // Writes header and image to filename as save_file does (file_io.h): through a
  // temporary file beside it that replaces it only when complete; a device, FIFO or socket
  // is written into as it is instead, never replaced. Logs an ERROR naming the file and
  // the reason and returns false when the file cannot be written.
  bool save(const std::string& filename) const;
  // The number of file bytes that the image was made from, header included: kHeaderSize +
  // kSize, or fewer for a short file (whose missing bytes read as 0). An image made in
  // memory counts as whole.
  size_t loaded_size() const { return loaded_size_; }

  // Byte access. A read outside the image gives 0xff per byte; a write outside it is
  // dropped per byte. Nothing here reports anything.
  Byte getc(Address a) const { return Byte(byte_at(a.value())); }
  LittleEndianWord getw(Address a) const;
  BigEndianWord getwr(Address a) const;
  void read(Byte* destination, Address a, size_t count) const;
  // The count bytes from a on as the image holds them, without a copy, cut at the image's
  // end (none from outside it): valid until the image is written to, loaded or destroyed.
  absl::Span<const uint8_t> bytes(Address a, size_t count) const {
    const uint64_t begin = a.value();
    if (begin >= kSize) return {};
    return absl::Span<const uint8_t>(data_ + begin, std::min<uint64_t>(count, kSize - begin));
  }
  void putc(Address a, Byte b) { store(a.value(), b.value()); }
  void putw(Address a, LittleEndianWord w);
  void putwr(Address a, BigEndianWord w);
  void write(Address a, const std::vector<Byte>& bytes);

  // The header bytes as read.
  const std::array<uint8_t, kHeaderSize>& header() const { return header_; }

  // Remembers which bytes hold 0xff now, the game's free space, for was_free.
  void keep_free_space();
  // Whether the byte at a held 0xff when keep_free_space was called; false outside the
  // image and when it never was.
  bool was_free(Address a) const {
    return free_at_load_ != nullptr && a.value() < kSize &&
           free_at_load_.get()[kHeaderSize + a.value()] == 0xff;
  }
  // The bytes of region that were_free, as runs: for questions about free room that are
  // answered run by run (ByteSet) instead of byte by byte.
  ByteSet free_space_in(const Region& region) const;

 private:
  // A buffer of kHeaderSize + kSize bytes, shared by the images that hold the same bytes;
  // the last one to let go gives it back (give_back).
  using Buffer = std::shared_ptr<uint8_t>;
  // A buffer of this image's own: one that an image of this thread gave back, else a new
  // one from calloc (the system hands a buffer of this size out as fresh zero pages, which
  // costs no clearing). Reusing spares spares a program that makes image after image, as
  // a fuzz target does, mapping and faulting in fresh pages each time. zero_file's bytes
  // are all zero, any_file's whatever they were.
  static Buffer zero_file();
  static Buffer any_file();
  // The one all-zero buffer that new images share until their first write or load.
  static const Buffer& shared_zero_file();
  // Keeps bytes for zero_file, up to a few; frees the rest.
  static void give_back(uint8_t* bytes);
  // Makes file_ this image's alone before a write: a copy of the shared bytes.
  void own_bytes();

  // Reads the descriptor into the file's bytes (the rest zero), warns of a file that is
  // not a ROM file's size, and keeps the header; what read_descriptor_into returns.
  std::string read_from(int fd, const std::string& name);
  // The image byte at index, 0xff outside the image; storing outside it does nothing. The
  // index is 64-bit so that the byte after Address 0xffffffff lies outside too.
  uint8_t byte_at(uint64_t index) const { return index < kSize ? data_[index] : 0xff; }
  void store(uint64_t index, uint8_t value) {
    if (index >= kSize) return;
    if (file_.use_count() != 1) own_bytes();
    data_[index] = value;
  }

  std::array<uint8_t, kHeaderSize> header_;  // as the file's first bytes
  Buffer file_;       // the header, then the image: the file as saved
  uint8_t* data_;     // file_ + kHeaderSize
  Buffer free_at_load_;  // the file when keep_free_space was called (shared); null before
  size_t loaded_size_ = kHeaderSize + kSize;
};

// Says with a WARNING, before anything is decoded, that the ROM image name, of size
// bytes, is not a ROM file's size, and what that means for the image read from it (as
// Image::load does); nothing for a file of the right size.
void warn_of_size(const std::string& name, uint64_t size);

}  // namespace ostinato

#endif  // OSTINATO_IMAGE_IMAGE_H_
