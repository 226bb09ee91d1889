// Tests of the note length table's indices and of the table that our images carry,
// against the synthetic images' own table (testing/note_lengths.h).
#include "ostinato/formats/note_length_table.h"

#include <cstdint>
#include <vector>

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

// A note byte's length by its code alone must be the length of the note it decodes to,
// in ticks and in frames, for every byte (the durations 0x00 to 0xc1, whatever the pitch
// bits); and a channel's sum must be the sum of its notes.
TEST(NoteLengthTableTest, ByteLengthIsTheDecodedNotesLength) {
  test::RomBuilder b;
  // A row of lengths unlike the ticks' proportions, as the game's rows may be.
  const uint8_t kRow[kNoteLengthRowSize] = {5, 9, 7, 13, 200, 255, 1, 3};
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    b.byte(kNoteLengthTableAddress.value() + 0x10 + i, kRow[i]);
  }
  const Image image = Image::from_file_bytes(b.file_bytes());
  for (const NoteClock& clock : {NoteClock::ticks(), NoteClock::frames(image, Byte(0x10))}) {
    std::vector<Note> notes;
    uint64_t sum = 0;
    for (int byte = 1; byte < 256; ++byte) {
      const Note note(Pitch(), static_cast<Note::Duration>(byte & 0xc1));
      EXPECT_EQ(clock.byte_length(static_cast<uint8_t>(byte)), clock.length(note))
          << "byte " << byte << (clock.in_frames() ? " in frames" : " in ticks");
      notes.push_back(note);
      sum += clock.length(note);
      // A word of four note bytes, the first lowest, counts as the sum of the four.
      const uint8_t four[4] = {static_cast<uint8_t>(byte), static_cast<uint8_t>(byte ^ 0x41),
                               static_cast<uint8_t>(byte ^ 0x80), static_cast<uint8_t>(256 - byte)};
      const uint32_t word = four[0] | four[1] << 8 | four[2] << 16 | uint32_t{four[3]} << 24;
      EXPECT_EQ(clock.four_byte_lengths(word),
                clock.byte_length(four[0]) + clock.byte_length(four[1]) +
                    clock.byte_length(four[2]) + clock.byte_length(four[3]))
          << "word " << word;
    }
    EXPECT_EQ(clock.length(notes), sum);
  }
  for (int i = 0; i < kNoteLengthRowSize; ++i) {
    EXPECT_EQ(NoteClock::kTickRow[i], Note(Pitch(), duration_at_index(i)).length()) << i;
    EXPECT_EQ(NoteClock::frames(image, Byte(0x10)).byte_length(
                  static_cast<uint8_t>(duration_at_index(i))),
              kRow[i]);
  }
}

}  // namespace
}  // namespace ostinato
