// Reading a committed image back as the next load will, and comparing.
#include "ostinato/layout/read_back.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <vector>

#include "absl/log/globals.h"
#include "ostinato/formats/music_format.h"

namespace ostinato {
namespace {

// Keeps messages below ERROR out of the log while it lives: the load at the start of the
// run said all of them once.
class QuietLog {
 public:
  QuietLog() : old_(absl::MinLogLevel()) {
    if (old_ < absl::LogSeverityAtLeast::kError) {
      absl::SetMinLogLevel(absl::LogSeverityAtLeast::kError);
    }
  }
  ~QuietLog() { absl::SetMinLogLevel(old_); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  absl::LogSeverityAtLeast old_;
};

// Whether the notes sound alike: pitch, length and noise sound (how a length was written
// in the text is no difference).
bool same_note(const Note& a, const Note& b) {
  return a.pitch() == b.pitch() && a.duration() == b.duration() &&
         a.noise_byte() == b.noise_byte();
}

// The length of notes in ticks.
int64_t ticks(const std::vector<Note>& notes) {
  int64_t sum = 0;
  for (const Note& note : notes) sum += note.length();
  return sum;
}

// Whether the reader stops a channel of read notes before its end as the sound code does:
// at channel 0's length (channel0_ticks, for the other channels), or at the 256 bytes that
// a one-byte index reaches (a note takes at most 3).
bool played_to_its_end(const NoteCodec& codec, const std::vector<Note>& read, int channel,
                       int64_t channel0_ticks) {
  if (channel != Pattern::kChannel0 && ticks(read) >= channel0_ticks) return true;
  std::vector<Byte> bytes;
  encode_channel(codec, read, /*pad=*/false, static_cast<Pattern::Channel>(channel), &bytes);
  return bytes.size() + 3 >= 256;
}

// The first difference between what the song of name plays as committed (meant) and as
// read back; "" when none. Patterns are compared as the sequence plays them: the reader
// keeps no pattern that the sequence does not name, and a song without a sequence plays
// nothing.
std::string song_difference(const NoteCodec& codec, const std::string& name, const Song& meant,
                            const Song& read) {
  // The text is made only for a difference found: most songs read back as meant.
  if (meant.sequence().size() != read.sequence().size()) {
    std::ostringstream out;
    out << "song " << name << " has " << read.sequence().size()
        << " sequence entries in the saved image where " << meant.sequence().size()
        << " were meant";
    return out.str();
  }
  // The entries just before one that differs which name no pattern, meant or read, are
  // named before it in the text.
  size_t unnamed_from = 0;
  for (size_t entry = 0; entry < meant.sequence().size(); ++entry) {
    const Pattern* a = meant.at(Byte(static_cast<uint8_t>(entry)));
    const Pattern* b = read.at(Byte(static_cast<uint8_t>(entry)));
    const auto start = [&](std::ostream& out) -> std::ostream& {
      out << "song " << name << " ";
      for (size_t k = unnamed_from; k <= entry; ++k) out << "sequence entry " << k + 1 << " ";
      return out;
    };
    if (a == nullptr || b == nullptr) {
      if (a == nullptr && b == nullptr) continue;
      std::ostringstream out;
      start(out) << (b == nullptr ? "names no pattern in the saved image"
                                  : "names a pattern in the saved image where none was meant");
      return out.str();
    }
    const auto start_pattern = [&](std::ostream& out) -> std::ostream& {
      return start(out) << "(pattern " << meant.sequence()[entry].value() + 1 << ") ";
    };
    if (a->tempo() != b->tempo() || a->voicing1() != b->voicing1() ||
        a->voicing2() != b->voicing2()) {
      std::ostringstream out;
      start_pattern(out) << "has tempo and voicing " << b->tempo() << " " << b->voicing1()
                         << " " << b->voicing2() << " in the saved image where " << a->tempo()
                         << " " << a->voicing1() << " " << a->voicing2() << " were meant";
      return out.str();
    }
    const int64_t channel0_ticks = ticks(b->notes(Pattern::kChannel0));
    for (int c = Pattern::kChannel0; c <= Pattern::kChannel3; ++c) {
      const auto channel = static_cast<Pattern::Channel>(c);
      const std::vector<Note>& x = a->notes(channel);
      const std::vector<Note>& y = b->notes(channel);
      for (size_t n = 0; n < std::max(x.size(), y.size()); ++n) {
        if (n < x.size() && n < y.size() && same_note(x[n], y[n])) continue;
        if (n == y.size() && played_to_its_end(codec, y, c, channel0_ticks)) break;
        std::ostringstream out;
        start_pattern(out) << "channel " << c << " note " << n + 1 << " is ";
        if (n < y.size()) {
          out << y[n];
        } else {
          out << "missing";
        }
        out << " in the saved image where ";
        if (n < x.size()) {
          out << x[n] << " was meant";
        } else {
          out << "the channel had ended";
        }
        return out.str();
      }
    }
    unnamed_from = entry + 1;
  }
  return "";
}

}  // namespace

std::string read_back_problem(const Image& image, const LoadedMusic& music) {
  QuietLog quiet;
  Image saved = image.as_saved();
  const absl::StatusOr<LoadedMusic> reread = LoadedMusic::decode(&saved, music.engine);
  if (!reread.ok()) return "the image is refused: " + std::string(reread.status().message());
  const LoadedMusic& again = *reread;
  const NoteCodec codec(music.pitch_lut, music.engine);
  for (const TitleInfo& info : kTitles) {
    const Song& meant = song_or_empty(music.songs, info.title);
    const Song& read = song_or_empty(again.songs, info.title);
    std::string difference = song_difference(codec, info.name, meant, read);
    if (!difference.empty()) return difference;
  }
  const std::vector<Pitch>& pitches = music.pitch_lut.entries();
  const std::vector<Pitch>& read_pitches = again.pitch_lut.entries();
  for (size_t i = 0; i < pitches.size(); ++i) {
    if (i < read_pitches.size() && read_pitches[i] == pitches[i]) continue;
    std::ostringstream out;
    out << "pitch table entry " << i << " is "
        << (i < read_pitches.size() ? read_pitches[i] : Pitch()) << " in the saved image where "
        << pitches[i] << " was meant";
    return out.str();
  }
  if (!(again.credits == music.credits)) return "the credits read back otherwise";
  return "";
}

}  // namespace ostinato
