// Which notes of a MIDI file each of the game's four voices plays (pulse 1, pulse 2, the
// triangle and the noise channel), and how a voice's notes become one line of single
// notes.
//
// A source is a track (t3: the third track chunk) or a channel (c10: MIDI channel 10,
// counted from 1 as sequencers show them); "-" gives a voice nothing. Without a choice:
// a file whose tracks are named "Pulse 1", "Pulse 2", "Triangle" and "Noise" (as
// soundcheck writes them) is read by those names; otherwise the first three melodic
// sources that have notes (the tracks of a file of several tracks, the channels of a
// single track; channel 10, the General MIDI drums, never counts as melodic) go to the
// pulses and the triangle by their average pitch, highest to pulse 1 and lowest to the
// triangle, and every note of channel 10 goes to the noise channel.
//
// Example:
//   auto chosen = parse_voice_sources("t2,t3,c4,c10");
//   absl::StatusOr<VoiceNotes> voices = assign_voices(file, *chosen, &report);
//   voices->notes[kTriangleVoice]            // the notes of channel 4
#ifndef TOOLS_TRANSCRIBE_VOICE_ASSIGNMENT_H_
#define TOOLS_TRANSCRIBE_VOICE_ASSIGNMENT_H_

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/report.h"

namespace ostinato {

// The voices, in the order of the pattern channels 0 to 3.
enum VoiceIndex : int { kPulse1Voice = 0, kPulse2Voice = 1, kTriangleVoice = 2, kNoiseVoice = 3 };
// The voices' names in messages: "pulse 1", "pulse 2", "triangle", "noise".
extern const char* const kVoiceNames[4];
// The track names soundcheck gives the voices: "Pulse 1", "Pulse 2", "Triangle", "Noise".
extern const char* const kVoiceTrackNames[4];
// General MIDI's percussion channel, counted from 0.
constexpr int kDrumChannel = 9;

// Where a voice takes its notes from.
struct VoiceSource {
  enum Kind { kNone, kTrack, kChannel } kind = kNone;
  int number = 0;  // the track or channel, counted from 0
  // "track 3 (Bass)", "channel 10", "nothing".
  std::string describe(const MidiFile& file) const;
};

// Parses the --voices text: four sources separated by commas, each "t<n>", "c<n>" (both
// counted from 1) or "-". InvalidArgument with what is wrong.
absl::StatusOr<std::array<VoiceSource, 4>> parse_voice_sources(absl::string_view text);

// The notes of each voice, as the file has them (chords and overlaps included), and where
// they came from.
struct VoiceNotes {
  std::array<std::vector<MidiNote>, 4> notes;
  std::array<std::string, 4> sources;  // VoiceSource::describe of each voice
  bool by_track_names = false;         // read by soundcheck's track names
};

// The notes of each voice of file: from the chosen sources when given, else as the file
// comment says.
// Melodic sources with notes that no voice takes are reported (whole-file items).
// InvalidArgument when chosen names a track or channel that the file does not have.
absl::StatusOr<VoiceNotes> assign_voices(const MidiFile& file,
                                         const std::optional<std::array<VoiceSource, 4>>& chosen,
                                         Report* report);

// Which note of a chord (notes starting on one tick) a voice keeps.
enum class ChordChoice { kHighest, kLowest };

// Makes notes (sorted by start) a line of single notes. Notes that start within window
// ticks after a note form a chord with it (some programs write a chord's notes a few
// ticks apart); of a chord only the highest (or lowest) note stays, at the chord's first
// tick, held as long as the longest, and the others are dropped and reported as "<name>
// dropped from a chord of <voice> (kept <name>)". A note still sounding when the next one
// starts is cut there; notes of no length are dropped. The noise voice keeps one hit per
// chord and reports nothing for the others.
std::vector<MidiNote> single_notes(std::vector<MidiNote> notes, VoiceIndex voice,
                                   ChordChoice choice, int64_t window, Report* report);

// The note name of MIDI key key: "C4" for 60, "C#-1" for 1.
std::string key_name(int key);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_VOICE_ASSIGNMENT_H_
