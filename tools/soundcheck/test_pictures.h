// What the picture tests read back: soundcheck's SVG piano rolls and the site's page,
// parsed by libxml2, and a browser's screenshot, decoded by libpng.
//
// Example:
//   Picture p = read_picture(read_file("town.svg"));
//   p.bars[0]   // {lane "pulse1", kind "note", start 0, length 24, period 253, "A4 at ..."}
//   links_of(read_file("site/index.html"), "audio")   // {"01-TitleIntro.flac", ...}
#ifndef TOOLS_SOUNDCHECK_TEST_PICTURES_H_
#define TOOLS_SOUNDCHECK_TEST_PICTURES_H_

#include <cstdint>
#include <string>
#include <vector>

namespace ostinato {
namespace test {

// One <rect> of a lane: a note bar, or a bar of the original under it.
struct PictureBar {
  std::string lane;  // the lane's id: "pulse1", "pulse2", "triangle", "noise"
  std::string kind;  // its class: "note", "note differs", "original", "original gone"
  int64_t start = 0;
  int64_t length = 0;
  int period = 0;
  double x = 0;
  double width = 0;
  std::string text;  // its <title>
};

// A piano roll read back. error is libxml2's message when the document is not well
// formed (then nothing else is filled in).
struct Picture {
  std::string error;
  std::string title;                 // the document's <title>
  std::vector<std::string> texts;    // every <text> element's own text, in order
  std::vector<PictureBar> bars;      // in document order
  std::vector<int64_t> pattern_frames;
  std::vector<std::string> pattern_numbers;
  int64_t loop = -1;                 // the loop mark's frame
};
Picture read_picture(const std::string& svg);

// The src attributes of the elements named element of an HTML page, in order.
std::vector<std::string> links_of(const std::string& html, const std::string& element);

// A PNG file as 8-bit RGB pixels, row by row; width 0 when it does not decode.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};
Screenshot read_png(const std::string& path);
// The pixels of shot whose colour is hex ("#0072B2"), each channel within tolerance.
int64_t pixels_of(const Screenshot& shot, const std::string& hex, int tolerance = 8);

// The number of frames of an audio file that libsndfile decodes to its end; -1 when it
// does not open or a read fails.
int64_t decoded_frames(const std::string& path);

}  // namespace test
}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_TEST_PICTURES_H_
