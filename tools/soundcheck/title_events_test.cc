// Tests of the title engine's timing: frames per unit, the noise loop and the intro's echo.
#include "tools/soundcheck/title_events.h"

#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/formats/music_format.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;

constexpr Pitch kC4(427);
constexpr Pitch kE4(338);

Note note(Pitch pitch, Note::Duration duration) { return Note::title(pitch, duration, true); }

// One pattern: C4 of 4 units, a rest of 1, E4 of 12 on channel 0; two noise sounds of 1 unit.
Song song() {
  Pattern p(Byte(0x30), Byte(0x00),
            {note(kC4, Note::kFour), note(Pitch(), Note::kOne), note(kE4, Note::kTwelve)},
            {note(kE4, Note::kSixteen), note(kE4, Note::kOne)}, {},
            {Note::title_noise(0x02, Note::kOne, true), Note::title_noise(0x06, Note::kOne, false)});
  Song s;
  s.add_pattern(p);
  s.set_sequence({Byte(0), Byte(0), Byte(7)});
  return s;
}

TEST(TitleEventsTest, FramesNoiseLoopAndTheIntrosEcho) {
  const SongEvents events = title_song_events(song(), /*intro=*/false);
  EXPECT_EQ(events.length, 2 * 136);
  EXPECT_EQ(events.skipped_entries, 1);
  EXPECT_THAT(events.channels[0],
              ElementsAre(NoteEvent{0, 32, kC4}, NoteEvent{40, 96, kE4},
                          NoteEvent{136, 32, kC4}, NoteEvent{176, 96, kE4}));
  EXPECT_THAT(events.channels[1],
              ElementsAre(NoteEvent{0, 128, kE4}, NoteEvent{128, 8, kE4},
                          NoteEvent{136, 128, kE4}, NoteEvent{264, 8, kE4}));
  // 136 frames of 8-frame hits: 17 per pattern.
  ASSERT_EQ(events.channels[3].size(), 34u);
  EXPECT_EQ(events.channels[3][16], (NoteEvent{128, 8, noise_pitch()}));
  EXPECT_EQ(events.channels[3][17], (NoteEvent{136, 8, noise_pitch()}));

  // The intro's pulse 1 plays channel 0 8 frames later, its own notes never.
  const SongEvents intro = title_song_events(song(), /*intro=*/true);
  EXPECT_EQ(intro.length, events.length);
  EXPECT_THAT(intro.channels[1],
              ElementsAre(NoteEvent{8, 32, kC4}, NoteEvent{48, 96, kE4},
                          NoteEvent{144, 32, kC4}, NoteEvent{184, 88, kE4}));
}

}  // namespace
}  // namespace ostinato
