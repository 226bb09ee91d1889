// A title-screen song read back, in the title engine's format, from a MIDI file that
// soundcheck --game_engine wrote of it (song_midi.h, title_song_midi): its frames (a
// quarter note of 24 frames), its tracks by soundcheck's names, a pattern from each
// marker to the next with the marker's two envelope bases, and the marks of the voices'
// tracks for rests, length commands, noise sounds and the noise channel's repeats.
//
// Example:
//   absl::StatusOr<Song> song = title_song_from_marks(file, /*intro=*/false);
//   dump_song("TitleThemeStart", *song);   // "pattern 0x00 0x18", "G4.2 A4 r B4 C5.4", ...
#ifndef TOOLS_TRANSCRIBE_TITLE_TRANSCRIPTION_H_
#define TOOLS_TRANSCRIBE_TITLE_TRANSCRIPTION_H_

#include "absl/status/statusor.h"
#include "ostinato/music/song.h"
#include "tools/transcribe/midi_file.h"

namespace ostinato {

// The song of file; intro: it is TitleIntro, whose pulse 2 track is channel 0's echo and
// leaves channel 1 empty. InvalidArgument when the file has no pattern markers or lacks
// one of soundcheck's four tracks, a note lasts a length the title engine cannot set, or
// the marks name more than 255 patterns or sequence entries.
absl::StatusOr<Song> title_song_from_marks(const MidiFile& file, bool intro);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_TITLE_TRANSCRIPTION_H_
