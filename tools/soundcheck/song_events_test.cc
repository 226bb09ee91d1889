#include "tools/soundcheck/song_events.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/pitches.h"
#include "testing/temp_dir.h"
#include "tools/soundcheck/test_image.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using test::engine_image;
using test::load_rom;
using test::TempDir;

using test::kRest;
using test::kA4;
using test::kC4;
using test::kLowByteZero;

class SongEventsTest : public ::testing::Test {
 protected:
  TempDir dir_;
  Rom rom_ = load_rom(engine_image(), dir_);
};

TEST_F(SongEventsTest, FrameLengthsComeFromTheTableRowOfTheTempo) {
  struct Case {
    uint8_t tempo;
    Note::Duration duration;
    int frames;
  };
  const Case cases[] = {
      {0x18, Note::kOne, 6},           // 24 ticks: index 0
      {0x18, Note::kThree, 18},        // index 1 (bit 6)
      {0x18, Note::kTwo, 12},          // index 2 (bit 7)
      {0x18, Note::kFour, 24},         // index 3
      {0x18, Note::kSix, 36},          // index 4 (bit 0)
      {0x18, Note::kEight, 48},        // index 5
      {0x18, Note::kTripletTwo, 8},    // index 6
      {0x18, Note::kTripletFour, 16},  // index 7
      {0x20, Note::kOne, 8},
      {0x20, Note::kFour, 32},
      {0x20, Note::kTripletTwo, 11},   // 32 / 3 rounded up
      {0x20, Note::kTripletFour, 21},  // 64 / 3 rounded down
      {0x20, Note::kNoCode, 21},       // stored as 0xff: the code 0xc1
      {0x10, Note::kOne, 0},           // a row the image leaves zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame_length(rom_, Byte(c.tempo), c.duration), c.frames)
        << "tempo " << Byte(c.tempo) << " code " << static_cast<int>(c.duration);
  }
}

TEST_F(SongEventsTest, ChannelsFollowChannelZerosLength) {
  // Channel 0 lasts 24 + 6 = 30 frames. Channel 1 runs past it and is cut; channel 2
  // ends early and stays silent.
  const Pattern pattern(Byte(0x18), {Note(kA4, Note::kFour), Note(kRest, Note::kOne)},
                        {Note(kC4, Note::kFour), Note(kA4, Note::kTwo)},
                        {Note(kC4, Note::kOne)}, {});
  SongEvents events;
  EXPECT_EQ(add_pattern_events(rom_, pattern, 100, events), 30);
  EXPECT_THAT(events.channels[0], ElementsAre(NoteEvent{100, 24, kA4}));
  EXPECT_THAT(events.channels[1],
              ElementsAre(NoteEvent{100, 24, kC4}, NoteEvent{124, 6, kA4}));
  EXPECT_THAT(events.channels[2], ElementsAre(NoteEvent{100, 6, kC4}));
  EXPECT_THAT(events.channels[3], IsEmpty());
}

TEST_F(SongEventsTest, NoiseRepeatsFromThePatternStart) {
  // 30 frames; channel 3 is a hit and a rest, 6 + 12 frames, played again from frame 18
  // and cut at 30 inside the rest.
  const Pattern pattern(Byte(0x18), {Note(kA4, Note::kFour), Note(kA4, Note::kOne)}, {},
                        {}, {Note(kC4, Note::kOne), Note(kRest, Note::kTwo)});
  SongEvents events;
  EXPECT_EQ(add_pattern_events(rom_, pattern, 0, events), 30);
  EXPECT_THAT(events.channels[3], ElementsAre(NoteEvent{0, 6, kC4}, NoteEvent{18, 6, kC4}));
}

TEST_F(SongEventsTest, NoiseThatTakesNoTimeDoesNotRepeat) {
  // Tempo 0x10 has an all-zero row: channel 0 and channel 3 take no frames.
  const Pattern pattern(Byte(0x10), {Note(kA4, Note::kOne)}, {}, {}, {Note(kC4, Note::kOne)});
  SongEvents events;
  EXPECT_EQ(add_pattern_events(rom_, pattern, 0, events), 0);
  EXPECT_THAT(events.channels[0], IsEmpty());
  EXPECT_THAT(events.channels[3], IsEmpty());
}

TEST_F(SongEventsTest, SilentPitches) {
  struct Case {
    Voice voice;
    Pitch pitch;
    bool sounds;
  };
  const Case cases[] = {
      {Voice::kPulse, kA4, true},
      {Voice::kPulse, kRest, false},
      {Voice::kPulse, kLowByteZero, false},  // the engine mutes a period of low byte 0
      {Voice::kTriangle, kLowByteZero, false},
      {Voice::kTriangle, kRest, false},
      {Voice::kTriangle, Pitch(0x101), true},
      {Voice::kNoise, kLowByteZero, true},   // any pitch but the rest is a hit
      {Voice::kNoise, kRest, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sounds(c.voice, c.pitch), c.sounds) << c.pitch.value();
  }
}

TEST_F(SongEventsTest, SongPlaysItsSequenceOnceAndSkipsEntriesWithoutPattern) {
  Song song;
  song.add_pattern(Pattern(Byte(0x18), {Note(kA4, Note::kOne)}, {}, {}, {}));
  song.add_pattern(Pattern(Byte(0x20), {Note(kC4, Note::kTwo)}, {}, {}, {}));
  song.set_sequence({Byte(1), Byte(0), Byte(7), Byte(1)});  // 7 names no pattern
  const SongEvents events = song_events(rom_, song);
  EXPECT_EQ(events.length, 16 + 6 + 16);
  EXPECT_EQ(events.skipped_entries, 1);
  EXPECT_THAT(events.channels[0],
              ElementsAre(NoteEvent{0, 16, kC4}, NoteEvent{16, 6, kA4}, NoteEvent{22, 16, kC4}));
}

TEST(VoiceTest, ChannelsPlayOnTheirVoices) {
  EXPECT_EQ(voice_of(Pattern::kChannel0), Voice::kPulse);
  EXPECT_EQ(voice_of(Pattern::kChannel1), Voice::kPulse);
  EXPECT_EQ(voice_of(Pattern::kChannel2), Voice::kTriangle);
  EXPECT_EQ(voice_of(Pattern::kChannel3), Voice::kNoise);
}

}  // namespace
}  // namespace ostinato
