// A reader of Standard MIDI Files, format 0 and 1 (format 2 is read too, its tracks laid
// side by side), into what a transcription needs: each track's notes with their start and
// end ticks, its name, and the file's tempo map, time signatures, markers and text events.
//
// File layout (all numbers big-endian): a header chunk "MThd" of 6 bytes (format, track
// count, division), then chunks; "MTrk" chunks hold events, chunks of other types are
// skipped. An event is a variable-length delta time and a message: a channel message
// (running status allowed: data bytes reuse the status before them), a system exclusive
// event (0xf0 or 0xf7, a length and its bytes, skipped) or a meta event (0xff type length
// data). The meta events read are 0x01 text, 0x03 track name, 0x06 marker, 0x2f end of
// track, 0x51 tempo and 0x58 time signature; the others are skipped.
//
// Division: ticks per quarter note when bit 15 is clear. With bit 15 set it is SMPTE time,
// frames per second (24, 25, 29 for 29.97 drop frame, 30) and ticks per frame; such a file
// is read as ticks of a quarter note of 500 ms (120 beats a minute, the file's tempo
// events are meaningless there and are dropped): division = round(fps * ticks per frame /
// 2), every tick scaled to it.
//
// Example:
//   absl::StatusOr<MidiFile> file = read_midi_file(bytes);
//   if (!file.ok()) ...                   // "track 2 (at byte 0x30) claims 900 bytes, ..."
//   file->tracks[1].notes[0].start        // the first note's tick
#ifndef TOOLS_TRANSCRIBE_MIDI_FILE_H_
#define TOOLS_TRANSCRIBE_MIDI_FILE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"

namespace ostinato {

// One sounding note: a note on and the note off (or note on of velocity 0) that ends it.
struct MidiNote {
  int64_t start = 0;  // ticks
  int64_t end = 0;    // ticks, at least start
  int channel = 0;    // 0 to 15; 9 is General MIDI's percussion
  int key = 0;        // 0 to 127, 60 is middle C
  int velocity = 0;   // 1 to 127
};

// A text-like meta event at tick.
struct MidiText {
  int64_t tick = 0;
  std::string text;
};

// A tempo change: microseconds per quarter note from tick on.
struct MidiTempo {
  int64_t tick = 0;
  int64_t microseconds_per_quarter = 500000;
};

// A time signature from tick on: numerator / 2^denominator_power.
struct MidiTimeSignature {
  int64_t tick = 0;
  int numerator = 4;
  int denominator_power = 2;
};

// One track chunk.
struct MidiTrackData {
  std::string name;              // the first track name event, or empty
  std::vector<MidiNote> notes;   // by start, then by key
  std::vector<MidiText> texts;   // text events (0x01), in file order
  int64_t end = 0;               // the tick of the end of track event
};

// A whole file. Tempo changes, time signatures and markers of every track are gathered
// here, sorted by tick (a stable sort: file order among equal ticks).
struct MidiFile {
  int format = 0;
  int division = 96;      // ticks per quarter note
  bool smpte = false;     // whether the division was SMPTE time (see the file comment)
  std::string smpte_description;  // "25 frames a second, 40 ticks a frame"
  std::vector<MidiTrackData> tracks;
  std::vector<MidiTempo> tempos;
  std::vector<MidiTimeSignature> time_signatures;
  std::vector<MidiText> markers;
  // The last tick of the file: the latest end of track or note end.
  int64_t end = 0;
};

// Reads bytes as a Standard MIDI File. InvalidArgument, naming the track and the byte
// offset, when they are not one: no "MThd" header, a header or chunk cut short, a track
// that claims more bytes than the file holds, a data byte with no status byte before it,
// a delta time or length of more than four bytes, format 0 with other than one track, a
// division of 0 ticks or an SMPTE rate other than 24, 25, 29 or 30. Notes still sounding
// at their track's end end there; a note off without a note on is skipped.
absl::StatusOr<MidiFile> read_midi_file(absl::string_view bytes);

}  // namespace ostinato

#endif  // TOOLS_TRANSCRIBE_MIDI_FILE_H_
