// The title engine's rules that a planned commit of the title-screen table must keep.
//
// Example: songs 2 to 5 without a note on channel 0 give
//   Cannot write the title-screen songs: none of TitleThemeStart, TitleThemeBuildup,
//   TitleThemeMain and TitleThemeBreakdown plays a note on channel 0, ...
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/layout/layout.h"
#include "ostinato/formats/title_format.h"

namespace ostinato {

void check_title_table(const MusicState& state, const TablePlan& plan,
                       std::vector<LayoutProblem>* problems) {
  for (const SequencePlan& sequence : plan.sequences) {
    const auto found = state.songs.find(sequence.title);
    if (found == state.songs.end()) continue;
    const Song& song = found->second;
    for (size_t p = 0; p < song.patterns().size(); ++p) {
      const Pattern& pattern = song.patterns()[p];
      std::ostringstream where;
      where << "Cannot write song " << sequence.title << ": pattern " << p + 1;
      const std::string envelope = title_envelope_problem(pattern);
      if (!envelope.empty()) problems->push_back({true, where.str() + ": " + envelope});
      for (Pattern::Channel channel : Pattern::kChannels) {
        const std::string length = title_length_problem(pattern, channel);
        if (!length.empty()) problems->push_back({true, where.str() + ": " + length});
        const std::vector<Note>& notes = pattern.notes(channel);
        for (size_t i = 0; i < notes.size(); ++i) {
          const std::string why = title_unstorable(notes[i], channel, state.title_tables);
          if (why.empty()) continue;
          std::ostringstream out;
          out << where.str() << ", channel " << static_cast<int>(channel) << ": note " << i + 1
              << " (" << notes[i] << ") " << why;
          problems->push_back({true, out.str()});
        }
      }
    }
  }
  const TitleTimes times = title_times(state.songs);
  if (times.loop == 0) {
    // An image whose chain played nothing as loaded is no worse for the save: a warning.
    const bool played = state.title_times_at_load.loop != 0;
    problems->push_back(
        {played,
         std::string(played ? "Cannot write the title-screen songs" : "The title-screen songs") +
             ": none of TitleThemeStart, TitleThemeBuildup, TitleThemeMain and "
             "TitleThemeBreakdown plays a note on channel 0, and the title screen plays them "
             "one after the other, round and round, each until its channel 0 ends: the chain "
             "would go round forever within one frame" +
             (played ? "" : ", as it does in the image as loaded")});
  }
  if (state.loaded && times.start != state.title_times_at_load.start) {
    std::ostringstream out;
    out << "TitleIntro and TitleThemeStart now last " << times.start << " frames together, and "
        << state.title_times_at_load.start << " when the image was loaded: the title "
        << "screen scrolls its picture while TitleThemeStart plays and moves on when "
        << "TitleThemeMain starts, so that moment moves";
    problems->push_back({false, out.str()});
  }
}

}  // namespace ostinato
