#include "tools/soundcheck/wav_renderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "testing/pitches.h"
#include "testing/temp_dir.h"

namespace ostinato {
namespace {

using test::kA4;

// The number of sign changes between samples that are not 0.
int zero_crossings(const std::vector<int16_t>& samples, size_t first, size_t last) {
  int count = 0;
  int sign = 0;
  for (size_t i = first; i < last; ++i) {
    const int s = samples[i] > 0 ? 1 : samples[i] < 0 ? -1 : 0;
    if (s != 0 && sign != 0 && s != sign) ++count;
    if (s != 0) sign = s;
  }
  return count;
}

// One past the last sample that is not 0; 0 when all are.
size_t sound_end(const std::vector<int16_t>& samples) {
  size_t end = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] != 0) end = i + 1;
  }
  return end;
}

SongEvents one_note(Pattern::Channel channel, int64_t note_frames, int64_t song_frames) {
  SongEvents events;
  events.length = song_frames;
  events.channels[channel] = {NoteEvent{0, note_frames, kA4}};
  return events;
}

TEST(WavRendererTest, FramesStartOnTheNearestSample) {
  EXPECT_EQ(frame_sample(0), 0);
  EXPECT_EQ(frame_sample(1), 734);   // 733.79
  EXPECT_EQ(frame_sample(24), 17611);
  EXPECT_EQ(frame_sample(60), 44028);  // 44027.5 rounds up
  EXPECT_EQ(frame_sample(600988), 441000000);  // 10000 seconds exactly
}

TEST(WavRendererTest, VoiceFrequencies) {
  EXPECT_NEAR(voice_frequency(Voice::kPulse, kA4), 440.3969, 1e-4);
  EXPECT_NEAR(voice_frequency(Voice::kTriangle, kA4), 220.1984, 1e-4);  // an octave down
}

TEST(WavRendererTest, PulseNoteHasItsLengthAndFundamental) {
  // 24 frames of sound, then 6 of silence.
  const std::vector<int16_t> samples = render_samples(one_note(Pattern::kChannel0, 24, 30));
  ASSERT_EQ(samples.size(), 22014u);  // 30 frames
  EXPECT_EQ(sound_end(samples), 17611u);
  EXPECT_EQ(samples[0], 0);  // the rising edge, smoothed
  EXPECT_EQ(samples[10], 6553);  // a fifth of full scale
  // 440.4 Hz for 17611 samples: 351.7 half periods.
  EXPECT_NEAR(zero_crossings(samples, 0, samples.size()), 351.7, 1.0);
}

TEST(WavRendererTest, TriangleNoteSoundsAnOctaveLower) {
  const std::vector<int16_t> samples = render_samples(one_note(Pattern::kChannel2, 24, 24));
  ASSERT_EQ(samples.size(), 17611u);
  EXPECT_NEAR(zero_crossings(samples, 0, samples.size()), 175.9, 1.0);
  // The wave starts at its top step, 15 of 0 to 15.
  EXPECT_EQ(samples[0], 8192);
}

TEST(WavRendererTest, NoiseHitDecaysOrIsCutAtTheNoteEnd) {
  // A long note: the burst dies out after 15 steps of 1/120 s, 5512.5 samples.
  const std::vector<int16_t> decayed = render_samples(one_note(Pattern::kChannel3, 24, 24));
  EXPECT_GT(sound_end(decayed), 5400u);
  EXPECT_LE(sound_end(decayed), 5513u);
  EXPECT_GT(zero_crossings(decayed, 0, 5400), 100);  // noise, not a tone
  // A one-frame note ends the burst early.
  const std::vector<int16_t> cut = render_samples(one_note(Pattern::kChannel3, 1, 24));
  EXPECT_GT(sound_end(cut), 700u);
  EXPECT_LE(sound_end(cut), 734u);
}

