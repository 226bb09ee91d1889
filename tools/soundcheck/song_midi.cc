// Song events to a Standard MIDI File.
#include "tools/soundcheck/song_midi.h"

#include <vector>

#include "absl/log/log.h"
#include "tools/soundcheck/midi_writer.h"

namespace ostinato {
namespace {

// The names of the channel tracks.
constexpr const char* kTrackNames[4] = {"Pulse 1", "Pulse 2", "Triangle", "Noise"};

uint32_t ticks(int64_t frame) { return static_cast<uint32_t>(frame * kTicksPerFrame); }

}  // namespace

int midi_note(Voice voice, Pitch pitch) {
  switch (voice) {
    case Voice::kPulse:
      return pitch.note_number();
    case Voice::kTriangle:
      return pitch.note_number() - 12;
    case Voice::kNoise:
      break;
  }
  return kNoiseHitNote;
}

std::string song_midi(const SongEvents& events, const std::string& song_name) {
  const uint32_t end = ticks(events.length);
  std::vector<MidiTrack> tracks(5);
  tracks[0].add_name(0, song_name);
  tracks[0].add_tempo(0, kMicrosecondsPerQuarter);
  tracks[0].add_time_signature(0, 4, 2);
  tracks[0].end(end);
  for (Pattern::Channel channel : Pattern::kChannels) {
    MidiTrack& track = tracks[channel + 1];
    const Voice voice = voice_of(channel);
    const int midi_channel = kMidiChannels[channel];
    track.add_name(0, kTrackNames[channel]);
    if (voice == Voice::kPulse) track.add_program(0, midi_channel, kPulseProgram);
    if (voice == Voice::kTriangle) track.add_program(0, midi_channel, kTriangleProgram);
    int left_out = 0;
    for (const NoteEvent& event : events.channels[channel]) {
      const int note = midi_note(voice, event.pitch);
      if (note < 0 || note > 127) {
        ++left_out;
        continue;
      }
      track.add_note_on(ticks(event.start), midi_channel, note, kNoteOnVelocity);
      track.add_note_off(ticks(event.start + event.length), midi_channel, note,
                         kNoteOffVelocity);
    }
    if (left_out > 0) {
      LOG(WARNING) << "Left out of the MIDI file " << left_out << " note(s) of channel "
                   << channel << " whose note numbers lie outside 0 to 127";
    }
    track.end(end);
  }
  return midi_file(tracks, kTicksPerQuarter);
}

}  // namespace ostinato
