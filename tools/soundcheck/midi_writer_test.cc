/*
 * Checks the writer's output byte by byte against sequences worked out by hand, from the inside
 * out: first the variable-length numbers, then the events of one track, then whole files. The
 * later layers rest on the earlier ones, since each delta time and meta length is a
 * variable-length number and each track chunk wraps a track's events. A failure in the first test
 * therefore tends to explain failures in the others.
 */
#include "tools/soundcheck/midi_writer.h"

#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

TEST(MidiWriterTest, VariableLengthNumbers) {
  struct Case {
    uint32_t value;
    std::vector<uint8_t> bytes;
  };
  // The values sit on both sides of each change in size: 0x7f is the last to fit one byte, 0x3fff
  // two and 0x1fffff three.
  const Case cases[] = {
      {0x00, {0x00}},
      {0x40, {0x40}},
      {0x7f, {0x7f}},
      {0x80, {0x81, 0x00}},  // the smallest two-byte number
      {0x2000, {0xc0, 0x00}},
      {0x3fff, {0xff, 0x7f}},
      {0x4000, {0x81, 0x80, 0x00}},
      {0x1fffff, {0xff, 0xff, 0x7f}},
      {0x200000, {0x81, 0x80, 0x80, 0x00}},
      {0x0fffffff, {0xff, 0xff, 0xff, 0x7f}},  // the largest
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out = {0xaa};  // appended after what is there
    put_variable_length(c.value, out);
    std::vector<uint8_t> expected = {0xaa};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(out, expected) << std::hex << c.value;
  }
}

TEST(MidiWriterTest, TrackEventsWithDeltaTimes) {
  MidiTrack track;
  track.add_name(0, "Hi");
  track.add_tempo(0, 399342);        // 0x0617ee
  track.add_time_signature(0, 4, 2);
  track.add_program(0, 1, 80);
  track.add_note_on(0, 1, 69, 100);
  // 200 is 1 * 128 + 72, so the delta is 0x81 0x48.
  track.add_note_off(200, 1, 69, 64);  // delta 200: two bytes
  track.add_note_on(200, 9, 38, 100);
  track.add_note_off(224, 9, 38, 64);
  // The end falls after the last note off, so its delta is 300 - 224 = 76, or 0x4c.
  track.end(300);
  EXPECT_THAT(track.events(),
              ElementsAreArray(std::vector<uint8_t>{
                  0x00, 0xff, 0x03, 0x02, 'H', 'i',            // track name
                  0x00, 0xff, 0x51, 0x03, 0x06, 0x17, 0xee,    // tempo
                  0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,  // 4/4
                  0x00, 0xc1, 0x50,                             // program, channel 1
                  0x00, 0x91, 0x45, 0x64,                       // note on
                  0x81, 0x48, 0x81, 0x45, 0x40,                 // note off after 200
                  0x00, 0x99, 0x26, 0x64,                       // percussion channel
                  0x18, 0x89, 0x26, 0x40,
                  0x4c, 0xff, 0x2f, 0x00,                       // end after 76
              }));
  EXPECT_EQ(track.last_tick(), 300u);
}

TEST(MidiWriterTest, FileIsHeaderAndTrackChunks) {
  MidiTrack a;
  a.end(0);
  MidiTrack b;
  b.add_note_on(0, 0, 60, 1);
  b.end(1);
  const std::string two = midi_file({a, b}, 96);
  // The explicit length is needed because the bytes contain zeros, at which a plain string literal
  // would stop: 14 for the header, then 8 of chunk header with 4 and with 8 of events.
  EXPECT_EQ(two, std::string("MThd\0\0\0\x06\0\x01\0\x02\0\x60"
                             "MTrk\0\0\0\x04\0\xff\x2f\0"
                             "MTrk\0\0\0\x08\0\x90\x3c\x01\x01\xff\x2f\0",
                             14 + 12 + 16));
  // One track makes a file of format 0.
  const std::string one = midi_file({a}, 480);
  EXPECT_EQ(one.substr(0, 14), std::string("MThd\0\0\0\x06\0\0\0\x01\x01\xe0", 14));
}

}  // namespace
}  // namespace ostinato
