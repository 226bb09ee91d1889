// Synthesis of the four voices and the WAV file.
#include "tools/soundcheck/wav_renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

#include "ostinato/image/file_io.h"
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

namespace {

// libsndfile's virtual I/O for a WAV file that goes out as it is written. libsndfile
// writes the header first, with sizes that are not known yet, then the samples in order,
// and at the end seeks back to write the header again with its sizes. The sizes are known
// here from the start (count samples): the first header goes out with them, the samples
// follow in blocks, and the header written at the end must be the one that went out.
class StreamedWav {
 public:
  StreamedWav(int64_t count, PutPiece put)
      : data_bytes_(2 * static_cast<uint64_t>(std::max<int64_t>(count, 0))), put_(put) {}

  // After sf_open_virtual: the header written so far gets its sizes and goes out.
  bool send_header() {
    header_ = std::move(pending_);
    pending_.clear();
    rewritten_ = header_;
    const size_t size = header_.size();
    if (size < 44 || header_.compare(0, 4, "RIFF") != 0 || header_.compare(8, 4, "WAVE") != 0 ||
        header_.compare(size - 8, 4, "data") != 0) {
      return fail("libsndfile began the file otherwise than with a WAV header");
    }
    put_le32(4, static_cast<uint64_t>(size) + data_bytes_ - 8);
    put_le32(size - 4, data_bytes_);
    return put(header_);
  }

  // After sf_close: the bytes not sent yet go out; false unless the file came out whole,
  // as its header says.
  bool finish() {
    if (!put(pending_)) return false;
    pending_.clear();
    if (static_cast<uint64_t>(sent_) != header_.size() + data_bytes_) {
      return fail("the samples came out otherwise than counted");
    }
    if (rewritten_ != header_) {
      return fail("libsndfile ended the file with another WAV header than the one that went out");
    }
    return problem_.empty();
  }

  bool put_failed() const { return put_failed_; }
  const std::string& problem() const { return problem_; }

  // The virtual I/O, with the object as its user data.
  static sf_count_t length(void* user) { return self(user)->end(); }
  static sf_count_t seek(sf_count_t offset, int whence, void* user) {
    StreamedWav* file = self(user);
    const sf_count_t base = whence == SEEK_CUR   ? file->position_
                            : whence == SEEK_END ? file->end()
                                                 : 0;
    if (base + offset < 0) return -1;
    file->position_ = base + offset;
    return file->position_;
  }
  static sf_count_t read(void* /*destination*/, sf_count_t /*count*/, void* /*user*/) {
    return 0;  // nothing that went out can be read back
  }
  static sf_count_t write(const void* source, sf_count_t count, void* user) {
    return self(user)->take(static_cast<const char*>(source), count) ? count : 0;
  }
  static sf_count_t tell(void* user) { return self(user)->position_; }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;  // bytes per piece put
  static StreamedWav* self(void* user) { return static_cast<StreamedWav*>(user); }

  sf_count_t end() const { return sent_ + static_cast<sf_count_t>(pending_.size()); }

  // Bytes at position_: the next ones of the file, or a change of the header.
  bool take(const char* bytes, sf_count_t count) {
    const size_t n = static_cast<size_t>(count);
    if (position_ == end()) {
      pending_.append(bytes, n);
      position_ += count;
      if (sent_ > 0 && pending_.size() >= kBlock) {
        if (!put(pending_)) return false;
        pending_.clear();
      }
      return true;
    }
    // Anything else rewrites the header: the one written last must be the one that went
    // out (finish compares them).
    const size_t at = static_cast<size_t>(position_);
    std::string& header = sent_ == 0 ? pending_ : rewritten_;
    if (at + n > header.size()) {
      return fail("libsndfile wrote into the samples that went out already");
    }
    header.replace(at, n, bytes, n);
    position_ += count;
    return true;
  }

  void put_le32(size_t at, uint64_t value) {
    for (size_t i = 0; i < 4; ++i) {
      header_[at + i] = static_cast<char>(static_cast<uint8_t>(value >> (8 * i)));
    }
  }

  bool put(const std::string& bytes) {
    if (put_failed_) return false;
    if (bytes.empty()) return true;
    if (!put_(bytes)) put_failed_ = true;
    sent_ += static_cast<sf_count_t>(bytes.size());
    return !put_failed_;
  }

  bool fail(const char* problem) {
    if (problem_.empty()) problem_ = problem;
    return false;
  }

  const uint64_t data_bytes_;
  PutPiece put_;
  std::string header_;   // the header as it went out
  std::string rewritten_;  // the header as libsndfile wrote it last
  std::string pending_;  // the bytes after sent_, not sent yet
  sf_count_t sent_ = 0;  // bytes that went out
  sf_count_t position_ = 0;
  bool put_failed_ = false;
  std::string problem_;
};

// Makes the WAV file of count samples from blocks into put; the reason when it fails,
// "" when it was made or when put failed (the save then gives the system's reason).
std::string stream_wav(int64_t count, SampleBlocks blocks, PutPiece put) {
  StreamedWav stream(count, put);
  SF_VIRTUAL_IO io = {StreamedWav::length, StreamedWav::seek, StreamedWav::read,
                      StreamedWav::write, StreamedWav::tell};
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &stream);
  if (file == nullptr) return sf_strerror(nullptr);
  std::string problem;
  if (!stream.send_header()) {
    problem = stream.problem();
  } else {
    std::string write_problem;  // libsndfile's, or the stream's
    problem = blocks([&](const int16_t* samples, size_t n) {
      const sf_count_t want = static_cast<sf_count_t>(n);
      if (sf_write_short(file, samples, want) == want) return true;
      write_problem = stream.problem().empty() ? sf_strerror(file) : stream.problem();
      return false;
    });
    if (problem.empty()) problem = write_problem;
  }
  if (sf_close(file) != 0 && problem.empty()) problem = "cannot finish the file";
  if (problem.empty() && !stream.finish()) problem = stream.problem();
  return stream.put_failed() ? "" : problem;
}

}  // namespace

bool write_wav_blocks(const std::string& path, int64_t count, SampleBlocks blocks,
                      std::string* error) {
  return write_output_pieces(
      path, [&](PutPiece put) { return stream_wav(count, blocks, put); }, error);
}

}  // namespace ostinato
