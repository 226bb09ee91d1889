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
  // A negative count is raised to 0 first, since cast to size_t it would ask for an enormous
  // reservation.
  samples->reserve(static_cast<size_t>(std::max<int64_t>(sample_count, 0)));
  playback.error = play_nsf_blocks(
      nsf, track, sample_count, muted, progress,
      [samples](const int16_t* block, size_t count) {
        samples->insert(samples->end(), block, block + count);
        return true;
      },
      &playback.warning);
  return playback;
}

std::string play_nsf_blocks(const std::string& nsf, int track, int64_t sample_count, int muted,
                            Progress* progress, TakeSamples take, std::string* warning) {
  warning->clear();
  Music_Emu* opened = nullptr;
  gme_err_t err = gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &opened,
                                kSampleRate);
  // Takes ownership straight after the open, so that every return below frees the emulator.
  std::unique_ptr<Music_Emu, EmuDeleter> emu(opened);
  if (err == nullptr) {
    // Set before the track starts, so that the settings hold from its first sample.
    gme_set_autoload_playback_limit(emu.get(), 0);
    gme_ignore_silence(emu.get(), 1);
    gme_mute_voices(emu.get(), muted);
    err = gme_start_track(emu.get(), track);
  }
  std::vector<short> block(2 * kBlockFrames);
  std::vector<int16_t> mono(kBlockFrames);
  int64_t played = 0;
  // The last block is cut to what remains: 4097 samples are played as 4096 and then 1. A count of
  // 0 or less plays nothing and is no error.
  while (err == nullptr && played < sample_count) {
    const int64_t frames = std::min(kBlockFrames, sample_count - played);
    // gme_play counts single 16-bit values, not stereo frames, hence the factor of two.
    err = gme_play(emu.get(), static_cast<int>(2 * frames), block.data());
    if (err != nullptr) break;
    for (int64_t i = 0; i < frames; ++i) {
      // The sum is taken as int, so two loud channels cannot overflow before the halving.
      mono[i] = static_cast<int16_t>((block[2 * i] + block[2 * i + 1]) / 2);
    }
    played += frames;
    // A stop asked for by take is not an error: it returns "" at once, with the warning left empty
    // and progress not finished.
    if (!take(mono.data(), static_cast<size_t>(frames))) return "";
    if (progress != nullptr) {
      progress->update(static_cast<double>(played) / static_cast<double>(sample_count));
    }
  }
  if (err != nullptr) return err;
  // Reached only without an error, so the emulator is open here.
  const char* said = gme_warning(emu.get());
  if (said != nullptr) *warning = said;
  if (progress != nullptr) progress->finish();
  return "";
}

}  // namespace ostinato
