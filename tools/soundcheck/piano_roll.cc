// A song's picture: the intro and the theme one after the other.
#include "tools/soundcheck/piano_roll.h"

namespace ostinato {

// Puts songs end to end on one frame axis. pattern_marks times a song's patterns from frame 0,
// append_part moves marks and events to the roll's current end, and roll_events hands the joined
// notes back as one song. An intro therefore has to be appended before its theme.
Rom::SongTitle intro_of(Rom::SongTitle title) {
  using T = Rom::SongTitle;
  switch (title) {
    case T::kTitleThemeStart:
      return T::kTitleIntro;
    case T::kOverworldTheme:
      return T::kOverworldIntro;
    case T::kTownTheme:
      return T::kTownIntro;
    case T::kPalaceTheme:
      return T::kPalaceIntro;
    case T::kGreatPalaceTheme:
      return T::kGreatPalaceIntro;
    default:
      return T::kNone;
  }
}

std::vector<PatternMark> pattern_marks(const Rom& rom, const Song& song, bool title_engine,
                                       const std::string& name) {
  std::vector<PatternMark> marks;
  int64_t frame = 0;
  for (Byte entry : song.sequence()) {
    if (entry.value() >= song.pattern_count()) continue;
    const Pattern& pattern = song.patterns()[entry.value()];
    marks.push_back(PatternMark{frame, entry.value() + 1, name});
    // Channel 0 alone moves the clock: if it yields no notes, the next mark falls on the same
    // frame.
    for (const Note& note : pattern.notes(Pattern::kChannel0)) {
      frame += title_engine ? note.title_frames()
                            : frame_length(rom, pattern.tempo(), note.duration());
    }
  }
  return marks;
}

void append_part(PianoRoll& roll, const SongEvents& events,
                 const std::vector<PatternMark>& marks) {
  for (size_t lane = 0; lane < roll.lanes.size(); ++lane) {
    for (NoteEvent event : events.channels[lane]) {
      event.start += roll.length;
      roll.lanes[lane].push_back(event);
    }
  }
  for (PatternMark mark : marks) {
    mark.frame += roll.length;
    roll.patterns.push_back(mark);
  }
  // Grown last, because the notes and marks above move by the old length: after a 10-frame intro,
  // a theme note at 2 lands at 12.
  roll.length += events.length;
}

SongEvents roll_events(const PianoRoll& roll) {
  SongEvents events;
  events.channels = roll.lanes;
  events.length = roll.length;
  return events;
}

}  // namespace ostinato
