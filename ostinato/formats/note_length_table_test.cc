// Tests of the note length table's indices and of the table that our images carry,
// against the synthetic images' own table (testing/note_lengths.h).
#include "ostinato/formats/note_length_table.h"

#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "testing/note_lengths.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

TEST(NoteLengthTableTest, EachIndexHasItsDuration) {
  const Note::Duration kInOrder[] = {Note::kOne,  Note::kThree, Note::kTwo,
                                     Note::kFour, Note::kSix,   Note::kEight,
                                     Note::kTripletTwo, Note::kTripletFour};
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    EXPECT_EQ(duration_at_index(i), kInOrder[i]) << i;
    EXPECT_EQ(length_index(duration_at_index(i)), i);
  }
}

TEST(NoteLengthTableTest, TheStandardTableIsTheOneOurImagesCarry) {
  test::RomBuilder b;
  test::put_note_lengths(b);
  const Image image = Image::from_file_bytes(b.file_bytes());
  for (int tempo = 0; tempo < 0x40; tempo += kNoteLengthRowSize) {
    for (int i = 0; i < kNoteLengthRowSize; ++i) {
      EXPECT_EQ(standard_frame_length(tempo, i),
                frame_length(image, Byte(static_cast<uint8_t>(tempo)), duration_at_index(i)))
          << "tempo " << tempo << " index " << i;
    }
  }
  // Row 0x18 is the ticks / 4: 06 12 0c 18 24 30 08 10.
  const int kRow18[] = {6, 18, 12, 24, 36, 48, 8, 16};
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    EXPECT_EQ(standard_frame_length(0x18, i), kRow18[i]);
  }
}

}  // namespace
}  // namespace ostinato
