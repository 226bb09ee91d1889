// Tests of Image as a value: its buffer, copies and moves, reads past its end, and loading
// straight into it.
#include "ostinato/image/image.h"

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "testing/rom_builder.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

// Whether every byte of the header and the image is 0.
bool all_zero(const Image& image) {
  return image.file_bytes() == std::string(Image::kHeaderSize + Image::kSize, '\0');
}

TEST(ImageTest, NewImagesAreZeroEvenOnAReusedBuffer) {
  for (int round = 0; round < 6; ++round) {  // more rounds than buffers are kept
    Image image;
    ASSERT_TRUE(all_zero(image)) << round;
    image.putc(Address(0), Byte(0xab));
    image.putc(Address(Image::kSize - 1), Byte(0xcd));
    image.keep_free_space();
  }
  const Image image;
  EXPECT_TRUE(all_zero(image));
  EXPECT_FALSE(image.was_free(Address(0)));
}

TEST(ImageTest, CopiesAreIndependentAndMovesTakeTheBytes) {
  Image a;
  a.putc(Address(0x100), Byte(0xff));
  a.keep_free_space();
  a.putc(Address(0x100), Byte(0x12));
  Image b = a;
  b.putc(Address(0x100), Byte(0x34));
  EXPECT_EQ(a.getc(Address(0x100)), Byte(0x12));
  EXPECT_EQ(b.getc(Address(0x100)), Byte(0x34));
  EXPECT_TRUE(b.was_free(Address(0x100)));  // the free space is copied too
  EXPECT_FALSE(b.was_free(Address(0x101)));

  Image c;
  c = std::move(b);
  EXPECT_EQ(c.getc(Address(0x100)), Byte(0x34));
  EXPECT_TRUE(c.was_free(Address(0x100)));
  b = a;  // a moved-from image takes new bytes
  EXPECT_EQ(b.getc(Address(0x100)), Byte(0x12));
  Image d(std::move(c));
  EXPECT_EQ(d.getc(Address(0x100)), Byte(0x34));
}

// The runs of free_space_in against was_free byte by byte.
TEST(ImageTest, FreeSpaceAsRuns) {
  Image image;
  EXPECT_TRUE(image.free_space_in(Region{Address(0), Address(0x100)}).empty());  // never kept
  image.write(Address(0x10), {Byte(0xff), Byte(0xff), Byte(0x00), Byte(0xff)});
  image.write(Address(0x20), std::vector<Byte>(0x30, Byte(0xff)));
  image.write(Address(Image::kSize - 2), {Byte(0xff), Byte(0xff)});
  image.keep_free_space();
  image.putc(Address(0x11), Byte(0x00));  // later writes change nothing
  struct Case {
    uint32_t begin, end;
    const char* runs;
  };
  const Case kCases[] = {
      {0x00, 0x100, "0x000010-0x000011, 0x000013-0x000013, 0x000020-0x00004f"},
      {0x11, 0x30, "0x000011-0x000011, 0x000013-0x000013, 0x000020-0x00002f"},
      {0x14, 0x20, ""},
      {0x30, 0x30, ""},
      {Image::kSize - 4, Image::kSize + 8, "0x03fffe-0x03ffff"},
  };
  for (const Case& c : kCases) {
    const Region region{Address(c.begin), Address(c.end)};
    const ByteSet free = image.free_space_in(region);
    EXPECT_EQ(free.to_string(), c.runs) << c.begin;
    for (uint32_t a = c.begin; a < c.end; ++a) {
      ASSERT_EQ(free.contains(Address(a)), image.was_free(Address(a))) << a;
    }
  }
}

TEST(ImageTest, ReadsGiveFfPastTheEnd) {
  Image image;
  image.write(Address(Image::kSize - 2), {Byte(1), Byte(2)});
  struct Case {
    uint32_t at;
    size_t count;
    std::vector<int> bytes;
  };
  const Case kCases[] = {
      {Image::kSize - 2, 2, {1, 2}},
      {Image::kSize - 2, 4, {1, 2, 0xff, 0xff}},
      {Image::kSize, 2, {0xff, 0xff}},
      {0xffffffff, 2, {0xff, 0xff}},
      {0, 0, {}},
  };
  for (const Case& c : kCases) {
    std::vector<Byte> got(c.count, Byte(0x55));
    image.read(got.data(), Address(c.at), c.count);
    std::vector<int> values;
    for (Byte b : got) values.push_back(b.value());
    EXPECT_EQ(values, c.bytes) << c.at;
  }
}

