// A folder that shows a whole soundtrack in a browser, with no server and no network:
// index.html, and for each song its piano roll (NN-Name.svg, NN the title's number) and
// its sound (NN-Name.flac; NN-Name.wav where libsndfile has no FLAC), which the page
// shows with <img> and plays with <audio>. With
// an original image, each picture marks what differs from it and the page counts it.
//
// Example:
//   SiteWriter site("out/site", "game.nes", "");
//   site.add_song(11, roll, nullptr, samples, &error);   // 11-TownTheme.svg, .flac
//   site.finish(&error);                                  // index.html
#ifndef TOOLS_SOUNDCHECK_SITE_H_
#define TOOLS_SOUNDCHECK_SITE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "tools/soundcheck/piano_roll.h"

namespace ostinato {

class SiteWriter {
 public:
  // Writes into folder, which exists; image: the image's name, original: the original
  // image's name ("" without one).
  SiteWriter(std::string folder, std::string image, std::string original);

  // The file names of the song number (1 to 25) of title: "11-TownTheme.svg" and
  // "11-TownTheme.flac" (".wav" when !flac_supported()).
  static std::string picture_name(int number, const std::string& title);
  static std::string sound_name(int number, const std::string& title);

  // Writes the picture of roll (over original when not null) and, when samples is not
  // empty, the sound, and adds the song to the page. False with what failed in error.
  bool add_song(int number, const PianoRoll& roll, const PianoRoll* original,
                const std::vector<int16_t>& samples, std::string* error);
  // Writes index.html. False with what failed in error.
  bool finish(std::string* error);

  // The paths of the files written so far.
  const std::vector<std::string>& written() const { return written_; }
  // The notes that differ from the original, over the songs added.
  int64_t differ_count() const { return differ_count_; }

 private:
  std::string path(const std::string& name) const;

  std::string folder_;
  std::string image_;
  std::string original_;
  std::string body_;  // the page's songs
  std::vector<std::string> written_;
  int64_t differ_count_ = 0;
};

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_SITE_H_
