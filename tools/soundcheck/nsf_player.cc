// libgme: open the NSF in memory, start the track, play it in blocks.
#include "tools/soundcheck/nsf_player.h"

#include <gme/gme.h>

#include <algorithm>
#include <memory>

#include "tools/soundcheck/wav_renderer.h"

namespace ostinato {
namespace {

// Stereo sample frames played per call; libgme gives two equal channels for the NES.
constexpr int64_t kBlockFrames = 4096;

struct EmuDeleter {
  void operator()(Music_Emu* emu) const { gme_delete(emu); }
};

}  // namespace

NsfPlayback play_nsf(const std::string& nsf, int track, int64_t sample_count, int muted,
                     Progress* progress) {
  NsfPlayback playback;
  std::vector<int16_t>* samples = &playback.samples;
  Music_Emu* opened = nullptr;
  gme_err_t err = gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &opened,
                                kSampleRate);
  std::unique_ptr<Music_Emu, EmuDeleter> emu(opened);
  if (err == nullptr) {
    gme_set_autoload_playback_limit(emu.get(), 0);
    gme_ignore_silence(emu.get(), 1);
    gme_mute_voices(emu.get(), muted);
    err = gme_start_track(emu.get(), track);
  }
  samples->reserve(static_cast<size_t>(std::max<int64_t>(sample_count, 0)));
  std::vector<short> block(2 * kBlockFrames);
  while (err == nullptr && static_cast<int64_t>(samples->size()) < sample_count) {
    const int64_t frames =
        std::min(kBlockFrames, sample_count - static_cast<int64_t>(samples->size()));
    err = gme_play(emu.get(), static_cast<int>(2 * frames), block.data());
    for (int64_t i = 0; err == nullptr && i < frames; ++i) {
      samples->push_back(static_cast<int16_t>((block[2 * i] + block[2 * i + 1]) / 2));
    }
    if (progress != nullptr) {
      progress->update(static_cast<double>(samples->size()) / static_cast<double>(sample_count));
    }
  }
  if (err != nullptr) {
    playback.error = err;
    return playback;
  }
  const char* warning = gme_warning(emu.get());
  if (warning != nullptr) playback.warning = warning;
  if (progress != nullptr) progress->finish();
  return playback;
}

}  // namespace ostinato
