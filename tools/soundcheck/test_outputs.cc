// Reading back WAV files through libsndfile and MIDI files through the tests' reader.
#include "tools/soundcheck/test_outputs.h"

#include <sndfile.h>

#include "tools/soundcheck/midi_reader.h"

namespace ostinato {
namespace test {

Wave read_wave(const std::string& path, size_t first) {
  Wave wave;
  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) return wave;
  std::vector<short> samples(static_cast<size_t>(info.frames));
  // The count is what was decoded, not what the header claims; the buffer has one short per frame,
  // as a mono file needs.
  wave.samples = static_cast<long>(sf_read_short(file, samples.data(), info.frames));
  sf_close(file);
  int sign = 0;
  for (size_t i = first; i < samples.size(); ++i) {
    const short s = samples[i];
    const int now = s > 0 ? 1 : s < 0 ? -1 : 0;
    if (now != 0 && sign != 0 && now != sign) ++wave.crossings;
    // A zero sample keeps the previous sign, so 5, 0, -3 counts one crossing and 5, 0, 4 none.
    if (now != 0) sign = now;
  }
  return wave;
}

std::vector<std::string> notes_of(const std::string& bytes, size_t track) {
  MidiFile file;
  std::string error;
  if (!read_midi(bytes, &file, &error)) return {"unreadable: " + error};
  std::vector<std::string> lines;
  for (const MidiEvent& e : file.tracks.at(track)) {
    // The mask drops the channel and the bit that tells 0x80 from 0x90, so note offs and ons of
    // all 16 channels pass: 0x91 gives 0x80, while 0xb0 gives 0xa0.
    if ((e.status & 0xe0) == 0x80) {
      lines.push_back(std::to_string(e.tick) + " " + std::to_string(e.status) + " " +
                      std::to_string(e.data[0]));
    }
  }
  return lines;
}

}  // namespace test
}  // namespace ostinato