// bytes() views the image in place, cut at its end; leading_run counts a run as a byte
// loop would, across and within its eight-byte steps.
TEST(ImageTest, ViewsOfBytesAndTheirLeadingRuns) {
  Image image;
  image.write(Address(Image::kSize - 2), {Byte(1), Byte(2)});
  EXPECT_EQ(image.bytes(Address(Image::kSize - 2), 5).size(), 2u);
  EXPECT_EQ(image.bytes(Address(Image::kSize - 2), 5)[1], 2);
  EXPECT_TRUE(image.bytes(Address(Image::kSize), 5).empty());
  EXPECT_TRUE(image.bytes(Address(0xffffffff), 5).empty());

  uint32_t seed = 7;
  for (int trial = 0; trial < 500; ++trial) {
    std::vector<uint8_t> bytes(trial % 40);
    for (uint8_t& b : bytes) {
      seed = seed * 1103515245 + 12345;
      b = (seed >> 16) % 8 == 0 ? 0x00 : 0xff;  // long runs of 0xff, a few breaks
    }
    for (const uint8_t value : {uint8_t{0xff}, uint8_t{0x00}}) {
      size_t expected = 0;
      while (expected < bytes.size() && bytes[expected] == value) ++expected;
      EXPECT_EQ(leading_run(bytes, value), expected) << "trial " << trial;
    }
  }
}

TEST(ImageTest, LoadsStraightIntoItsBuffer) {
  test::TempDir dir;
  const std::string path = dir.path() + "/short.nes";
  std::string file(Image::kHeaderSize + 4, '\x07');
  std::ofstream(path, std::ios::binary) << file;
  Image image;
  image.putc(Address(0x10), Byte(0x99));  // overwritten by the load's zero bytes
  EXPECT_EQ(image.load(path), "");
  EXPECT_EQ(image.loaded_size(), Image::kHeaderSize + 4);
  EXPECT_EQ(image.header()[0], 0x07);
  EXPECT_EQ(image.getc(Address(3)), Byte(0x07));
  EXPECT_EQ(image.getc(Address(4)), Byte(0));
  EXPECT_EQ(image.getc(Address(0x10)), Byte(0));
  EXPECT_EQ(image.file_bytes().substr(0, file.size()), file);

  Image missing;
  EXPECT_NE(missing.load(dir.path() + "/none.nes"), "");
  EXPECT_TRUE(all_zero(missing));
}

// Copies share their bytes until one is written to: each way of writing gives the image
// written bytes of its own and leaves the others as they were.
TEST(ImageTest, SharedBytesPartAtTheFirstWrite) {
  test::TempDir dir;
  const std::string path = dir.path() + "/ones.nes";
  std::ofstream(path, std::ios::binary)
      << std::string(Image::kHeaderSize + Image::kSize, '\x01');
  struct Case {
    const char* what;
    std::function<void(Image&)> write;
    uint32_t changed;  // an address that the write changes; kSize for none
    uint8_t now;       // its byte after the write
  };
  const Case kCases[] = {
      {"putc", [](Image& i) { i.putc(Address(0x300), Byte(0x42)); }, 0x300, 0x42},
      {"putw", [](Image& i) { i.putw(Address(0x300), LittleEndianWord(0x4243)); }, 0x301, 0x42},
      {"putwr", [](Image& i) { i.putwr(Address(0x300), BigEndianWord(0x4243)); }, 0x300, 0x42},
      {"write", [](Image& i) { i.write(Address(0x2ff), {Byte(0), Byte(0x42)}); }, 0x300, 0x42},
      {"write past the end", [](Image& i) { i.write(Address(Image::kSize), {Byte(1)}); },
       Image::kSize, 0},
      {"write nothing", [](Image& i) { i.write(Address(0x300), {}); }, Image::kSize, 0},
      {"load", [&path](Image& i) { ASSERT_EQ(i.load(path), ""); }, 0x300, 0x01},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Image original;
    original.putc(Address(0x300), Byte(0xff));
    original.keep_free_space();  // shares the bytes too
    const std::string bytes = original.file_bytes();
    Image copy = original;
    Image other = original;
    c.write(copy);
    if (c.changed < Image::kSize) {
      EXPECT_EQ(copy.getc(Address(c.changed)), Byte(c.now));
    } else {
      EXPECT_EQ(copy.file_bytes(), bytes);
    }
    EXPECT_EQ(original.file_bytes(), bytes);
    EXPECT_EQ(other.file_bytes(), bytes);
    EXPECT_TRUE(original.was_free(Address(0x300)));
    EXPECT_EQ(copy.was_free(Address(0x300)), std::string(c.what) != "load");
    // And the other way: a write to the original leaves the copies.
    original.putc(Address(0x301), Byte(0x77));
    EXPECT_EQ(other.getc(Address(0x301)), Byte(0));
    EXPECT_EQ(other.file_bytes(), bytes);
  }
}

