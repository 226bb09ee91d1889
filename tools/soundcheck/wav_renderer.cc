// Synthesis of the four voices and the WAV file.
#include "tools/soundcheck/wav_renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "tools/common/output.h"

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

namespace {

// A growing file in memory for libsndfile's virtual I/O: it seeks back to fill in the
// header's sizes, which a pipe would not allow.
struct MemoryFile {
  std::string bytes;
  sf_count_t position = 0;
};

sf_count_t memory_length(void* user) {
  return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->bytes.size());
}

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  MemoryFile* file = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_CUR   ? file->position
                          : whence == SEEK_END ? memory_length(user)
                                               : 0;
  if (base + offset < 0) return -1;
  file->position = base + offset;
  return file->position;
}

sf_count_t memory_read(void* destination, sf_count_t count, void* user) {
  MemoryFile* file = static_cast<MemoryFile*>(user);
  const sf_count_t size = memory_length(user);
  if (file->position >= size) return 0;
  const sf_count_t n = std::min(count, size - file->position);
  std::memcpy(destination, file->bytes.data() + file->position, static_cast<size_t>(n));
  file->position += n;
  return n;
}

sf_count_t memory_write(const void* source, sf_count_t count, void* user) {
  MemoryFile* file = static_cast<MemoryFile*>(user);
  const size_t end = static_cast<size_t>(file->position + count);
  if (end > file->bytes.size()) file->bytes.resize(end);
  std::memcpy(&file->bytes[static_cast<size_t>(file->position)], source,
              static_cast<size_t>(count));
  file->position += count;
  return count;
}

sf_count_t memory_tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

bool wav_bytes(const std::vector<int16_t>& samples, std::string* bytes, std::string* error) {
  SF_VIRTUAL_IO io = {memory_length, memory_seek, memory_read, memory_write, memory_tell};
  MemoryFile memory;
  memory.bytes.reserve(44 + 2 * samples.size());
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &memory);
  if (file == nullptr) {
    *error = sf_strerror(nullptr);
    return false;
  }
  const sf_count_t count = static_cast<sf_count_t>(samples.size());
  bool ok = sf_write_short(file, samples.data(), count) == count;
  if (!ok) *error = sf_strerror(file);
  if (sf_close(file) != 0 && ok) {
    ok = false;
    *error = "cannot finish the file";
  }
  if (ok) *bytes = std::move(memory.bytes);
  return ok;
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples,
               std::string* error) {
  std::string bytes;
  return wav_bytes(samples, &bytes, error) && write_output(path, bytes, error);
}

}  // namespace ostinato
