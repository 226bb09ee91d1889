// The title engine's rules that a planned commit of the title-screen table must keep.
//
// Example: songs 2 to 5 without a note on channel 0 give
//   Cannot write the title-screen songs: none of TitleThemeStart, TitleThemeBuildup,
//   TitleThemeMain and TitleThemeBreakdown plays a note on channel 0, ...
#include <sstream>
#include <string>
#include <vector>

#include "ostinato/layout.h"
#include "ostinato/title_format.h"

namespace ostinato {

// Adds to problems everything it finds instead of stopping at the first, so one run can report
// several notes and patterns. Broken rules are pushed with true and the message "Cannot write";
// the shifted scroll moment is pushed with false.
void check_title_table(const MusicState& state, const TablePlan& plan,
                       std::vector<LayoutProblem>* problems) {
  bool chain_plays = false;
  for (const SequencePlan& sequence : plan.sequences) {
    const auto found = state.songs.find(sequence.title);
    // A planned title without a song in state.songs is passed over and so does not count as
    // playing.
    if (found == state.songs.end()) continue;
    const Song& song = found->second;
    // TitleIntro is left out because the chain returns to the second song, not to the first. One
    // song with frames among the other four is enough.
    if (sequence.title != SongTitle::kTitleIntro && title_song_frames(song) != 0) {
      chain_plays = true;
    }
    for (size_t p = 0; p < song.patterns().size(); ++p) {
      const Pattern& pattern = song.patterns()[p];
      // The start shared by this pattern's messages. Patterns and notes are counted from 1 there,
      // so index 0 reads as pattern 1.
      std::ostringstream where;
      where << "Cannot write song " << sequence.title << ": pattern " << p + 1;
      const std::string envelope = title_envelope_problem(pattern);
      if (!envelope.empty()) problems->push_back({true, where.str() + ": " + envelope});
      for (Pattern::Channel channel : Pattern::kChannels) {
        const std::string length = title_length_problem(pattern, channel);
        if (!length.empty()) problems->push_back({true, where.str() + ": " + length});
        const std::vector<Note>& notes = pattern.notes(channel);
        // Each note that cannot be stored gets its own problem: three bad notes in a channel give
        // three messages.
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
  // This can be decided only after the loop has seen every planned song. A plan without sequences
  // ends up here too.
  if (!chain_plays) {
    problems->push_back(
        {true,
         "Cannot write the title-screen songs: none of TitleThemeStart, TitleThemeBuildup, "
         "TitleThemeMain and TitleThemeBreakdown plays a note on channel 0, and the title "
         "screen plays them one after the other, round and round, each until its channel 0 "
         "ends: the chain would go round forever within one frame"});
  }
  const uint64_t chain = title_chain_frames(state.songs);
  // Without a loaded image there is no earlier length to compare with. A longer and a shorter
  // chain are both reported, but changes that cancel out, such as 10 frames moved from one song to
  // the other, are not.
  if (state.loaded && chain != state.title_chain_frames_at_load) {
    std::ostringstream out;
    out << "TitleIntro and TitleThemeStart now last " << chain << " frames together, and "
        << state.title_chain_frames_at_load << " when the image was loaded: the title "
        << "screen scrolls its picture while TitleThemeStart plays and moves on when "
        << "TitleThemeMain starts, so that moment moves";
    problems->push_back({false, out.str()});
  }
}

}  // namespace ostinato
