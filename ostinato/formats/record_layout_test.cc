// The metadata records and the sequences of patterns and songs as the music format stores
// them: the note data's channel offsets, the voicing bytes, and one-byte arithmetic.
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/music/pattern.h"
#include "ostinato/music/song.h"
#include "testing/pitches.h"
#include "testing/small_songs.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;

using test::kA4;
using test::kC4;
using test::kC5;
using test::kD4;
using test::kE4;
using test::kRest;

// Four notes in channel 0, two in channel 1, three in channel 2 and one in channel 3
// that is shorter than channel 0: 5 + 2 + 3 + 2 bytes of note data.
Pattern twelve_byte_pattern(Byte tempo) {
  return Pattern(tempo, {Note(kC4, 24), Note(kD4, 24), Note(kE4, 24), Note(kC5, 24)},
                 {Note(kA4, 48), Note(kA4, 48)},
                 {Note(kC4, 32), Note(kD4, 32), Note(kE4, 32)}, {Note(kRest, 48)});
}

using test::pattern_with;
using test::three_pattern_song;

TEST(SongLayoutTest, AnEmptySongStoresItsEndByteOnly) {
  EXPECT_EQ(encode_sequence(sequence_offsets(Song(), Byte(0x20))), std::vector<Byte>{Byte(0)});
}

TEST(PatternLayoutTest, TwelveBytesOfNoteData) {
  const Pattern pattern = twelve_byte_pattern(Byte(0x18));
  EXPECT_EQ(pattern.note_data_length(Pattern::kChannel0), 5u);
  EXPECT_EQ(pattern.note_data_length(Pattern::kChannel1), 2u);
  EXPECT_EQ(pattern.note_data_length(Pattern::kChannel2), 3u);
  EXPECT_EQ(pattern.note_data_length(Pattern::kChannel3), 2u);
  EXPECT_EQ(pattern.note_data_length(), 12u);
  EXPECT_EQ(pattern.meta_data_size(), 6);
  // Tempo, pointer 0xa123 low byte first, channel 2 at 7, channel 1 at 5, channel 3 at 10.
  EXPECT_THAT(encode_metadata(metadata_of(pattern, Address(0x1a123))),
              ElementsAre(Byte(0x18), Byte(0x23), Byte(0xa1), Byte(7), Byte(5), Byte(10)));
}


TEST(PatternLayoutTest, TempoZeroPutsVoicingLast) {
  Pattern pattern = twelve_byte_pattern(Byte(0x18));
  pattern.set_voicing(Byte(0x30), Byte(0x40));
  EXPECT_EQ(pattern.meta_data_size(), 8);
  EXPECT_THAT(encode_metadata(metadata_of(pattern, Address(0x1b000))),
              ElementsAre(Byte(0), Byte(0x00), Byte(0xb0), Byte(7), Byte(5), Byte(10),
                          Byte(0x30), Byte(0x40)));
}


TEST(PatternLayoutTest, EmptyChannelsHaveNoOffset) {
  const Pattern only_first(Byte(0x20), {Note(kC4, 24), Note(kD4, 24)}, {}, {}, {});
  EXPECT_EQ(only_first.note_data_length(), 3u);
  EXPECT_THAT(encode_metadata(metadata_of(only_first, Address(0x1a0fe))),
              ElementsAre(Byte(0x20), Byte(0xfe), Byte(0xa0), Byte(0), Byte(0), Byte(0)));

  // Channel 0 empty still takes its end byte, so channel 3 starts at 1.
  const Pattern only_last(Byte(0x20), {}, {}, {}, {Note(kC4, 24)});
  EXPECT_EQ(only_last.note_data_length(), 2u);
  EXPECT_THAT(encode_metadata(metadata_of(only_last, Address(0x1a000))),
              ElementsAre(Byte(0x20), Byte(0x00), Byte(0xa0), Byte(0), Byte(0), Byte(1)));

  EXPECT_EQ(Pattern().note_data_length(), 1u);
}


TEST(PatternLayoutTest, OffsetsAreStoredInOneByte) {
  // 299 notes and the end byte in channel 0: channel 1 starts at 300, stored as 0x2c.
  const Pattern pattern(Byte(0x18), std::vector<Note>(299, Note(kC4, 24)),
                        {Note(kD4, 24)}, {Note(kE4, 24)}, {});
  EXPECT_THAT(encode_metadata(metadata_of(pattern, Address(0x1a000))),
              ElementsAre(Byte(0x18), Byte(0x00), Byte(0xa0), Byte(0x2d), Byte(0x2c),
                          Byte(0)));
}


TEST(SongLayoutTest, SequenceDataGivesMetadataOffsets) {
  // Tempos 0x18, 0 and 0x18: the metadata records take 6, 8 and 6 bytes.
  Song song = three_pattern_song();
  song.set_sequence({Byte(2), Byte(0), Byte(1), Byte(1), Byte(0)});
  EXPECT_THAT(encode_sequence(sequence_offsets(song, Byte(0x20))),
              ElementsAre(Byte(0x20 + 14), Byte(0x20), Byte(0x20 + 6), Byte(0x20 + 6),
                          Byte(0x20), Byte(0)));
  // 5 entries, the end byte, and 6 + 8 + 6 bytes of metadata; the next song's first
  // record lies 20 bytes on, whatever the sequence.
  EXPECT_EQ(song.metadata_length(), 5u + 1u + 20u);
}


TEST(SongLayoutTest, OffsetsWrapInOneByte) {
  Song song = three_pattern_song();
  song.set_sequence({Byte(0), Byte(1), Byte(2)});
  EXPECT_THAT(encode_sequence(sequence_offsets(song, Byte(0xf8))),
              ElementsAre(Byte(0xf8), Byte(0xfe), Byte(0x06), Byte(0)));
}


TEST(SongLayoutTest, EntryThatNamesNoPatternIsWrittenAsFF) {
  Song song = three_pattern_song();
  song.set_sequence({Byte(1), Byte(3), Byte(0xff), Byte(0)});
  EXPECT_THAT(encode_sequence(sequence_offsets(song, Byte(0x10))),
              ElementsAre(Byte(0x16), Byte(0xff), Byte(0xff), Byte(0x10), Byte(0)));

  Song no_patterns;
  no_patterns.set_sequence({Byte(0)});
  EXPECT_THAT(encode_sequence(sequence_offsets(no_patterns, Byte(0x10))),
              ElementsAre(Byte(0xff), Byte(0)));
  EXPECT_EQ(no_patterns.metadata_length(), 2u);
}


TEST(SongLayoutTest, PatternsWithoutSequenceStillTakeMetadata) {
  const Song song = three_pattern_song();
  EXPECT_THAT(encode_sequence(sequence_offsets(song, Byte(0x20))), ElementsAre(Byte(0)));
  EXPECT_EQ(song.metadata_length(), 1u + 20u);
}

}  // namespace
}  // namespace ostinato
