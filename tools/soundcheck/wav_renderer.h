// A song's events as sound: the console's four voices synthesized at 44100 samples a
// second, mixed, and written as a 16-bit PCM mono WAV file through libsndfile (made in
// memory, or written block by block as it is made; either can go to a pipe).
//
// The voices, each note starting its wave afresh:
//   pulse     a square wave of 50 % duty at 1789773 / (16 (t + 1)) hertz, its edges
//             band-limited so that high notes do not alias
//   triangle  the 32-step wave 15, 14, ..., 0, 0, 1, ..., 15 at 1789773 / (32 (t + 1))
//             hertz: an octave below a pulse of the same period t
//   noise     a hit is a burst of the 15-bit shift register (feedback bit 0 xor bit 1,
//             clocked every kNoisePeriod processor cycles) whose volume falls from 15 to
//             0 in 15 steps of 1/120 s, cut at the note's end
// Frame f starts at sample round(f * 44100 / 60.0988).
//
// Example:
//   std::vector<int16_t> samples = render_samples(events);
//   std::string error;
//   if (!write_wav("out/x.wav", samples, &error)) ...   // error: "Permission denied"
#ifndef TOOLS_SOUNDCHECK_WAV_RENDERER_H_
#define TOOLS_SOUNDCHECK_WAV_RENDERER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "absl/functional/function_ref.h"
#include "ostinato/music/pitch.h"
#include "tools/soundcheck/progress.h"
#include "tools/soundcheck/song_events.h"

namespace ostinato {

// Samples per second of the file.
constexpr int kSampleRate = 44100;
// The NTSC processor clock in hertz, which drives the sound chip.
constexpr double kCpuClock = 1789773.0;
// Processor cycles between two shifts of the noise register: a mid-range noise period.
constexpr int kNoisePeriod = 202;

// The first sample of frame: round(frame * 44100 / 60.0988), computed in integers.
int64_t frame_sample(int64_t frame);
// The frequency in hertz at which voice plays period pitch (noise: the register's clock).
double voice_frequency(Voice voice, Pitch pitch);

// The mixed samples of the whole song, frame_sample(events.length) of them. Reports to
// progress, when given, as the channels are rendered.
std::vector<int16_t> render_samples(const SongEvents& events, Progress* progress = nullptr);

// The WAV file of samples, 16-bit PCM, one channel, kSampleRate, in *bytes. False with
// libsndfile's reason in *error when it cannot be made.
bool wav_bytes(const std::vector<int16_t>& samples, std::string* bytes, std::string* error);

// Writes samples to path as that WAV file, by write_output (tools/common/output.h): "-" is
// standard output. Returns false with the reason in error (the system's, or libsndfile's)
// when that fails.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples,
               std::string* error);

// The blocks of a WAV file's samples: blocks(put) gives the samples to put in turn, and
// returns "" when it gave them all, else why not; put returns false when the file could
// not take them, and the blocks then stop.
using PutSamples = absl::FunctionRef<bool(const int16_t* samples, size_t count)>;
using SampleBlocks = absl::FunctionRef<std::string(PutSamples put)>;

// The same WAV file of count samples, written as blocks gives them, so that its bytes are
// never held whole: its header, with the sizes that count makes, goes out first (libsndfile
// writes a header again at the end, which must come out the same), then the samples in
// blocks. Fails, with blocks' reason in *error, when blocks does, and when it gives
// another number of samples than count.
bool write_wav_blocks(const std::string& path, int64_t count, SampleBlocks blocks,
                      std::string* error);

}  // namespace ostinato

#endif  // TOOLS_SOUNDCHECK_WAV_RENDERER_H_
