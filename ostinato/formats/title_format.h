// The title screen engine's note data, its encoder beside its decoder, and its rules.
//
// The title-screen table is laid out as the main engine's (slots, sequences, records,
// note data), its records always the 8-byte form: byte 0 is 0, then the note pointer, the
// offsets of channels 2, 1 and 3, and the envelope bases of channels 0 and 1 where the
// main engine has its voicing bytes (a Pattern keeps them there). The note bytes differ
// (title_tables.h): a length command 0x80 + i sets the channel's length, which holds
// across notes and patterns; any other byte is a note of that length. Channel 0 ends with
// 0x00; channels 1 and 2 last exactly as long as channel 0 and have no end byte; the noise
// channel ends with 0x00 when it is shorter, and then loops.
//
// Example:
//   TitleChannelReader reader(image, tables);
//   int length = 0;   // no length set yet
//   reader.read(Address(0x18524), Pattern::kChannel0, 0, &length, nullptr).notes
//   // 83 30 38 3e 85 48 00: C4.4 E4 G4 C5.8, 160 frames
#ifndef OSTINATO_FORMATS_TITLE_FORMAT_H_
#define OSTINATO_FORMATS_TITLE_FORMAT_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/image/image.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/music/note.h"
#include "ostinato/music/pattern.h"
#include "ostinato/image/region.h"
#include "ostinato/music/song.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/util.h"

namespace ostinato {

// The three envelope bases, the volume and duty curves a record can name.
constexpr std::array<uint8_t, 3> kTitleEnvelopeBases = {0x00, 0x18, 0x30};

// One channel as read: its notes, and the frames they last (lengths that no note text
// writes, 11 and 10 frames, counted too).
struct TitleChannel {
  std::vector<Note> notes;
  uint64_t frames = 0;
};

// Decodes title-engine note bytes.
class TitleChannelReader {
 public:
  // Valid while image and tables live.
  TitleChannelReader(const Image& image, const TitleTables& tables)
      : image_(image), tables_(tables) {}

  // The notes of channel at address: up to the 0x00 byte on channel 0, until they last
  // frames frames on the others (the noise channel also stops at its 0x00), and at most
  // 256 bytes or to the end of the image (both logged at WARNING). *length is the channel's
  // length in frames as it comes in (0: none set yet) and as the notes leave it. Each byte
  // read is added to *touched when touched is not null.
  TitleChannel read(Address address, Pattern::Channel channel, uint64_t frames, int* length,
                    ByteSet* touched) const;

 private:
  const Image& image_;
  const TitleTables& tables_;
};

// The bytes of one channel: a length command before each note that has one of its own
// (explicit_length), that starts the channel, or whose duration differs from the note
// before; then the note's byte; and 0x00 after them when pad. A note that cannot be stored
// (title_unstorable) is written as a rest.
std::vector<Byte> encode_title_channel(const std::vector<Note>& notes, Pattern::Channel channel,
                                       const TitleTables& tables, bool pad);
// A pattern's note data, its four channels one after the other with their end bytes;
// *channel_bytes gets the bytes of each channel.
std::vector<Byte> encode_title_note_data(const Pattern& pattern, const TitleTables& tables,
                                         std::array<uint64_t, 4>* channel_bytes);
// Whether the channel ends with 0x00: channel 0 always, the noise channel when it has
// notes and is shorter than channel 0.
bool title_pad(const Pattern& pattern, Pattern::Channel channel);

// The frames that the channel's notes last (Note::title_frames).
uint64_t title_frames(const Pattern& pattern, Pattern::Channel channel);
// The frames that a song lasts, playing its sequence once: channel 0 of each pattern.
uint64_t title_song_frames(const Song& song);
// What the title screen's chain of songs lasts, in frames: it plays TitleIntro, then
// TitleThemeStart to TitleThemeBreakdown, then from TitleThemeStart on again.
struct TitleTimes {
  // TitleIntro and TitleThemeStart together: from the title screen's start to where its
  // picture stops scrolling.
  uint64_t start = 0;
  // TitleThemeStart to TitleThemeBreakdown, the part that repeats.
  uint64_t loop = 0;
};
// The times of the title-screen songs that songs holds (a missing one lasts no frame).
TitleTimes title_times(const SongMap& songs);
// Why note cannot be stored on channel of a title-screen pattern, completing
// "note <k> (<note>) "; empty when it can.
std::string title_unstorable(const Note& note, Pattern::Channel channel,
                             const TitleTables& tables);
// Why the pattern's envelope bases cannot be stored: "the envelope base 0x20 of channel 0
// is none of ..."; empty when both are one of kTitleEnvelopeBases.
std::string title_envelope_problem(const Pattern& pattern);
// Why the channel's length breaks the engine's rules: channels 1 and 2 with notes not as
// long as channel 0, a noise channel longer than it ("channel 1 lasts 24 frames and
// channel 0 32: ..."); empty when it keeps them.
std::string title_length_problem(const Pattern& pattern, Pattern::Channel channel);

}  // namespace ostinato

#endif  // OSTINATO_FORMATS_TITLE_FORMAT_H_
