// The soundtrack's page: the pictures and sounds of the songs, and index.html.
#include "tools/soundcheck/site.h"

#include <utility>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "tools/common/output.h"
#include "tools/common/summary.h"
#include "tools/soundcheck/flac_file.h"
#include "tools/soundcheck/note_diff.h"
#include "tools/soundcheck/piano_roll_svg.h"
#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {

SiteWriter::SiteWriter(std::string folder, std::string image, std::string original)
    : folder_(std::move(folder)), image_(std::move(image)), original_(std::move(original)) {}

std::string SiteWriter::picture_name(int number, const std::string& title) {
  return absl::StrFormat("%02d-%s.svg", number, title);
}

std::string SiteWriter::sound_name(int number, const std::string& title) {
  return absl::StrFormat("%02d-%s.%s", number, title, flac_supported() ? "flac" : "wav");
}

// An empty folder gives the bare name, relative to the working directory. "out/site" and
// "out/site/" both give "out/site/index.html".
std::string SiteWriter::path(const std::string& name) const {
  return folder_.empty() || folder_.back() == '/' ? folder_ + name : folder_ + "/" + name;
}

// Writes the picture first, then the sound, and appends the song's section to body_ along the way;
// the page itself waits for finish(). Songs appear on the page in the order of the calls, whatever
// their numbers.
bool SiteWriter::add_song(int number, const PianoRoll& roll, const PianoRoll* original,
                          const std::vector<int16_t>& samples, std::string* error) {
  const std::string picture = picture_name(number, roll.title);
  std::string reason;
  if (!write_output(path(picture), piano_roll_svg(roll, original), &reason)) {
    *error = absl::StrCat("Cannot write ", path(picture), ": ", reason);
    return false;
  }
  // Recorded only after the write succeeded, so written() still lists the picture when the sound
  // then fails.
  written_.push_back(path(picture));
  // Escaped for the markup only. The file names are built from the raw title and escaped
  // separately where they go into an attribute.
  const std::string title = xml_escaped(roll.title);
  absl::StrAppend(&body_, "<section id=\"", title, "\">\n<h2>", number, ". ", title,
                  "</h2>\n");
  if (original != nullptr) {
    const NoteDiff diff = note_diff(roll, *original);
    // Only differing notes enter the total; notes gone from the original show in this song's
    // paragraph alone.
    differ_count_ += static_cast<int64_t>(diff.differ_count());
    // Both counts must be 0 for "as in the original": with no note differing and one gone, the
    // text ends in "1 of the original's is gone".
    absl::StrAppend(&body_, "<p class=\"differs\">",
                    diff.differ_count() == 0 && diff.gone_count() == 0
                        ? std::string("as in the original")
                        : absl::StrCat(count_of(diff.differ_count(), "note"),
                                       diff.differ_count() == 1 ? " differs, " : " differ, ",
                                       diff.gone_count(), " of the original's ",
                                       diff.gone_count() == 1 ? "is" : "are", " gone"),
                    "</p>\n");
  }
  // A song without samples gets no sound file and no player, just this line under its heading.
  if (samples.empty()) {
    absl::StrAppend(&body_, "<p>plays nothing</p>\n");
  } else {
    const std::string sound = sound_name(number, roll.title);
    // Asks flac_supported() as sound_name() does, so the extension matches the format written.
    const bool written = flac_supported() ? write_flac(path(sound), samples, &reason)
                                          : write_wav(path(sound), samples, &reason);
    if (!written) {
      *error = absl::StrCat("Cannot write ", path(sound), ": ", reason);
      return false;
    }
    written_.push_back(path(sound));
    // The source is the bare file name, not path(), since index.html lies in the same folder; the
    // folder can then be moved as a whole. With preload off, the browser is asked not to fetch
    // every song when the page opens.
    absl::StrAppend(&body_, "<audio controls=\"controls\" preload=\"none\" src=\"",
                    xml_escaped(sound), "\"></audio>\n");
  }
  // The picture itself, opened from its link, shows each note's name over its bar.
  absl::StrAppend(&body_, "<div class=\"roll\"><a href=\"", xml_escaped(picture),
                  "\"><img src=\"", xml_escaped(picture), "\" alt=\"piano roll of ", title,
                  "\"/></a></div>\n</section>\n");
  return true;
}

// Call it after the last add_song(): the total of differing notes stands above the songs, so the
// top of the page can only be built once all are counted. The page is put together in a local
// string and body_ stays as it is.
bool SiteWriter::finish(std::string* error) {
  const std::string image = xml_escaped(image_);
  std::string page = absl::StrCat(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>",
      image, "</title>\n<style>\nbody { font-family: sans-serif; margin: 1em; }\n"
      ".roll { overflow-x: auto; }\nsection { margin-bottom: 2em; }\n</style>\n</head>\n"
      "<body>\n<h1>The songs of ", image, "</h1>\n");
  // Depends on the name given to the constructor, not on the rolls given to add_song(), so the
  // caller has to keep the two in step.
  if (!original_.empty()) {
    absl::StrAppend(&page, "<p>In grey under each song: ", xml_escaped(original_),
                    "; the notes that differ from it are drawn in vermillion (", differ_count_,
                    " in all).</p>\n");
  }
  // Appended unescaped: body_ is markup already, and its titles and file names were escaped when
  // added.
  absl::StrAppend(&page, body_, "</body>\n</html>\n");
  const std::string index = path("index.html");
  std::string reason;
  if (!write_output(index, page, &reason)) {
    *error = absl::StrCat("Cannot write ", index, ": ", reason);
    return false;
  }
  written_.push_back(index);
  return true;
}

}  // namespace ostinato
