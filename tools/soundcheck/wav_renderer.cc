// Synthesis of the four voices and the WAV file.
#include "tools/soundcheck/wav_renderer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace ostinato {
namespace {

// Each voice's share of full scale in the mix; together they stay below 1.
constexpr float kPulseLevel = 0.2f;
constexpr float kTriangleLevel = 0.25f;
constexpr float kNoiseLevel = 0.15f;
// The noise volume falls one of its 15 steps every kNoiseStepSeconds.
constexpr double kNoiseStepSeconds = 1.0 / 120.0;

// The correction that smooths a unit step at phase 0 over the samples next to it
// (polynomial band-limited step), for a wave that advances step per sample: this keeps a
// square wave's high harmonics from folding back as tones that it does not have.
double step_correction(double phase, double step) {
  if (phase < step) {
    const double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    const double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// The triangle's 32 steps, 0 to 15.
int triangle_step(int index) { return index < 16 ? 15 - index : index - 16; }

// Adds one pulse or triangle note to mix, from sample first to sample last (excluded).
void add_tone(Voice voice, Pitch pitch, int64_t first, int64_t last, std::vector<float>& mix) {
  const double step = voice_frequency(voice, pitch) / kSampleRate;
  double phase = 0.0;
  for (int64_t i = first; i < last; ++i) {
    float value;
    if (voice == Voice::kPulse) {
      double square = phase < 0.5 ? 1.0 : -1.0;
      const double falling = phase + 0.5 - std::floor(phase + 0.5);
      square += step_correction(phase, step) - step_correction(falling, step);
      value = kPulseLevel * static_cast<float>(square);
    } else {
      const int level = triangle_step(static_cast<int>(phase * 32.0));
      value = kTriangleLevel * (static_cast<float>(level) - 7.5f) / 7.5f;
    }
    mix[i] += value;
    phase += step;
    phase -= std::floor(phase);
  }
}

// Adds one noise hit to mix; the shift register goes on from hit to hit.
void add_hit(int64_t first, int64_t last, uint16_t& shift_register, std::vector<float>& mix) {
  const double shifts_per_sample = kCpuClock / kNoisePeriod / kSampleRate;
  double shifts = 0.0;
  for (int64_t i = first; i < last; ++i) {
    const double seconds = static_cast<double>(i - first) / kSampleRate;
    const int volume = 15 - static_cast<int>(seconds / kNoiseStepSeconds);
    if (volume <= 0) break;
    // The chip sends its volume out while bit 0 is clear, 0 while it is set.
    const float level = (shift_register & 1) == 0 ? 1.0f : -1.0f;
    mix[i] += kNoiseLevel * level * static_cast<float>(volume) / 15.0f;
    for (shifts += shifts_per_sample; shifts >= 1.0; shifts -= 1.0) {
      const uint16_t feedback = (shift_register ^ (shift_register >> 1)) & 1;
      shift_register = static_cast<uint16_t>((shift_register >> 1) | (feedback << 14));
    }
  }
}

}  // namespace

int64_t frame_sample(int64_t frame) {
  // 44100 / 60.0988 = 441000000 / 600988.
  return (frame * 441000000 + 300494) / 600988;
}

double voice_frequency(Voice voice, Pitch pitch) {
  const double period = static_cast<double>(pitch.value()) + 1.0;
  switch (voice) {
    case Voice::kPulse:
      return kCpuClock / (16.0 * period);
    case Voice::kTriangle:
      return kCpuClock / (32.0 * period);
    case Voice::kNoise:
      break;
  }
  return kCpuClock / kNoisePeriod;
}

std::vector<int16_t> render_samples(const SongEvents& events, Progress* progress) {
  std::vector<float> mix(static_cast<size_t>(frame_sample(events.length)), 0.0f);
  uint16_t shift_register = 1;
  size_t done = 0;
  size_t total = 0;
  for (const std::vector<NoteEvent>& channel : events.channels) total += channel.size();
  for (Pattern::Channel channel : Pattern::kChannels) {
    const Voice voice = voice_of(channel);
    for (const NoteEvent& event : events.channels[channel]) {
      const int64_t first = frame_sample(event.start);
      const int64_t last = frame_sample(event.start + event.length);
      if (voice == Voice::kNoise) {
        add_hit(first, last, shift_register, mix);
      } else {
        add_tone(voice, event.pitch, first, last, mix);
      }
      if (progress != nullptr) progress->update(static_cast<double>(++done) / total);
    }
  }
  std::vector<int16_t> samples(mix.size());
  for (size_t i = 0; i < mix.size(); ++i) {
    const float scaled = std::round(std::clamp(mix[i], -1.0f, 1.0f) * 32767.0f);
    samples[i] = static_cast<int16_t>(scaled);
  }
  if (progress != nullptr) progress->finish();
  return samples;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples,
               std::string* error) {
  // Opening the file here gives the system's reason when it cannot be written; a folder
  // is named as such on every system (Windows' open says only "Permission denied").
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = std::strerror(EISDIR);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // libsndfile leaves the descriptor open; it is closed here whatever happens.
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (file == nullptr) {
    *error = sf_strerror(nullptr);
    ::close(fd);
    return false;
  }
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  bool ok = sf_write_short(file, samples.data(), count) == count;
  if (!ok) *error = sf_strerror(file);
  if (sf_close(file) != 0 && ok) {
    ok = false;
    *error = "cannot finish the file";
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    *error = std::strerror(errno);
  }
  return ok;
}

}  // namespace ostinato
