// Each part of the music format as an encoder and decoder pair, round-tripped through a
// small Image without a Rom: the note byte in both kinds of the main engine, a channel's note
// data, the metadata record and the sequence.
#include "ostinato/formats/music_format.h"

#include <array>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "ostinato/image/image.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/formats/pitch_table.h"
#include "testing/pitches.h"
#include "testing/rom_builder.h"

namespace ostinato {
namespace {

using ::ostinato::test::kA4;
using ::ostinato::test::kC4;
using ::ostinato::test::kE4;
using ::ostinato::test::kGs3;
using ::ostinato::test::kRest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr Engine kMain = Engine::main_engine();
constexpr Engine kGame = Engine::game_main_engine();

// r, r, C4, E4, A4, G#3: a rebuilt table's two rests, then four pitches.
PitchLUT small_lut() {
  PitchLUT lut;
  for (Pitch pitch : {kRest, kRest, kC4, kE4, kA4, kGs3}) lut.add_pitch(pitch);
  return lut;
}

std::vector<Note> notes(const char* text) { return Pattern::parse_notes(text); }

TEST(NoteCodecTest, NotesSurviveEncodingAndDecodingOnEveryChannel) {
  const PitchLUT lut = small_lut();
  const std::vector<Note> melody = notes("C4.4 E4.2 A4.t2 r.6 C4.8 r.1 x.t4 A4.3");
  for (Engine engine : {kMain, kGame}) {
    const NoteCodec codec(lut, engine);
    for (Pattern::Channel channel : Pattern::kChannels) {
      for (const Note& note : melody) {
        if (!engine.unstorable(note, channel).empty()) continue;  // r.1 on the noise channel
        const Byte b = codec.encode(note, channel);
        EXPECT_NE(b.value(), 0) << note << " channel " << channel;
        // The noise channel plays every sounding note as its one hit.
        const bool hit = engine.is_noise(channel) && !note.pitch().is_rest();
        const Note played = hit ? Note(noise_pitch(), note.duration()) : note;
        EXPECT_EQ(codec.decode(b, channel), played) << note << " channel " << channel;
      }
    }
  }
}

// A channel's bytes are its notes' bytes, one by one, however long it is and whatever it
// repeats (the bytes of notes met before are kept in a small table), padded with 0 when
// asked.
TEST(NoteCodecTest, AChannelOfAnyLengthIsItsNotesBytes) {
  const PitchLUT lut = small_lut();
  const std::vector<Note> melody =
      notes("C4.4 E4.2 A4.t2 r.6 C4.8 r.1 x.t4 A4.3 C4.5 G4.4 D1.2 E4 C4.t2 r.4");
  for (Engine engine : {kMain, kGame}) {
    const NoteCodec codec(lut, engine);
    for (Pattern::Channel channel : Pattern::kChannels) {
      for (const size_t length : {size_t{0}, size_t{13}, size_t{255}, size_t{256}, size_t{5000}}) {
        SCOPED_TRACE(std::to_string(length) + " notes on channel " + std::to_string(channel));
        std::vector<Note> long_channel;
        std::vector<Byte> expected = {Byte(0x5a)};  // a byte before them, kept
        for (size_t i = 0; i < length; ++i) {
          // The melody again and again, each time a note further, and with periods of
          // every value in turn, which collide in the table of known bytes.
          const Note note = i % 3 == 2 ? Note(Pitch(static_cast<uint16_t>(i * 7)),
                                              melody[i % melody.size()].duration())
                                       : melody[(i + i / melody.size()) % melody.size()];
          long_channel.push_back(note);
          expected.push_back(codec.encode(note, channel));
        }
        for (const bool pad : {false, true}) {
          std::vector<Byte> bytes = {Byte(0x5a)};
          encode_channel(codec, long_channel, pad, channel, &bytes);
          std::vector<Byte> want = expected;
          if (pad) want.push_back(Byte(0));
          EXPECT_EQ(bytes, want) << pad;
        }
      }
    }
  }
}

// On random patterns, channel 3 ends with a 0 byte exactly when it lasts, but less than
// channel 0, as the clock (in ticks, or in frames of a length table) counts each note,
// whatever the codes, those of the title engine and no code among them.
TEST(NoteDataTest, Channel3IsPaddedWhenTheClockFindsItShorter) {
  const PitchLUT lut = small_lut();
  const NoteCodec codec(lut, kMain);
  Image image;
  for (int i = 0; i < kNoteLengthTableRows * kNoteLengthRowSize; ++i) {
    image.putc(kNoteLengthTableAddress + i, Byte(static_cast<uint8_t>(1 + 37 * i % 50)));
  }
  const Note::Duration kMainCodes[] = {Note::kOne, Note::kTwo, Note::kThree, Note::kFour,
                                       Note::kSix, Note::kEight, Note::kTripletTwo,
                                       Note::kTripletFour};
  const Note::Duration kOtherCodes[] = {Note::kNoCode, Note::kTen, Note::kTwelve,
                                        Note::kSixteen};
  std::mt19937 random(5);
  const auto pick = [&random](size_t n) { return static_cast<size_t>(random() % n); };
  int padded = 0;
  for (int round = 0; round < 400; ++round) {
    // Most rounds of main-engine codes only; one in four with another code somewhere.
    // Half of them of short channels, half of channels of 30 to 60 notes (counted
    // another way).
    const bool others = round % 4 == 3;
    const size_t most = round % 2 == 0 ? 9 : 31;
    const size_t least = round % 2 == 0 ? 0 : 30;
    std::array<std::vector<Note>, 4> channels;
    for (std::vector<Note>& channel : channels) {
      for (size_t n = least + pick(most); n > 0; --n) {
        const Note::Duration code = others && pick(6) == 0
                                        ? kOtherCodes[pick(std::size(kOtherCodes))]
                                        : kMainCodes[pick(std::size(kMainCodes))];
        channel.emplace_back(kC4, code);
      }
    }
    const Pattern pattern(Byte(0x18), channels[0], channels[1], channels[2], channels[3]);
    const Byte tempo(static_cast<uint8_t>(8 * pick(6)));
    for (const NoteClock& clock : {NoteClock::ticks(), NoteClock::frames(image, tempo)}) {
      std::array<uint64_t, 4> channel_bytes;
      const std::vector<Byte> bytes = encode_note_data(codec, pattern, clock, &channel_bytes);
      const uint64_t length3 = clock.length(channels[3]);
      const bool pad = length3 != 0 && length3 < clock.length(channels[0]);
      padded += pad;
      EXPECT_EQ(channel_bytes[3], channels[3].size() + (pad ? 1 : 0)) << "round " << round;
      EXPECT_EQ(bytes.size(), channel_bytes[0] + channel_bytes[1] + channel_bytes[2] +
                                  channel_bytes[3]);
    }
  }
  EXPECT_GT(padded, 50);  // both outcomes are met often
  EXPECT_LT(padded, 750);
}

TEST(NoteCodecTest, BytesSurviveDecodingAndEncoding) {
  const PitchLUT lut = small_lut();
  const NoteCodec main(lut, kMain);
  // Slots 1 to 5 hold distinct entries; a rest's byte at slot 0 is its first slot.
  for (uint8_t b : {0x04, 0x86, 0x48, 0xc1, 0x0b, 0x80, 0xc0}) {
    EXPECT_EQ(main.encode(main.decode(Byte(b), Pattern::kChannel0), Pattern::kChannel0), Byte(b))
        << static_cast<int>(b);
  }
  // The one-unit rest in slot 0 would be the end byte: it takes the second rest slot.
  EXPECT_EQ(main.encode(Note(kRest, Note::kOne), Pattern::kChannel0), Byte(0x02));
  EXPECT_EQ(main.encode_plain(Note(kRest, Note::kOne)), Byte(0x00));

  // The game's noise channel: offset 0 is a rest, every other offset the noise hit.
  const NoteCodec game(lut, kGame);
  EXPECT_EQ(game.decode(Byte(0xc0), Pattern::kChannel3), Note(kRest, Note::kFour));
  EXPECT_EQ(game.decode(Byte(0xc4), Pattern::kChannel3), Note(noise_pitch(), Note::kFour));
  EXPECT_EQ(game.decode(Byte(0xc4), Pattern::kChannel2), Note(kC4, Note::kFour));
  EXPECT_EQ(game.encode(Note(kRest, Note::kFour), Pattern::kChannel3), Byte(0xc0));
  EXPECT_EQ(game.encode(Note(kRest, Note::kFour), Pattern::kChannel0), Byte(0xc0));
  EXPECT_EQ(game.encode(Note(noise_pitch(), Note::kTwo), Pattern::kChannel3), Byte(0x8a));
  EXPECT_EQ(game.encode(Note(kRest, Note::kOne), Pattern::kChannel3), Byte(0x00));
}

TEST(NoteCodecTest, AChannelSurvivesTheImage) {
  const PitchLUT lut = small_lut();
  for (Engine engine : {kMain, kGame}) {
    const NoteCodec codec(lut, engine);
    for (Pattern::Channel channel : Pattern::kChannels) {
      const std::vector<Note> played = notes(channel == Pattern::kChannel3 ? "x.2 r.4 x.t2"
                                                                           : "C4.4 r.1 E4.2");
      std::vector<Byte> bytes;
      encode_channel(codec, played, /*pad=*/true, channel, &bytes);
      ASSERT_EQ(bytes.size(), played.size() + 1);
      EXPECT_EQ(bytes.back(), Byte(0));
      Image image;
      image.write(Address(0x1a100), bytes);
      ByteSet touched;
      const MusicReader reader(image, lut, engine);
      EXPECT_EQ(reader.read_notes(Address(0x1a100), 0, &touched, channel), played)
          << "channel " << channel;
      EXPECT_EQ(touched.span().begin, Address(0x1a100));
      EXPECT_EQ(touched.span().end, Address(0x1a100) + static_cast<int64_t>(bytes.size()));
      EXPECT_EQ(touched.size(), bytes.size());
    }
  }
}

// The period in pitch table entry s of period_image(): all 61 differ.
uint16_t period_at(int s) { return static_cast<uint16_t>(2000 - 30 * s); }

// The pitch table of an image whose 61 entries are period_at(0) to period_at(60), as read
// from it.
PitchLUT lut_of_periods() {
  std::vector<uint16_t> periods;
  for (int s = 0; s < kPitchTableEntries; ++s) periods.push_back(period_at(s));
  const Image image =
      Image::from_file_bytes(
          test::RomBuilder().standard_loaders().pitch_table(periods).file_bytes());
  return read_pitch_table(image, kPitchTableAddress);
}

TEST(NoteByteTest, Decode) {
  const PitchLUT lut = lut_of_periods();
  const NoteCodec codec(lut, kMain);
  const struct {
    uint8_t byte;
    Note::Duration code;
    int slot;
    int length;
  } cases[] = {
      {0x83, Note::kTripletTwo, 1, 32},
      {0x3e, Note::kOne, 31, 24},  // duration bits all clear
      {0xff, Note::kTripletFour, 31, 64},
      {0x01, Note::kSix, 0, 144},
      {0x54, Note::kThree, 10, 72},
      {0x41, Note::kEight, 0, 192},
      {0xc0, Note::kFour, 0, 96},
      {0x80, Note::kTwo, 0, 48},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const Note note = codec.decode_plain(Byte(c.byte));
    EXPECT_EQ(note.duration(), c.code);
    EXPECT_EQ(note.pitch(), Pitch(period_at(c.slot)));
    EXPECT_EQ(note.length(), c.length);
  }
}

TEST(NoteByteTest, Encode) {
  const PitchLUT lut = lut_of_periods();
  const NoteCodec codec(lut, kMain);
  EXPECT_EQ(codec.encode_plain(Note(Pitch(period_at(5)), Note::kThree)), Byte(0x4a));
  EXPECT_EQ(codec.encode_plain(Note(Pitch(period_at(31)), Note::kOne)), Byte(0x3e));
  EXPECT_EQ(codec.encode_plain(Note(Pitch(period_at(1)), 32)), Byte(0x83));
  // A pitch that the table lacks takes offset 0.
  EXPECT_EQ(codec.encode_plain(Note(Pitch(1), Note::kFour)), Byte(0xc0));
  // A length without a code is or-ed in as 0xff.
  EXPECT_EQ(codec.encode_plain(Note(Pitch(period_at(3)), 120)), Byte(0xff));
}

TEST(NoteByteTest, EveryNoteByteEncodesBackToItself) {
  const PitchLUT lut = lut_of_periods();
  const NoteCodec codec(lut, kMain);
  for (int b = 1; b <= 0xff; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(codec.encode_plain(codec.decode_plain(Byte(static_cast<uint8_t>(b)))),
              Byte(static_cast<uint8_t>(b)));
  }
}

// The noise channel's byte as the game's engine reads and writes it, through the pitch
// table of an image.
TEST(NoiseNoteTest, DecodesAndEncodesByTheEngineRule) {
  // The image's pitch table as read: slot 0 F2, slot 1 A4, slot 2 the rest, slot 3 C5.
  const Image image = Image::from_file_bytes(
      test::RomBuilder().standard_loaders().pitch_table({1280, 253, 0, 427}).file_bytes());
  const PitchLUT lut = read_pitch_table(image, kPitchTableAddress);
  const NoteCodec codec(lut, kGame);
  struct Case {
    uint8_t byte;
    const char* note;
  };
  const Case kCases[] = {
      {0xc0, "r.4"},     // offset 0, whatever slot 0 holds
      {0x41, "r.8"},     // offset 0 with the code 0x41
      {0x02, "G#3.1"},   // slot 1 holds A4: still the noise hit
      {0x04, "G#3.1"},   // slot 2 holds the rest: still the noise hit
      {0xff, "G#3.t4"},  // slot 31, past the table
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(codec.decode_noise(Byte(c.byte)).to_string(), c.note) << int{c.byte};
  }
  EXPECT_EQ(noise_pitch(), Pattern::parse_notes("x1").front().pitch());
  EXPECT_EQ(noise_pitch().to_string(), "G#3");
  // A rest goes to offset 0 and any other note to its pitch's slot.
  EXPECT_EQ(codec.encode_noise(Note(Pitch(), Note::Duration(0xc0))), Byte(0xc0));
  EXPECT_EQ(codec.encode_noise(Note(Pitch(0), Note::Duration(0x00))), Byte(0x00));
  EXPECT_EQ(codec.encode_noise(Note(Pitch(427), Note::Duration(0x80))), Byte(0x86));
}

TEST(MetadataTest, RecordsSurviveTheImage) {
  Metadata tempo{};
  tempo.tempo = Byte(0x18);
  tempo.note_data = Address(0x1a3f0);
  tempo.channel_offsets = {Byte(0), Byte(0x05), Byte(0x09), Byte(0)};
  Metadata voicing = tempo;
  voicing.tempo = Byte(0);
  voicing.voicing1 = Byte(0x31);
  voicing.voicing2 = Byte(0x7f);
  voicing.channel_offsets[Pattern::kChannel3] = Byte(0x0c);
  for (const Metadata& metadata : {tempo, voicing}) {
    const std::vector<Byte> bytes = encode_metadata(metadata);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(metadata.size()));
    Image image;
    image.write(Address(0x1a010), bytes);
    const Metadata read = decode_metadata(image, Address(0x1a010));
    EXPECT_EQ(read, metadata);
    EXPECT_EQ(encode_metadata(read), bytes);
  }
  // Bytes 3, 4 and 5 hold channels 2, 1 and 3; the pointer leaves out the bank base.
  EXPECT_THAT(encode_metadata(voicing),
              ElementsAre(Byte(0), Byte(0xf0), Byte(0xa3), Byte(0x09), Byte(0x05), Byte(0x0c),
                          Byte(0x31), Byte(0x7f)));
}

TEST(MetadataTest, APatternsRecordPointsAtEachChannel) {
  // Channel 0: 2 notes and its end byte; channel 1: none; channel 2: 1; channel 3 shorter
  // than channel 0: 1 and its end byte.
  const Pattern pattern(Byte(0x20), notes("C4.4 E4.4"), {}, notes("A4.8"), notes("x.2"));
  const Metadata metadata = metadata_of(pattern, Address(0x1a200));
  EXPECT_EQ(metadata.tempo, Byte(0x20));
  EXPECT_EQ(metadata.note_data, Address(0x1a200));
  EXPECT_THAT(metadata.channel_offsets, ElementsAre(Byte(0), Byte(0), Byte(3), Byte(4)));
}

TEST(SequenceTest, SequencesSurviveTheImage) {
  const std::vector<Byte> offsets = {Byte(0x12), Byte(0x18), Byte(0x12), Byte(0x1e)};
  const std::vector<Byte> bytes = encode_sequence(offsets);
  EXPECT_THAT(bytes, ElementsAre(Byte(0x12), Byte(0x18), Byte(0x12), Byte(0x1e), Byte(0)));
  Image image;
  image.write(Address(0x1a008), bytes);
  bool ended = false;
  ByteSet touched;
  EXPECT_EQ(decode_sequence(image, Address(0x1a008), 255, &ended, &touched), offsets);
  EXPECT_TRUE(ended);
  EXPECT_EQ(touched.span().end, Address(0x1a008 + 5));
  // Without its end byte within max_entries, a sequence stops there.
  ByteSet cut;
  EXPECT_THAT(decode_sequence(image, Address(0x1a008), 2, &ended, &cut),
              ElementsAre(Byte(0x12), Byte(0x18)));
  EXPECT_FALSE(ended);
  EXPECT_EQ(cut.span().begin, Address(0x1a008));
  EXPECT_EQ(cut.span().end, Address(0x1a00a));
  // A sequence that is its end byte alone has no entries and touches that byte.
  ByteSet end_only;
  EXPECT_THAT(decode_sequence(image, Address(0x1a00c), 255, &ended, &end_only), IsEmpty());
  EXPECT_TRUE(ended);
  EXPECT_EQ(end_only.span().begin, Address(0x1a00c));
  EXPECT_EQ(end_only.span().end, Address(0x1a00d));
  // Past the end of the image every byte reads 0xff: max_entries entries, no end byte.
  EXPECT_EQ(decode_sequence(image, Address(Image::kSize), 255, &ended, nullptr),
            std::vector<Byte>(255, Byte(0xff)));
  EXPECT_FALSE(ended);
  // One that starts in the image's last bytes runs on past its end the same way.
  image.write(Address(Image::kSize - 2), {Byte(0x30), Byte(0x31)});
  std::vector<Byte> straddling(255, Byte(0xff));
  straddling[0] = Byte(0x30);
  straddling[1] = Byte(0x31);
  EXPECT_EQ(decode_sequence(image, Address(Image::kSize - 2), 255, &ended, nullptr),
            straddling);
  EXPECT_FALSE(ended);
}

TEST(SequenceTest, ASongsEntriesNameItsPatternsRecords) {
  Song song;
  song.add_pattern(Pattern());                                             // 6 bytes
  song.add_pattern(Pattern(Byte(1), Byte(2), {}, {}, {}, {}));             // 8 bytes
  song.add_pattern(Pattern());
  song.set_sequence({Byte(2), Byte(0), Byte(1), Byte(7)});
  EXPECT_THAT(sequence_offsets(song, Byte(0x20)),
              ElementsAreArray({Byte(0x2e), Byte(0x20), Byte(0x26), Byte(0xff)}));
}

}  // namespace
}  // namespace ostinato
