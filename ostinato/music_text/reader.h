// The music text reader: reads a whole music text into a value, the songs it fills, the
// song tables it moves and every message about it, each at its place; nothing of an image
// changes until a caller applies that value.
//
// A music text is a list of command lines; the four lines after a "pattern" line are note
// lines, one per channel, in the note text of Pattern::parse_notes. Example:
//
//   song TownTheme          empties TownTheme; the following lines fill it
//   transpose -12           every later note an octave lower (until the next song)
//   pattern 0x18            a pattern of tempo 0x18 ("pattern 0x8a 0x05": voicing bytes)
//   C5.4 E5 G5 C6           channel 0
//   E4.4 G4 C5 E5           channel 1
//   C3.8 C3                 channel 2
//   r.8 r                   channel 3
//   sequence 1 1            plays pattern 1 twice
//   loader Town 0xa3ca      moves the town song table to CPU address 0xa3ca
//
// Lines whose first non-blank character is '#' are comments. Every message about a line
// starts with its place, "<music text>:<line>:<column>: " (the column where one is known),
// as compilers write it.
//
// Example:
//   const MusicTextRead read = read_music_text(input, "town.txt", target);
//   for (const TextMessage& m : read.messages) ...;   // progress, warnings and errors
//   if (read.refused()) ...;                          // read.refusal_text() says why
#ifndef OSTINATO_MUSIC_TEXT_READER_H_
#define OSTINATO_MUSIC_TEXT_READER_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "absl/base/log_severity.h"
#include "absl/strings/string_view.h"
#include "ostinato/formats/music_format.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/image/util.h"
#include "ostinato/music/pitch_lut.h"
#include "ostinato/music/song.h"
#include "ostinato/music_text/text_buffer.h"
#include "ostinato/music_text/text_lines.h"

namespace ostinato {

// The name that places give a music text read from standard input.
inline constexpr char kStdinName[] = "<stdin>";

// A place in a music text: a line (from 1; 0 for none) and a column of it (from 1; 0 for
// none).
struct TextPlace {
  uint64_t line = 0;
  size_t column = 0;
  // "<name>:<line>:<column>: ", without the column when it is 0; "" without a line.
  std::string text(const std::string& name) const;
};

// One message of the reader: progress (INFO, no place), a warning (WARNING) or a doubt
// about a pattern number (ERROR).
struct TextMessage {
  absl::LogSeverity severity;
  TextPlace place;
  std::string message;  // without its place
  // The message with its place first, as it is logged.
  std::string text(const std::string& name) const { return place.text(name) + message; }
};

// A "loader" line: the table of the loader at loader moves to address, a CPU address of
// the music bank (Rom::move_song_table).
struct LoaderMove {
  Address loader;
  Address address;
  TextPlace place;  // of the loader name
  // The index of the message before which the move is carried out: the messages before
  // it were logged first (MusicTextRead::messages.size() when it comes after them all).
  size_t before_message;
};

// What a music text is read against: the image's engine, and what its notes are measured
// and tuned by. The references must outlive the reading.
struct TextTarget {
  Engine engine;                    // the main engine's (Rom::engine); per title for_title
  const Image& image;               // its note length table, when channels count frames
  const PitchLUT& pitch_lut;        // its tuning, when the engine keeps pitch slots
  const TitleTables& title_tables;  // the title engine's tables
};

// A music text as read: every line carried out up to the end of the text, or up to the
// first line that could not be, which is the refusal.
struct MusicTextRead {
  std::string name;  // the text's name in places
  // Each song that a song line named, as the text left it (a song line empties it).
  SongMap songs;
  // Where the text gave the notes of those songs, for refusals of the layout.
  TextLines text_lines;
  std::vector<LoaderMove> loader_moves;  // in text order
  // In text order. Progress lines are kept only while INFO lines are logged
  // (info_logged), so that a quiet run builds none.
  std::vector<TextMessage> messages;
  std::optional<TextMessage> refusal;  // the first line not carried out (its severity FATAL)

  bool refused() const { return refusal.has_value(); }
  // The refusal's message, place first; "" when the whole text was carried out.
  std::string refusal_text() const { return refusal ? refusal->text(name) : ""; }
};

// Reads the whole music text from input, called name in places, against target: "song"
// lines empty songs, "pattern" lines append patterns, "sequence" lines set play orders,
// "loader" lines move song tables, "transpose" lines shift later patterns. Doubtful input
// becomes a warning or an error message; reading stops at the first line that cannot be
// carried out, whose refusal is kept.
MusicTextRead read_music_text(std::istream& input, const std::string& name,
                              const TextTarget& target);

// Logs message of the text called name: at its severity, and an INFO one only while INFO
// lines are logged.
void log_text_message(const TextMessage& message, const std::string& name);

// One line of input up to its end, a line feed, a carriage return or both (CR LF), which
// is dropped; the empty string at the end of the input, which then fails. A read error
// sets the stream's badbit.
std::string read_line(std::istream& input);
// The same of an input that reads from buffer, a text in memory: the line as a view of
// the buffer's bytes, valid while they are.
absl::string_view read_line(std::istream& input, TextBuffer& buffer);

// Removes trailing space, tab, line feed, vertical tab, form feed and carriage return.
void rtrim(std::string& line);

// The loader constant of a loader name ("Title", "Overworld", "Town", "Palace",
// "GreatPalace"); Address 0 for any other name.
Address get_loader_by_name(const std::string& name);

}  // namespace ostinato

#endif  // OSTINATO_MUSIC_TEXT_READER_H_
