// Fuzz target: arbitrary bytes as a MIDI file for transcribe. The reader refuses them or
// returns notes that make sense (each ends at or after its start, channels 0 to 15, keys
// 0 to 127); a file it reads is then transcribed as TownTheme, which refuses it or gives
// a song whose sequence names its patterns and whose durations the game can store; so
// does the title engine's reading of soundcheck's marks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "absl/strings/string_view.h"
#include "fuzz/fuzz_support.h"
#include "tools/transcribe/midi_file.h"
#include "tools/transcribe/title_transcription.h"
#include "tools/transcribe/transcription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ostinato;
  fuzz::install_fatal_trap();
  const absl::string_view bytes(reinterpret_cast<const char*>(data), size);
  const absl::StatusOr<MidiFile> file = read_midi_file(bytes);
  if (!file.ok()) {
    fuzz::check(!file.status().message().empty(), "a refusal without a reason");
    return 0;
  }
  fuzz::check(file->division > 0, "a division of no ticks");
  for (const MidiTrackData& track : file->tracks) {
    for (const MidiNote& note : track.notes) {
      fuzz::check(note.start <= note.end, "a note that ends before it starts");
      fuzz::check(note.channel >= 0 && note.channel < 16, "a channel out of range");
      fuzz::check(note.key >= 0 && note.key < 128, "a key out of range");
      fuzz::check(note.end <= file->end, "a note past the file's end");
    }
  }
  // The title engine's reading from soundcheck's marks refuses or gives a whole song.
  for (bool intro : {false, true}) {
    const absl::StatusOr<Song> title = title_song_from_marks(*file, intro);
    if (!title.ok()) continue;
    for (Byte entry : title->sequence()) {
      fuzz::check(entry.value() < title->pattern_count(), "a title entry without a pattern");
    }
  }
  TranscribeOptions options;
  options.song = "TownTheme";
  const absl::StatusOr<Transcription> t = transcribe_midi(*file, options, nullptr);
  if (!t.ok()) return 0;
  for (Byte entry : t->song.sequence()) {
    fuzz::check(entry.value() < t->song.pattern_count(), "a sequence entry without a pattern");
  }
  for (const Pattern& pattern : t->song.patterns()) {
    for (Pattern::Channel channel : Pattern::kChannels) {
      for (const Note& note : pattern.notes(channel)) {
        fuzz::check(note.has_duration_code(), "a duration the game cannot store");
      }
    }
  }
  return 0;
}
