// Tests of a music text read whole from a file: its lines through the stream, and its
// memory given back once they are read.
#include "tools/common/music_input.h"

#include <string>

#include "gtest/gtest.h"
#include "ostinato/music_text/reader.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

TEST(MusicInputTest, ReadsTheWholeTextAndReleasesIt) {
  test::TempDir dir;
  const std::string path = dir.file("song.txt");
  const std::string text = "song TownTheme\r\npattern 0x18\rC4.4 D4\n\nsequence 1";
  test::write_file(path, text);
  MusicText music;
  ASSERT_EQ(read_music_input(path, &music), "");
  EXPECT_EQ(music.bytes(), text);
  std::istream& input = music.stream();
  for (const char* line : {"song TownTheme", "pattern 0x18", "C4.4 D4", "", "sequence 1"}) {
    EXPECT_EQ(read_line(input), line);
    EXPECT_FALSE(input.fail()) << line;
  }
  EXPECT_EQ(read_line(input), "");  // the end
  EXPECT_TRUE(input.fail());

  music.release();
  EXPECT_EQ(music.bytes(), "");
  input.clear();
  EXPECT_EQ(read_line(input), "");  // nothing is left to read
  EXPECT_TRUE(input.fail());
}

}  // namespace
}  // namespace ostinato
