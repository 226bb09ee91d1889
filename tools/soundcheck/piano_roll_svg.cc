// The SVG piano roll, written as text.
#include "tools/soundcheck/piano_roll_svg.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "absl/strings/str_cat.h"
#include "absl/strings/str_format.h"
#include "tools/soundcheck/note_diff.h"

namespace ostinato {

// Builds a whole SVG document as one string. piano_roll_svg compares the roll with the original,
// if there is one, and sizes the four lanes before writing anything, because the page height and
// the pattern and loop lines need the lanes' bottom edge. Within a lane the original's bars are
// written before the roll's, since SVG paints later elements over earlier ones. Frames become
// pixels through x_of, and the note indexes from note_diff choose each bar's class and colour.
const char* const kLaneColours[4] = {"#0072B2", "#009E73", "#E69F00", "#CC79A7"};
const char kDiffersColour[] = "#D55E00";
const char kOriginalColour[] = "#BBBBBB";
const char* const kLaneIds[4] = {"pulse1", "pulse2", "triangle", "noise"};
const char* const kLaneNames[4] = {"pulse 1", "pulse 2", "triangle", "noise"};

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // The cast to unsigned char matters where char is signed: the bytes of non-ASCII UTF-8 text
      // are negative there and would each turn into a question mark.
      default:
        // Control characters other than tab and line feed are not allowed in XML 1.0.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
          out += '?';
        } else {
          out += c;
        }
    }
  }
  return out;
}

namespace {

constexpr double kRightMargin = 24.0;
constexpr double kLanesTop = 84.0;  // below the title and the pattern numbers
constexpr double kLaneGap = 18.0;
constexpr double kNoiseHeight = 24.0;
constexpr double kAxisHeight = 28.0;
constexpr double kMinWidth = 480.0;

std::string px(double value) { return absl::StrFormat("%.2f", value); }
std::string seconds(int64_t frames) { return absl::StrFormat("%.2f", frame_seconds(frames)); }
double x_of(int64_t frame) { return kLeftMargin + frame_seconds(frame) * kPixelsPerSecond; }

// floor(a / b) for b > 0.
int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The note numbers a pitched lane shows, lowest first: one semitone around its notes.
struct PitchRange {
  // These defaults serve a lane without notes: 60 to 72 is 13 rows, so an empty lane is still 78
  // pixels high.
  int low = 60;
  int high = 72;
};

// Takes in the notes of both rolls, so that the original's bars fit on the same axis. Notes 60 and
// 69 give 59 to 70, which is 12 rows.
PitchRange range_of(const std::vector<NoteEvent>& a, const std::vector<NoteEvent>* b) {
  bool any = false;
  PitchRange range;
  const auto take = [&](const std::vector<NoteEvent>& events) {
    for (const NoteEvent& event : events) {
      const int n = event.pitch.note_number();
      // The first note replaces the defaults; otherwise 60 and 72 would stretch every range.
      if (!any) range.low = range.high = n;
      range.low = std::min(range.low, n);
      range.high = std::max(range.high, n);
      any = true;
    }
  };
  take(a);
  if (b != nullptr) take(*b);
  // Returns before the widening below, so an empty lane keeps exactly the default range.
  if (!any) return PitchRange();
  range.low -= 1;
  range.high += 1;
  return range;
}

// One bar: a rect with the note's data and its text.
// A bar is a pixel shorter than its note, so that repeated notes stand apart; a noise
// hit (hit) is a short stroke at its start.
void add_bar(std::string& svg, const NoteEvent& event, double y, double height,
             const std::string& css_class, const std::string& fill,
             const std::string& stroke, const std::string& name, bool hit = false) {
  const double full = x_of(event.start + event.length) - x_of(event.start);
  // The outer max keeps very short notes visible: one frame is about 1.66 pixels wide, and less
  // the gap it would be 0.66, so it is drawn 1 wide. A noise hit of 6 frames has room for about 9
  // pixels but is cut to 4.
  const double width = std::max(1.0, hit ? std::min(full - 1.0, 4.0) : full - 1.0);
  absl::StrAppend(&svg, "<rect class=\"", css_class, "\" x=\"", px(x_of(event.start)),
                  "\" y=\"", px(y), "\" width=\"", px(width), "\" height=\"", px(height),
                  "\" fill=\"", fill, "\"");
  if (!stroke.empty()) absl::StrAppend(&svg, " stroke=\"", stroke, "\" stroke-width=\"1.5\"");
  // The data attributes keep the exact frames and period, since the pixel positions and the
  // seconds are rounded to two decimals.
  absl::StrAppend(&svg, " data-start=\"", event.start, "\" data-length=\"", event.length,
                  "\" data-period=\"", event.pitch.value(), "\"><title>", name, " at ",
                  seconds(event.start), " s for ", seconds(event.length),
                  " s</title></rect>\n");
}

}  // namespace