TEST(WavRendererTest, WritesSixteenBitMonoWav) {
  test::TempDir dir;
  const std::string path = dir.file("a.wav");
  const std::vector<int16_t> samples = {0, 1, -1, 32767, -32768};
  std::string error;
  ASSERT_TRUE(write_wav(path, samples, &error)) << error;

  SF_INFO info = {};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.frames, 5);
  std::vector<int16_t> back(5);
  EXPECT_EQ(sf_read_short(file, back.data(), 5), 5);
  EXPECT_EQ(back, samples);
  sf_close(file);
  // The canonical 44-byte header and two bytes a sample.
  EXPECT_EQ(test::read_file(path).size(), 44u + 10u);
}

// Gives samples to put in blocks of block samples; "" when put took them all.
std::string in_blocks(const std::vector<int16_t>& samples, size_t block, PutSamples put) {
  for (size_t i = 0; i < samples.size(); i += block) {
    if (!put(samples.data() + i, std::min(block, samples.size() - i))) return "stopped";
  }
  return "";
}

TEST(WavRendererTest, BlocksMakeTheSameFileAsTheWholeSamples) {
  // Past the 64 KiB that the stream holds back, in blocks that do not divide it.
  std::vector<int16_t> samples(70000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(static_cast<int>(i * 7919 % 65536) - 32768);
  }
  test::TempDir dir;
  std::string error;
  ASSERT_TRUE(write_wav(dir.file("whole.wav"), samples, &error)) << error;
  const std::string whole = test::read_file(dir.file("whole.wav"));
  struct Case {
    size_t count;  // samples written
    size_t block;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 1}, Case{5, 2}, Case{70000, 1}, Case{70000, 4096},
                        Case{70000, 70000}}) {
    SCOPED_TRACE(testing::Message() << c.count << " samples in blocks of " << c.block);
    const std::vector<int16_t> part(samples.begin(), samples.begin() + c.count);
    std::string expected = whole;
    if (c.count != samples.size()) {
      ASSERT_TRUE(write_wav(dir.file("part.wav"), part, &error)) << error;
      expected = test::read_file(dir.file("part.wav"));
    }
    const std::string path = dir.file("blocks.wav");
    ASSERT_TRUE(write_wav_blocks(
        path, static_cast<int64_t>(c.count),
        [&](PutSamples put) { return in_blocks(part, c.block, put); }, &error))
        << error;
    EXPECT_EQ(test::read_file(path), expected);
  }
}

TEST(WavRendererTest, BlocksRefuseAnotherCountAndKeepTheOldFile) {
  test::TempDir dir;
  const std::string path = dir.file("a.wav");
  std::string error;
  ASSERT_TRUE(write_wav(path, {1, 2, 3}, &error)) << error;
  const std::string before = test::read_file(path);
  const std::vector<int16_t> samples(100000, 5);
  for (const int64_t count : {int64_t{99999}, int64_t{100001}}) {
    SCOPED_TRACE(count);
    EXPECT_FALSE(write_wav_blocks(
        path, count, [&](PutSamples put) { return in_blocks(samples, 1000, put); }, &error));
    EXPECT_EQ(error, "the samples came out otherwise than counted");
    EXPECT_EQ(test::read_file(path), before);
  }
  // The blocks' own reason stops the save.
  EXPECT_FALSE(write_wav_blocks(
      path, 3, [](PutSamples) { return std::string("no sound"); }, &error));
  EXPECT_EQ(error, "no sound");
  EXPECT_EQ(test::read_file(path), before);
}

TEST(WavRendererTest, UnwritablePathGivesTheSystemsReason) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(write_wav(dir.file("missing/a.wav"), {0}, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(write_wav(dir.path(), {0}, &error));
  EXPECT_EQ(error, "Is a directory");
  const auto one = [](PutSamples put) { return in_blocks({0}, 1, put); };
  EXPECT_FALSE(write_wav_blocks(dir.file("missing/a.wav"), 1, one, &error));
  EXPECT_EQ(error, "No such file or directory");
#ifndef _WIN32
  EXPECT_FALSE(write_wav_blocks("/dev/full", 1, one, &error));
  EXPECT_EQ(error, "No space left on device");
#endif
}

}  // namespace
}  // namespace ostinato
