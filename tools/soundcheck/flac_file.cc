// FLAC files through libsndfile.
#include "tools/soundcheck/flac_file.h"

#include <sndfile.h>

#include <cstdio>

#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {

bool flac_supported() {
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  // This checks the same rate, channel count and format that write_flac opens with, and creates no
  // file.
  return sf_format_check(&info) != 0;
}

bool write_flac(const std::string& path, const std::vector<int16_t>& samples,
                std::string* error) {
  SF_INFO info = {};
  info.samplerate = kSampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    *error = sf_strerror(nullptr);
    return false;
  }
  const sf_count_t written =
      sf_write_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  bool ok = written == static_cast<sf_count_t>(samples.size());
  // The reason must be read before sf_close, which frees the handle that holds it.
  if (!ok) *error = sf_strerror(file);
  // Closing finishes the encoding, so it can fail after a full write. It runs after a short write
  // too, and the earlier reason is then kept.
  if (sf_close(file) != 0 && ok) {
    *error = "cannot finish the file";
    ok = false;
  }
  if (!ok) std::remove(path.c_str());
  return ok;
}

}  // namespace ostinato