std::string piano_roll_svg(const PianoRoll& roll, const PianoRoll* original) {
  // Stays empty without an original, so the lookups below find nothing and each bar is drawn as a
  // plain note.
  NoteDiff diff;
  if (original != nullptr) diff = note_diff(roll, *original);
  // The longer of the two passes sets the width and the time axis, so an original that runs on
  // past the roll is not cut off.
  const int64_t length = std::max(roll.length, original ? original->length : 0);
  // The minimum applies to passes shorter than 3.92 s: 64 + 392 + 24 = 480.
  const double width = std::max(kMinWidth, x_of(length) + kRightMargin);

  // The lanes from the top.
  std::array<PitchRange, 3> ranges;
  std::array<double, 4> tops;
  std::array<double, 4> heights;
  double y = kLanesTop;
  for (int lane = 0; lane < 4; ++lane) {
    tops[lane] = y;
    if (lane < 3) {
      ranges[lane] = range_of(roll.lanes[lane], original ? &original->lanes[lane] : nullptr);
      // Both ends of the range are shown, hence the + 1.
      heights[lane] = (ranges[lane].high - ranges[lane].low + 1) * kSemitoneHeight;
    } else {
      heights[lane] = kNoiseHeight;
    }
    y += heights[lane] + kLaneGap;
  }
  // The loop adds a gap after the last lane too, which is taken off again here.
  const double lanes_bottom = y - kLaneGap;
  const double height = lanes_bottom + kAxisHeight;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  absl::StrAppend(&svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"",
                  px(width), "\" height=\"", px(height), "\" viewBox=\"0 0 ", px(width), " ",
                  px(height), "\" font-family=\"sans-serif\" font-size=\"11\">\n");
  const std::string title = xml_escaped(roll.title);
  const std::string image = xml_escaped(roll.image);
  absl::StrAppend(&svg, "<title>", title, " (", image, ")</title>\n");
  absl::StrAppend(&svg, "<rect width=\"100%\" height=\"100%\" fill=\"#FFFFFF\"/>\n");
  absl::StrAppend(&svg, "<text class=\"title\" x=\"8\" y=\"20\" font-size=\"16\" "
                        "font-weight=\"bold\">", title, "</text>\n");
  // Made of parts that are already escaped, so it is written below as it stands; escaping it again
  // would double the ampersands.
  std::string subtitle = absl::StrCat(image, ": one pass, ", seconds(roll.length), " s");
  if (original != nullptr) {
    absl::StrAppend(&subtitle, "; in grey under it ", xml_escaped(original->image), ": ",
                    diff.differ_count(),
                    diff.differ_count() == 1 ? " note differs" : " notes differ", ", ",
                    diff.gone_count(), " of its notes ",
                    diff.gone_count() == 1 ? "is" : "are", " gone");
  }
  absl::StrAppend(&svg, "<text class=\"image\" x=\"8\" y=\"38\">", subtitle, "</text>\n");

  // Pattern starts and the loop point, behind the notes.
  absl::StrAppend(&svg, "<g class=\"patterns\" stroke=\"#999999\" stroke-dasharray=\"3 3\">\n");
  for (const PatternMark& mark : roll.patterns) {
    const double x = x_of(mark.frame);
    absl::StrAppend(&svg, "<line x1=\"", px(x), "\" y1=\"", px(kLanesTop - 22), "\" x2=\"",
                    px(x), "\" y2=\"", px(lanes_bottom), "\"/>\n");
    // The text turns off the stroke it would inherit from the group, which would outline the
    // digits in grey.
    absl::StrAppend(&svg, "<text class=\"pattern\" x=\"", px(x + 2), "\" y=\"",
                    px(kLanesTop - 12), "\" stroke=\"none\" fill=\"#333333\" data-frame=\"",
                    mark.frame, "\">", mark.number, "<title>", xml_escaped(mark.song),
                    " pattern ", mark.number, " at ", seconds(mark.frame), " s</title></text>\n");
  }
  absl::StrAppend(&svg, "</g>\n");
  // The loop line starts 12 pixels above the pattern lines and its label sits 14 pixels higher
  // than theirs, so that both can be read when a pattern starts on the loop frame, as a theme's
  // first one does.
  const double loop_x = x_of(roll.loop);
  absl::StrAppend(&svg, "<g class=\"loop\" data-frame=\"", roll.loop, "\">\n<line x1=\"",
                  px(loop_x), "\" y1=\"", px(kLanesTop - 34), "\" x2=\"", px(loop_x),
                  "\" y2=\"", px(lanes_bottom), "\" stroke=\"#000000\" stroke-width=\"2\"/>\n",
                  "<text x=\"", px(loop_x + 3), "\" y=\"", px(kLanesTop - 26),
                  "\">loop</text>\n</g>\n");

  for (int lane = 0; lane < 4; ++lane) {
    const double top = tops[lane];
    absl::StrAppend(&svg, "<g class=\"lane\" id=\"", kLaneIds[lane], "\">\n");
    absl::StrAppend(&svg, "<rect class=\"lane-back\" x=\"", px(kLeftMargin), "\" y=\"",
                    px(top), "\" width=\"", px(width - kLeftMargin - kRightMargin / 2),
                    "\" height=\"", px(heights[lane]), "\" fill=\"#F4F4F4\"/>\n");
    // The name in the gap above the lane, clear of its C labels.
    absl::StrAppend(&svg, "<text class=\"lane-name\" x=\"4\" y=\"", px(top - 4),
                    "\" font-weight=\"bold\" fill=\"", kLaneColours[lane], "\">",
                    kLaneNames[lane], "</text>\n");
    // The indexes in differs count notes of roll's lane and those in gone count notes of the
    // original's, so each set may only be asked about its own list.
    const std::set<size_t> differs(diff.differs[lane].begin(), diff.differs[lane].end());
    const std::set<size_t> gone(diff.gone[lane].begin(), diff.gone[lane].end());
    if (lane < 3) {
      const PitchRange range = ranges[lane];
      // A line under each C, labelled.
      for (int n = range.low; n <= range.high; ++n) {
        // Only multiples of 12 are a C. Note 60 passes and is labelled 60 / 12 - 1 = 4, so C4; 59
        // leaves 11 and is skipped.
        if (n - floor_div(n, 12) * 12 != 0) continue;
        // The bottom edge of the C's row: with high at 72, note 60 has its bar from 72 to 78
        // pixels below top and its line at 78.
        const double line_y = top + (range.high - n + 1) * kSemitoneHeight;
        absl::StrAppend(&svg, "<line x1=\"", px(kLeftMargin), "\" y1=\"", px(line_y),
                        "\" x2=\"", px(width - kRightMargin / 2), "\" y2=\"", px(line_y),
                        "\" stroke=\"#CCCCCC\"/>\n<text class=\"octave\" x=\"",
                        px(kLeftMargin - 4), "\" y=\"", px(line_y), "\" text-anchor=\"end\">C",
                        floor_div(n, 12) - 1, "</text>\n");
      }
      const auto bar_y = [&](const NoteEvent& event) {
        // Higher notes lie further up, so rows count down from the range's high, whose bar touches
        // the lane's top.
        return top + (range.high - event.pitch.note_number()) * kSemitoneHeight;
      };
      if (original != nullptr) {
        const std::vector<NoteEvent>& notes = original->lanes[lane];
        for (size_t i = 0; i < notes.size(); ++i) {
          const bool is_gone = gone.count(i) > 0;
          add_bar(svg, notes[i], bar_y(notes[i]), kSemitoneHeight,
                  is_gone ? "original gone" : "original", kOriginalColour,
                  is_gone ? kDiffersColour : "", notes[i].pitch.to_string());
        }
      }
      const std::vector<NoteEvent>& notes = roll.lanes[lane];
      for (size_t i = 0; i < notes.size(); ++i) {
        const bool differ = differs.count(i) > 0;
        // One pixel less above and below than the original's bar, so 4 of 6 remain and a grey rim
        // shows around an unchanged note.
        add_bar(svg, notes[i], bar_y(notes[i]) + 1, kSemitoneHeight - 2,
                differ ? "note differs" : "note", differ ? kDiffersColour : kLaneColours[lane],
                "", notes[i].pitch.to_string());
      }
    } else {
      if (original != nullptr) {
        const std::vector<NoteEvent>& notes = original->lanes[lane];
        for (size_t i = 0; i < notes.size(); ++i) {
          const bool is_gone = gone.count(i) > 0;
          // Noise has no pitch axis: hits share one height, and the roll's are inset by 3 pixels
          // to leave the original's visible.
          add_bar(svg, notes[i], top, kNoiseHeight, is_gone ? "original gone" : "original",
                  kOriginalColour, is_gone ? kDiffersColour : "", "hit", true);
        }
      }
      const std::vector<NoteEvent>& notes = roll.lanes[lane];
      for (size_t i = 0; i < notes.size(); ++i) {
        const bool differ = differs.count(i) > 0;
        add_bar(svg, notes[i], top + 3, kNoiseHeight - 6, differ ? "note differs" : "note",
                differ ? kDiffersColour : kLaneColours[lane], "", "hit", true);
      }
    }
    absl::StrAppend(&svg, "</g>\n");
  }

  // The time axis.
  const double total = frame_seconds(length);
  // Keeps the labels from crowding: a 45 s pass has one each second, a 90 s pass one every 5 s, a
  // 400 s pass one every 30 s.
  const int step = total <= 60 ? 1 : total <= 300 ? 5 : 30;
  absl::StrAppend(&svg, "<g class=\"time\" fill=\"#333333\">\n");
  // Starts at 0 whatever the length, so an empty song still gets its 0 s label.
  for (int s = 0; s <= total; s += step) {
    const double x = kLeftMargin + s * kPixelsPerSecond;
    absl::StrAppend(&svg, "<line x1=\"", px(x), "\" y1=\"", px(lanes_bottom + 2), "\" x2=\"",
                    px(x), "\" y2=\"", px(lanes_bottom + 8), "\" stroke=\"#333333\"/>\n",
                    "<text x=\"", px(x), "\" y=\"", px(lanes_bottom + 20),
                    "\" text-anchor=\"middle\">", s, " s</text>\n");
  }
  absl::StrAppend(&svg, "</g>\n</svg>\n");
  return svg;
}

}  // namespace ostinato