// view_of reads a whole file's bytes where they are, and gives the image bytes of its own
// at its first write, leaving the file's bytes as they were; a short file is copied.
TEST(ImageTest, AViewReadsInPlaceUntilItsFirstWrite) {
  constexpr size_t kWhole = Image::kHeaderSize + Image::kSize;
  struct Case {
    const char* what;
    size_t size;
    bool in_place;  // whether the image reads the file's own bytes
  };
  const Case kCases[] = {
      {"whole file", kWhole, true},
      {"longer file", kWhole + 3, true},
      {"short file", Image::kHeaderSize + 0x400, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string file(c.size, '\x01');
    file[0] = 'N';
    file[Image::kHeaderSize + 0x300] = '\x42';
    const std::string kept = file;
    Image image = Image::view_of(file);
    EXPECT_EQ(image.file_view().data() == file.data(), c.in_place);
    EXPECT_EQ(image.header()[0], 'N');
    EXPECT_EQ(image.getc(Address(0x300)), Byte(0x42));
    EXPECT_EQ(image.getc(Address(0x500)), Byte(c.in_place ? 1 : 0));
    const Image copy = image;
    image.putc(Address(0x300), Byte(0x77));
    EXPECT_EQ(image.getc(Address(0x300)), Byte(0x77));
    EXPECT_NE(image.file_view().data(), file.data());
    EXPECT_EQ(copy.getc(Address(0x300)), Byte(0x42));
    EXPECT_EQ(file, kept);
  }
}

// as_saved: the bytes of the image, counted whole, with no free space kept.
TEST(ImageTest, AsSavedIsTheWholeFileWithoutFreeSpace) {
  Image image = Image::from_file_bytes(std::string(Image::kHeaderSize + 8, '\xff'));
  image.keep_free_space();
  ASSERT_EQ(image.loaded_size(), Image::kHeaderSize + 8);
  ASSERT_TRUE(image.was_free(Address(0)));
  Image saved = image.as_saved();
  EXPECT_EQ(saved.file_bytes(), image.file_bytes());
  EXPECT_EQ(saved.header(), image.header());
  EXPECT_EQ(saved.loaded_size(), Image::kHeaderSize + Image::kSize);
  EXPECT_FALSE(saved.was_free(Address(0)));
  EXPECT_TRUE(saved.free_space_in(Region{Address(0), Address(8)}).empty());
  saved.putc(Address(0), Byte(0));
  EXPECT_EQ(image.getc(Address(0)), Byte(0xff));
  EXPECT_EQ(image.file_view(), absl::string_view(image.file_bytes()));
}

// The whole image, read through Image::read.
std::vector<uint8_t> image_of(const Image& image) {
  std::vector<Byte> bytes(Image::kSize);
  image.read(bytes.data(), Address(0), bytes.size());
  std::vector<uint8_t> values;
  for (Byte b : bytes) values.push_back(b.value());
  return values;
}

// The image part of a file's bytes.
std::vector<uint8_t> image_of(const std::string& file) {
  return std::vector<uint8_t>(file.begin() + Image::kHeaderSize, file.end());
}

TEST(ImageTest, ReadsAtAndPastTheImageEnd) {
  Image image = Image::from_file_bytes(test::marked_image().file_bytes());
  EXPECT_EQ(image.getc(Address(0x3ffff)), Byte(0xab));
  EXPECT_EQ(image.getc(Address(0x40000)), Byte(0xff));
  EXPECT_EQ(image.getc(Address(0xffffffff)), Byte(0xff));
  EXPECT_EQ(image.getw(Address(0x3fffe)), LittleEndianWord(0xabcd));
  EXPECT_EQ(image.getwr(Address(0x3fffe)), BigEndianWord(0xcdab));
  // The last byte is one half; the byte after the image reads as 0xff.
  EXPECT_EQ(image.getw(Address(0x3ffff)), LittleEndianWord(0xffab));
  EXPECT_EQ(image.getwr(Address(0x3ffff)), BigEndianWord(0xabff));
  // The byte after the highest address is outside too, not address 0.
  EXPECT_EQ(image.getw(Address(0xffffffff)), LittleEndianWord(0xffff));
  EXPECT_EQ(image.getwr(Address(0xffffffff)), BigEndianWord(0xffff));

  Byte bytes[4];
  image.read(bytes, Address(0x3fffe), 4);
  EXPECT_EQ(bytes[0], Byte(0xcd));
  EXPECT_EQ(bytes[1], Byte(0xab));
  EXPECT_EQ(bytes[2], Byte(0xff));
  EXPECT_EQ(bytes[3], Byte(0xff));
}

TEST(ImageTest, WritesOutsideTheImageAreDropped) {
  const test::RomBuilder b = test::marked_image();
  Image image = Image::from_file_bytes(b.file_bytes());
  image.putc(Address(0x40000), Byte(0x5a));
  image.putc(Address(0xffffffff), Byte(0x5a));
  image.putw(Address(0xffffffff), LittleEndianWord(0x5a5a));
  image.putwr(Address(0x40000), BigEndianWord(0x5a5a));
  EXPECT_EQ(image_of(image), image_of(b.file_bytes()));

  // Four bytes at 0x3fffe: two land, two are dropped.
  image.write(Address(0x3fffe), {Byte(0x01), Byte(0x02), Byte(0x03), Byte(0x04)});
  std::vector<uint8_t> expected = image_of(b.file_bytes());
  expected[0x3fffe] = 0x01;
  expected[0x3ffff] = 0x02;
  EXPECT_EQ(image_of(image), expected);

  // A word at the last address stores its first byte only.
  image.putw(Address(0x3ffff), LittleEndianWord(0x1234));
  expected[0x3ffff] = 0x34;
  EXPECT_EQ(image_of(image), expected);
  image.putwr(Address(0x3ffff), BigEndianWord(0x1234));
  expected[0x3ffff] = 0x12;
  EXPECT_EQ(image_of(image), expected);
}

TEST(ImageTest, WordByteOrder) {
  const test::RomBuilder b = test::marked_image();
  Image image = Image::from_file_bytes(b.file_bytes());
  image.putw(Address(0x100), LittleEndianWord(0x1234));
  image.putwr(Address(0x200), BigEndianWord(0x1234));
  image.putc(Address(0x300), Byte(0x99));
  std::vector<uint8_t> expected = image_of(b.file_bytes());
  expected[0x100] = 0x34;
  expected[0x101] = 0x12;
  expected[0x200] = 0x12;
  expected[0x201] = 0x34;
  expected[0x300] = 0x99;
  EXPECT_EQ(image_of(image), expected);
  EXPECT_EQ(image.getw(Address(0x100)), LittleEndianWord(0x1234));
  EXPECT_EQ(image.getwr(Address(0x200)), BigEndianWord(0x1234));
  EXPECT_EQ(image.getw(Address(0x200)), LittleEndianWord(0x3412));
}

}  // namespace
}  // namespace ostinato
