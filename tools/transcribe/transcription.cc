// From MIDI notes to the patterns of a song.
#include "tools/transcribe/transcription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "ostinato/formats/note_length_table.h"
#include "tools/soundcheck/pattern_marker.h"
#include "tools/soundcheck/song_events.h"
#include "tools/transcribe/durations.h"
#include "tools/transcribe/pitch_fit.h"

namespace ostinato {
namespace {

// The microseconds per quarter note at tick: 500000 (120 a minute) before any tempo event.
int64_t tempo_at(const MidiFile& file, int64_t tick) {
  int64_t tempo = 500000;
  for (const MidiTempo& t : file.tempos) {
    if (t.tick > tick) break;
    tempo = t.microseconds_per_quarter;
  }
  return tempo;
}

std::string hex_byte(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", value & 0xff);
  return text;
}

// A pattern marker at its tick.
struct Marker {
  int64_t tick = 0;
  PatternMarker mark;
};

// One note of a voice on the game's clock.
struct TimedNote {
  int64_t start = 0;  // game ticks
  int64_t end = 0;
  int key = 0;
  int64_t source = 0;  // the MIDI tick of its start
};

// The most sequence entries of a song, and the longest pattern: 255 eight-unit notes.
constexpr size_t kMaxEntries = 255;
constexpr int64_t kLongestPattern = 255 * 192;
constexpr size_t kMaxChannelNotes = 255;

// How MIDI ticks map onto the game's ticks.
struct Clock {
  double unit = 24;   // MIDI ticks per unit
  int grid = kTickGrid;  // game ticks
  int64_t game(int64_t tick) const {
    const double units = static_cast<double>(tick) / unit;
    return std::llround(units * kTicksPerUnit / grid) * grid;
  }
  double midi(int64_t game_ticks) const {
    return static_cast<double>(game_ticks) * unit / kTicksPerUnit;
  }
};

const char* unit_name(double unit, int division) {
  const double ratio = division / unit;
  if (ratio < 3) return "an eighth note";
  if (ratio < 6) return "a sixteenth note";
  return "a thirty-second note";
}

// The frames per unit that the file's tempo at tick asks for.
double wanted_frames(const MidiFile& file, const Clock& clock, int64_t tick) {
  const double seconds = static_cast<double>(tempo_at(file, tick)) / 1e6 * clock.unit /
                         file.division;
  return seconds * kFrameRate;
}

// The clock of a file without pattern markers. In this order of preference: the first
// candidate whose onsets all lie within 1/32 of a quarter note of its grid and whose unit
// a row plays within 25% of the file's starting tempo; else, of those near the grid, the
// best tempo match; else the one of least error.
Clock choose_clock(const MidiFile& file, const std::array<std::vector<MidiNote>, 4>& voices,
                   const LengthTable& table, const TranscribeOptions& options,
                   int last_row) {
  struct Candidate {
    Clock clock;
    double worst = 0, total = 0, match = 0;
  };
  std::vector<Candidate> candidates;
  for (double per_quarter : {4.0, 8.0, 2.0}) {
    for (int grid : {kTicksPerUnit, kTickGrid}) {
      // Thirds of a thirty-second note are finer than any file means.
      if (per_quarter == 8.0 && grid == kTickGrid) continue;
      Candidate c{Clock{file.division / per_quarter, grid}};
      for (const auto& notes : voices) {
        for (const MidiNote& note : notes) {
          // Onsets only: where a note ends matters less (a drum hit's end not at all).
          const double e = std::fabs(c.clock.midi(c.clock.game(note.start)) -
                                     static_cast<double>(note.start));
          c.worst = std::max(c.worst, e);
          c.total += e;
        }
      }
      const double wanted = wanted_frames(file, c.clock, 0);
      const int row = options.tempo.value_or(table.nearest_row(wanted, last_row));
      if (options.tempo.has_value()) {
        c.match = 0;  // a forced row says nothing of the unit
      } else {
        c.match = row < 0 ? 1e9 : std::fabs(std::log(table.frames_per_unit(row) / wanted));
      }
      candidates.push_back(c);
    }
  }
  const double tolerance = std::max(1.0, file.division / 32.0);
  const Candidate* chosen = nullptr;
  for (const Candidate& c : candidates) {
    if (c.worst <= tolerance && c.match <= std::log(1.25)) {
      chosen = &c;
      break;
    }
  }
  for (const Candidate& c : candidates) {
    if (chosen != nullptr && chosen->match <= std::log(1.25)) break;
    if (c.worst <= tolerance && (chosen == nullptr || c.match < chosen->match - 1e-9)) {
      chosen = &c;
    }
  }
  if (chosen == nullptr) {
    for (const Candidate& c : candidates) {
      if (chosen == nullptr || c.total < chosen->total) chosen = &c;
    }
  }
  return chosen->clock;
}

// A piece of a voice inside one pattern: a key held, or a rest (key -1), for ticks.
struct Piece {
  int key = -1;
  int64_t ticks = 0;
};

// The notes of pieces, each split into the game's durations (a noise hit into the hit and
// rests); a length no sum of durations gives moves the next piece's start by the
// difference. Without one_unit_rests no rest lasts one unit.
// The durations of a noise hit of ticks: the hit itself, then rests (a tied repeat would
// be another hit), the longest hit whose rest can be written.
std::vector<Note::Duration> hit_durations(int64_t ticks, bool one_unit_rests) {
  const std::vector<Note::Duration> all = split_length(ticks);
  if (all.empty()) return all;
  for (Note::Duration first : {Note::kEight, Note::kSix, Note::kFour, Note::kThree,
                               Note::kTripletFour, Note::kTwo, Note::kTripletTwo, Note::kOne}) {
    const int64_t rest = ticks - Note(Pitch(), first).length();
    if (rest < 0) continue;
    std::vector<Note::Duration> out = {first};
    if (rest == 0) return out;
    const std::vector<Note::Duration> rests = split_length(rest, one_unit_rests);
    if (rests.empty()) continue;
    out.insert(out.end(), rests.begin(), rests.end());
    return out;
  }
  return all;
}

std::vector<Note> notes_of(const std::vector<Piece>& pieces, bool noise, bool one_unit_rests,
                           int64_t* drift) {
  std::vector<Note> out;
  int64_t carry = 0;
  for (const Piece& piece : pieces) {
    int64_t ticks = piece.ticks + carry;
    carry = 0;
    if (ticks <= 0) {
      carry = ticks;
      continue;
    }
    const bool allow_one = one_unit_rests || piece.key >= 0;
    std::vector<Note::Duration> durations = split_length(ticks, allow_one);
    if (durations.empty()) {
      const int64_t fitted = nearest_length(ticks, allow_one);
      carry = ticks - fitted;
      *drift = std::max<int64_t>(*drift, std::llabs(carry));
      durations = split_length(fitted, allow_one);
    }
    Pitch pitch;
    if (piece.key >= 0) {
      const std::vector<Note> named = Pattern::parse_notes(key_name(piece.key) + ".1");
      if (!named.empty()) pitch = named[0].pitch();
    }
    if (noise && piece.key >= 0) {
      const std::vector<Note::Duration> hit = hit_durations(ticks, one_unit_rests);
      if (!hit.empty()) durations = hit;
    }
    for (size_t i = 0; i < durations.size(); ++i) {
      out.push_back(Note(noise && i > 0 ? Pitch() : pitch, durations[i]));
    }
  }
  return out;
}

// The voice's notes between begin and end (game ticks) as pieces. rest_starts split the
// gaps; with fill the gap up to end is a rest, else only as far as the last rest start.
std::vector<Piece> pieces_of(const std::vector<TimedNote>& notes, int64_t begin, int64_t end,
                             const std::vector<int64_t>& rest_starts, bool fill,
                             int64_t cut) {
  std::vector<Piece> out;
  const int64_t stop = std::min(end, cut);
  int64_t at = begin;
  auto add_rest = [&](int64_t until, bool trailing) {
    // Split at each rest start strictly inside (at, until).
    int64_t from = at;
    for (int64_t r : rest_starts) {
      if (r > from && r < until) {
        out.push_back(Piece{-1, r - from});
        from = r;
      }
    }
    if (trailing && !fill) {
      // Only as far as the last rest start reaches: a rest that starts in the gap lasts
      // to the pattern's end.
      bool any = false;
      for (int64_t r : rest_starts) any = any || (r >= at && r < until);
      if (!any) return;
    }
    if (until > from) out.push_back(Piece{-1, until - from});
    at = until;
  };
  for (const TimedNote& note : notes) {
    if (note.end <= begin || note.start >= stop) continue;
    const int64_t s = std::max(note.start, begin);
    const int64_t e = std::min(note.end, stop);
    if (e <= s) continue;
    if (s > at) add_rest(s, false);
    out.push_back(Piece{note.key, e - std::max(s, at)});
    at = e;
  }
  if (at < stop) add_rest(stop, true);
  return out;
}

// The pattern markers of file, in order.
std::vector<Marker> markers_of(const MidiFile& file) {
  std::vector<Marker> markers;
  for (const MidiText& text : file.markers) {
    Marker m{text.tick, {}};
    if (parse_pattern_marker(text.text, &m.mark)) markers.push_back(m);
  }
  return markers;
}

// The index of the marker whose pattern holds MIDI tick, or -1 before the first.
int pattern_at(const std::vector<Marker>& markers, int64_t tick) {
  const auto after = std::upper_bound(
      markers.begin(), markers.end(), tick,
      [](int64_t t, const Marker& m) { return t < m.tick; });
  return static_cast<int>(after - markers.begin()) - 1;
}

// The channels that soundcheck timed by the game's frames: for each voice, by the index of
// the marker of their pattern, the notes that its note marks give, in order. Empty for a
// file without soundcheck's markers and track names.
using MarkedChannels = std::array<std::map<int, std::vector<Note>>, 4>;
MarkedChannels marked_channels(const MidiFile& file, const std::vector<Marker>& markers,
                               bool by_track_names) {
  MarkedChannels out;
  if (markers.empty() || !by_track_names) return out;
  for (int v = 0; v < 4; ++v) {
    for (const MidiTrackData& track : file.tracks) {
      if (track.name != kVoiceTrackNames[v]) continue;
      for (const MidiText& text : track.texts) {
        Note note(Pitch(), Note::kOne);
        const int pattern = pattern_at(markers, text.tick);
        if (pattern >= 0 && parse_note_mark(text.text, &note)) out[v][pattern].push_back(note);
      }
    }
  }
  return out;
}

}  // namespace

absl::StatusOr<Transcription> transcribe_midi(const MidiFile& file,
                                              const TranscribeOptions& options,
                                              const Rom* rom) {
  const SongTitle title = Rom::title_by_name(options.song);
  if (title == SongTitle::kNone) {
    return absl::InvalidArgumentError(absl::StrCat("Unknown song name ", options.song));
  }
  const Engine engine = rom != nullptr ? rom->engine() : options.engine;
  const LengthTable table = rom != nullptr ? LengthTable::of_rom(*rom) : LengthTable::standard();
  if (options.tempo.has_value()) {
    const int t = *options.tempo;
    const int last = engine.last_tempo_row();
    if (t < 0x08 || t > last || t % 8 != 0) {
      return absl::InvalidArgumentError(absl::StrCat(
          "--tempo ", t, " is not the start of a row of the length table: give 0x08, "
          "0x10, ... up to ", hex_byte(last)));
    }
  }

  Transcription out;
  absl::StatusOr<VoiceNotes> assigned = assign_voices(file, options.voices, &out.report);
  if (!assigned.ok()) return assigned.status();
  const std::vector<Marker> markers = markers_of(file);
  const bool by_markers = !markers.empty();
  // A channel that carries note marks in a pattern is those notes there; its MIDI notes,
  // at the game's frames, are what players hear.
  const MarkedChannels marked = marked_channels(file, markers, assigned->by_track_names);
  std::array<std::vector<MidiNote>, 4> voices;
  size_t total = 0;
  for (int v = 0; v < 4; ++v) {
    std::vector<MidiNote> notes = assigned->notes[v];
    notes.erase(std::remove_if(notes.begin(), notes.end(),
                               [&](const MidiNote& note) {
                                 return marked[v].count(pattern_at(markers, note.start)) > 0;
                               }),
                notes.end());
    for (const auto& [pattern, marked_notes] : marked[v]) {
      for (const Note& note : marked_notes) total += note.pitch().is_rest() ? 0 : 1;
    }
    // A chord's notes may lie up to a sixty-fourth note apart.
    voices[v] = single_notes(std::move(notes), static_cast<VoiceIndex>(v), options.chords,
                             file.division / 16, &out.report);
    // The triangle sounds an octave below the pulse of the same name.
    if (v == kTriangleVoice) {
      for (MidiNote& note : voices[v]) note.key += 12;
    }
    move_into_range(voices[v], static_cast<VoiceIndex>(v), &out.report);
    total += voices[v].size();
  }
  if (total == 0) {
    return absl::InvalidArgumentError(
        "the file has no notes for any voice (pulse 1, pulse 2, triangle, noise: " +
        assigned->sources[0] + ", " + assigned->sources[1] + ", " + assigned->sources[2] +
        ", " + assigned->sources[3] + ")");
  }
  merge_rarest(voices, pitch_budget(rom, title), &out.report);
  out.summary.push_back(absl::StrCat("Voices: pulse 1 from ", assigned->sources[0],
                                     ", pulse 2 from ", assigned->sources[1],
                                     ", the triangle from ", assigned->sources[2],
                                     ", the noise channel from ", assigned->sources[3]));
  if (file.smpte) {
    out.summary.push_back(absl::StrCat("SMPTE time (", file.smpte_description,
                                       ") read as 120 quarter notes a minute"));
  }

  // The clock.
  Clock clock;
  if (by_markers) {
    clock.unit = file.division / 4.0;
    clock.grid = kTickGrid;
  } else {
    clock = choose_clock(file, voices, table, options, engine.last_tempo_row());
  }

  std::array<std::vector<TimedNote>, 4> timed;
  double worst_error = 0;
  int64_t worst_tick = 0;
  for (int v = 0; v < 4; ++v) {
    for (const MidiNote& note : voices[v]) {
      TimedNote t{clock.game(note.start), clock.game(note.end), note.key, note.start};
      const double error =
          std::fabs(clock.midi(clock.game(note.start)) - static_cast<double>(note.start));
      if (error > worst_error) worst_error = error, worst_tick = note.start;
      if (t.end <= t.start) t.end = t.start + clock.grid;
      // Two notes that land on one tick: the first stays.
      if (!timed[v].empty() && timed[v].back().start == t.start) continue;
      if (!timed[v].empty() && timed[v].back().end > t.start) timed[v].back().end = t.start;
      timed[v].push_back(t);
    }
  }
  // In soundcheck's files a noise hit of another pitch than G#3 carries its name.
  if (by_markers && assigned->by_track_names) {
    for (const MidiTrackData& track : file.tracks) {
      if (track.name != kVoiceTrackNames[kNoiseVoice]) continue;
      std::map<std::string, int> keys;
      for (int key = 0; key < 128; ++key) keys[key_name(key)] = key;
      std::map<int64_t, int> named;
      for (const MidiText& text : track.texts) {
        const auto key = keys.find(text.text);
        if (key != keys.end()) named[text.tick] = key->second;
      }
      for (TimedNote& note : timed[kNoiseVoice]) {
        const auto it = named.find(note.source);
        if (it != named.end()) note.key = it->second;
      }
    }
  }

  // A drum hit lasts up to the next one, unless the file says where its rests are.
  if (!by_markers) {
    for (size_t i = 0; i + 1 < timed[kNoiseVoice].size(); ++i) {
      timed[kNoiseVoice][i].end = timed[kNoiseVoice][i + 1].start;
    }
  }

  // Rest starts and noise repeats from the voices' tracks, in files with markers.
  std::array<std::vector<int64_t>, 4> rest_starts;
  std::vector<int64_t> repeats;
  if (by_markers && assigned->by_track_names) {
    for (int v = 0; v < 4; ++v) {
      for (const MidiTrackData& track : file.tracks) {
        if (track.name != kVoiceTrackNames[v]) continue;
        for (const MidiText& text : track.texts) {
          if (text.text == kRestText) rest_starts[v].push_back(clock.game(text.tick));
          if (text.text == kRepeatText && v == kNoiseVoice) {
            repeats.push_back(clock.game(text.tick));
          }
        }
      }
    }
  }

  // Pattern spans.
  struct Span {
    int64_t begin, end;   // game ticks
    int64_t source;       // MIDI tick of the start
    int number = 0;       // the marker's pattern number, 0 without
    int tempo = 0x18, voicing1 = 0, voicing2 = 0;
    int marker = -1;      // the index of its marker, -1 without
  };
  std::vector<Span> spans;
  int64_t song_end = 0;
  for (const auto& notes : timed) {
    for (const TimedNote& n : notes) song_end = std::max(song_end, n.end);
  }
  if (by_markers) {
    song_end = std::max(song_end, clock.game(file.end));
    for (size_t i = 0; i < markers.size(); ++i) {
      const int64_t begin = clock.game(markers[i].tick);
      const int64_t end = i + 1 < markers.size() ? clock.game(markers[i + 1].tick) : song_end;
      if (end <= begin) continue;
      const PatternMarker& m = markers[i].mark;
      spans.push_back(Span{begin, end, markers[i].tick, m.number, m.tempo, m.voicing1,
                           m.voicing2, static_cast<int>(i)});
    }
  } else {
    std::vector<MidiTimeSignature> signatures = file.time_signatures;
    if (signatures.empty() || signatures[0].tick > 0) {
      signatures.insert(signatures.begin(), MidiTimeSignature{0, 4, 2});
    }
    for (size_t i = 0; i < signatures.size(); ++i) {
      const MidiTimeSignature& s = signatures[i];
      const int64_t bar = std::max<int64_t>(
          1, int64_t{file.division} * 4 * s.numerator >> s.denominator_power);
      const bool last = i + 1 == signatures.size();
      const int64_t next = last ? 0 : signatures[i + 1].tick;
      for (int64_t tick = s.tick;; tick += bar) {
        const int64_t begin = clock.game(tick);
        if (last ? begin >= song_end : tick >= next) break;
        int64_t end = clock.game(last ? tick + bar : std::min(tick + bar, next));
        if (end <= begin) continue;
        spans.push_back(Span{begin, end, tick});
        if (spans.size() > kMaxEntries) {
          return absl::InvalidArgumentError(absl::StrCat(
              "the song lasts more than ", kMaxEntries, " bars, and a song's sequence holds ",
              kMaxEntries, " patterns"));
        }
      }
    }
  }
  for (const Span& span : spans) {
    if (span.end - span.begin > kLongestPattern) {
      return absl::InvalidArgumentError(absl::StrCat(
          "the pattern at ", bar_and_beat(file, span.source), " lasts ",
          (span.end - span.begin) / kTicksPerUnit, " units, and a pattern's channel of at "
          "most 255 notes holds ", kLongestPattern / kTicksPerUnit));
    }
    for (int v = 0; v < 4; ++v) {
      const auto written = marked[v].find(span.marker);
      if (written != marked[v].end() && written->second.size() > kMaxChannelNotes) {
        return absl::InvalidArgumentError(absl::StrCat(
            "the pattern at ", bar_and_beat(file, span.source), " carries ",
            written->second.size(), " note marks for ", kVoiceNames[v],
            ", and a pattern's channel holds at most ", kMaxChannelNotes, " notes"));
      }
    }
  }
  if (spans.empty()) {
    return absl::InvalidArgumentError("the file's notes last no time on the game's clock");
  }

  // The last drum hit lasts to the end of its bar.
  if (!by_markers && !timed[kNoiseVoice].empty()) {
    TimedNote& last = timed[kNoiseVoice].back();
    for (const Span& span : spans) {
      if (span.begin <= last.start && last.start < span.end) last.end = span.end;
    }
  }

  // Rows.
  std::map<int, int> rows_used;
  double worst_tempo = 0;
  int64_t worst_tempo_tick = 0;
  for (Span& span : spans) {
    if (by_markers) {
      if (options.tempo.has_value()) span.tempo = *options.tempo;  // over the marker's
      continue;
    }
    const double wanted = wanted_frames(file, clock, span.source);
    span.tempo = options.tempo.value_or(table.nearest_row(wanted, engine.last_tempo_row()));
    if (span.tempo < 0) {
      return absl::InvalidArgumentError(
          "the length table has no row whose durations all last a frame or more");
    }
    const double off = table.frames_per_unit(span.tempo) / wanted - 1;
    if (std::fabs(off) > std::fabs(worst_tempo)) worst_tempo = off, worst_tempo_tick = span.source;
  }
  for (const Span& span : spans) ++rows_used[span.tempo];

  // Patterns.
  std::vector<Pattern> patterns;
  std::map<int, size_t> by_number;
  std::vector<Byte> sequence;
  int64_t drift = 0;
  for (const Span& span : spans) {
    std::array<std::vector<Note>, 4> channels;
    for (int v = 0; v < 4; ++v) {
      const auto written = marked[v].find(span.marker);
      if (written != marked[v].end()) {
        channels[v] = written->second;
        continue;
      }
      int64_t cut = span.end;
      if (v == kNoiseVoice) {
        for (int64_t r : repeats) {
          if (r > span.begin && r < cut) cut = r;
        }
      }
      bool has_notes = false;
      for (const TimedNote& n : timed[v]) {
        has_notes = has_notes || (n.end > span.begin && n.start < cut);
      }
      // soundcheck's files mark their rests; others get them wherever the voice is silent.
      const bool marked = by_markers && assigned->by_track_names;
      const bool fill = marked ? false : (v != kNoiseVoice || has_notes);
      // The game's own image cannot store a one-unit rest on the noise channel.
      const bool one_unit_rests = engine.stores_one_unit_rest(static_cast<Pattern::Channel>(v));
      channels[v] = notes_of(pieces_of(timed[v], span.begin, span.end, rest_starts[v], fill, cut),
                             v == kNoiseVoice, one_unit_rests, &drift);
    }
    Pattern pattern = span.tempo == 0
                          ? Pattern(Byte(span.voicing1), Byte(span.voicing2), channels[0],
                                    channels[1], channels[2], channels[3])
                          : Pattern(Byte(span.tempo), channels[0], channels[1], channels[2],
                                    channels[3]);
    size_t index = patterns.size();
    if (by_markers) {
      auto it = by_number.find(span.number);
      if (it != by_number.end()) index = it->second;
      else by_number[span.number] = index, patterns.push_back(pattern);
    } else {
      const auto it = std::find(patterns.begin(), patterns.end(), pattern);
      if (it != patterns.end()) index = static_cast<size_t>(it - patterns.begin());
      else patterns.push_back(pattern);
    }
    if (index > 254) {
      return absl::InvalidArgumentError(
          "the song needs more than 255 different patterns, more than a song table holds");
    }
    sequence.push_back(Byte(static_cast<uint8_t>(index)));
  }
  if (sequence.size() > kMaxEntries) {
    return absl::InvalidArgumentError(absl::StrCat(
        "the song needs ", sequence.size(), " sequence entries, and a song holds 255"));
  }
  // With markers, patterns keep the order of their numbers.
  if (by_markers) {
    std::vector<std::pair<int, size_t>> order(by_number.begin(), by_number.end());
    std::vector<size_t> renumber(patterns.size());
    std::vector<Pattern> sorted;
    for (size_t i = 0; i < order.size(); ++i) {
      renumber[order[i].second] = i;
      sorted.push_back(patterns[order[i].second]);
    }
    patterns = std::move(sorted);
    for (Byte& entry : sequence) entry = Byte(static_cast<uint8_t>(renumber[entry.value()]));
  }
  for (Pattern& p : patterns) out.song.add_pattern(p);
  out.song.set_sequence(sequence);

  // The summary.
  std::string rows;
  for (const auto& [row, count] : rows_used) {
    if (!rows.empty()) rows += ", ";
    absl::StrAppend(&rows, row == 0 ? std::string("0x00 (voicing)") : hex_byte(row));
    if (rows_used.size() > 1) {
      absl::StrAppend(&rows, " (", count, count == 1 ? " pattern)" : " patterns)");
    }
  }
  const double ms = worst_error * static_cast<double>(tempo_at(file, worst_tick)) /
                    file.division / 1000.0;
  char error_text[96];
  std::snprintf(error_text, sizeof error_text, "%.0f %s (%.1f ms)", worst_error,
                std::lround(worst_error) == 1 ? "tick" : "ticks", ms);
  out.summary.push_back(absl::StrCat(
      by_markers ? "Patterns from the file's markers: " : "Patterns cut at bar lines: ",
      spans.size(), " in the sequence, ", patterns.size(), " different; row ", rows,
      " of the length table; a unit is ", unit_name(clock.unit, file.division), " (",
      clock.unit, " MIDI ticks)", clock.grid == kTickGrid ? ", triplets allowed" : ""));
  const std::string where = worst_error > 0 ? " at " + bar_and_beat(file, worst_tick) : "";
  out.summary.push_back(absl::StrCat("Largest timing error: ", error_text, where));
  if (worst_error > 0) {
    out.report.add(worst_tick, absl::StrCat("the largest timing error, ", error_text,
                                            ", moving notes onto the game's durations"));
  }
  if (std::fabs(worst_tempo) >= 0.005) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "the length table's nearest row plays %.1f%% %s than the file's tempo",
                  std::fabs(worst_tempo) * 100, worst_tempo > 0 ? "slower" : "faster");
    out.report.add(worst_tempo_tick, text);
  }
  if (drift > 0) {
    out.report.add(-1, absl::StrCat("lengths that no sum of the game's durations gives were "
                                    "moved by up to ", drift, " game ticks"));
  }
  return out;
}

}  // namespace ostinato
