// Voices from tracks and channels, and chords to single notes.
#include "tools/transcribe/voice_assignment.h"

#include <algorithm>
#include <cstdlib>

#include "absl/status/status.h"
#include "absl/strings/numbers.h"
#include "absl/strings/str_cat.h"
#include "absl/strings/str_split.h"
#include "ostinato/music/pitch.h"

namespace ostinato {

// Indexed by VoiceIndex, like the track names below, so the order must stay that of the enum.
const char* const kVoiceNames[4] = {"pulse 1", "pulse 2", "triangle", "noise"};
// by_names compares these with a track's name exactly, capitals included.
const char* const kVoiceTrackNames[4] = {"Pulse 1", "Pulse 2", "Triangle", "Noise"};

std::string key_name(int key) {
  // Division in C++ rounds toward zero, so a negative key is shifted by 11 first to round down.
  // Key 60 gives 60 / 12 - 1 = 4, and key -1 gives -12 / 12 - 1 = -2, which is B-2.
  const int octave = (key >= 0 ? key / 12 : (key - 11) / 12) - 1;
  return absl::StrCat(Pitch::kStepNames[((key % 12) + 12) % 12], octave);
}

std::string VoiceSource::describe(const MidiFile& file) const {
  switch (kind) {
    case kTrack: {
      std::string text = absl::StrCat("track ", number + 1);
      // A number past the last track, or a track without a name, gives the number alone.
      if (number < static_cast<int>(file.tracks.size()) && !file.tracks[number].name.empty()) {
        absl::StrAppend(&text, " (", file.tracks[number].name, ")");
      }
      return text;
    }
    case kChannel:
      return absl::StrCat("channel ", number + 1);
    case kNone:
      break;
  }
  return "nothing";
}

absl::StatusOr<std::array<VoiceSource, 4>> parse_voice_sources(absl::string_view text) {
  // Empty pieces are kept, so "t2,,t4,c10" has four parts and is refused below for its empty
  // second one.
  const std::vector<std::string> parts = absl::StrSplit(text, ',');
  if (parts.size() != 4) {
    return absl::InvalidArgumentError(absl::StrCat(
        "--voices needs four sources separated by commas (pulse 1, pulse 2, triangle, "
        "noise), such as t2,t3,t4,c10; got ", parts.size(), " in \"", text, "\""));
  }
  std::array<VoiceSource, 4> sources;
  for (int i = 0; i < 4; ++i) {
    const std::string& part = parts[i];
    // The source keeps its default kind, kNone, which matches no note in notes_of.
    if (part == "-") continue;
    int number = 0;
    // The length is tested first, so that part[0] exists and a digit can follow. A channel is
    // limited to 16 here; a track number can be checked only against a file, which assign_voices
    // does.
    if (part.size() < 2 || (part[0] != 't' && part[0] != 'c') ||
        !absl::SimpleAtoi(part.substr(1), &number) || number < 1 ||
        (part[0] == 'c' && number > 16)) {
      return absl::InvalidArgumentError(absl::StrCat(
          "--voices: \"", part, "\" (", kVoiceNames[i], ") is no source: write t<n> for "
          "track n, c<n> for channel n (1 to 16) or - for none"));
    }
    sources[i].kind = part[0] == 't' ? VoiceSource::kTrack : VoiceSource::kChannel;
    sources[i].number = number - 1;
  }
  return sources;
}

namespace {

// The notes of source in file.
std::vector<MidiNote> notes_of(const MidiFile& file, const VoiceSource& source) {
  std::vector<MidiNote> out;
  for (size_t t = 0; t < file.tracks.size(); ++t) {
    for (const MidiNote& note : file.tracks[t].notes) {
      // A track source takes the track's notes on whatever channel they are; a channel source
      // gathers its notes from the whole file.
      if ((source.kind == VoiceSource::kTrack && static_cast<int>(t) == source.number) ||
          (source.kind == VoiceSource::kChannel && note.channel == source.number)) {
        out.push_back(note);
      }
    }
  }
  // A channel's notes are appended track by track, so they may be out of order. single_notes
  // relies on starts that do not go back; notes on one tick keep the order of their tracks.
  std::stable_sort(out.begin(), out.end(),
                   [](const MidiNote& a, const MidiNote& b) { return a.start < b.start; });
  return out;
}

// The voices of a file whose tracks carry soundcheck's names; false when one is missing.
bool by_names(const MidiFile& file, VoiceNotes* out) {
  for (int v = 0; v < 4; ++v) {
    int found = -1;
    for (size_t t = 0; t < file.tracks.size(); ++t) {
      // The search goes on after a match, so of several tracks with the same name the last is
      // taken.
      if (file.tracks[t].name == kVoiceTrackNames[v]) found = static_cast<int>(t);
    }
    if (found < 0) return false;
    VoiceSource source{VoiceSource::kTrack, found};
    out->notes[v] = notes_of(file, source);
    out->sources[v] = source.describe(file);
  }
  out->by_track_names = true;
  return true;
}

}  // namespace

absl::StatusOr<VoiceNotes> assign_voices(const MidiFile& file,
                                         const std::optional<std::array<VoiceSource, 4>>& chosen,
                                         Report* report) {
  VoiceNotes out;
  // An explicit choice comes before the track names, and by_track_names stays false even when the
  // file has them. The notes are taken as they are, drum channel included.
  if (chosen.has_value()) {
    for (int v = 0; v < 4; ++v) {
      const VoiceSource& source = (*chosen)[v];
      if (source.kind == VoiceSource::kTrack &&
          source.number >= static_cast<int>(file.tracks.size())) {
        return absl::InvalidArgumentError(absl::StrCat(
            "--voices names track ", source.number + 1, " for ", kVoiceNames[v],
            ", and the file has ", file.tracks.size()));
      }
      out.notes[v] = notes_of(file, source);
      out.sources[v] = source.describe(file);
    }
    return out;
  }
  if (by_names(file, &out)) return out;

  // Melodic sources: tracks when there are several, else the channels of the one track.
  std::vector<VoiceSource> melodic;
  if (file.tracks.size() > 1) {
    for (size_t t = 0; t < file.tracks.size(); ++t) {
      melodic.push_back(VoiceSource{VoiceSource::kTrack, static_cast<int>(t)});
    }
  } else {
    // A file of one track is split by channel instead, since the track would otherwise be a single
    // source.
    for (int c = 0; c < 16; ++c) {
      if (c != kDrumChannel) melodic.push_back(VoiceSource{VoiceSource::kChannel, c});
    }
  }
  struct Candidate {
    VoiceSource source;
    std::vector<MidiNote> notes;
    double average = 0;
  };
  std::vector<Candidate> candidates;
  for (const VoiceSource& source : melodic) {
    Candidate c{source, {}, 0};
    for (const MidiNote& note : notes_of(file, source)) {
      // Drum hits inside a melodic track are left out here, so they neither sound as pitches nor
      // pull the average; the noise voice collects them below.
      if (note.channel != kDrumChannel) c.notes.push_back(note);
    }
    // A source with no melodic notes, such as a tempo track, uses up none of the three places.
    // This also keeps the division below from dividing by zero.
    if (c.notes.empty()) continue;
    for (const MidiNote& note : c.notes) c.average += note.key;
    c.average /= static_cast<double>(c.notes.size());
    candidates.push_back(std::move(c));
  }
  // Which sources are kept depends on their order in the file, not on pitch, so this must run
  // before the sort. Tick -1 marks an item about the whole file.
  for (size_t i = 3; i < candidates.size(); ++i) {
    const size_t count = candidates[i].notes.size();
    report->add(-1, absl::StrCat(candidates[i].source.describe(file), " ignored (", count,
                                 count == 1 ? " note" : " notes",
                                 "): only three melodic voices, and the first three "
                                 "sources with notes take them (--voices chooses others)"));
  }
  candidates.resize(std::min<size_t>(3, candidates.size()));
  // Highest average first, to match the order of slots; sources with equal averages keep the
  // file's order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.average > b.average; });
  // With fewer than three, the lowest still goes to the triangle when there are two or
  // more; a single melodic source is pulse 1.
  const std::vector<int> slots = candidates.size() == 3   ? std::vector<int>{0, 1, 2}
                                 : candidates.size() == 2 ? std::vector<int>{0, 2}
                                                          : std::vector<int>{0};
  // With no candidates the loop does not run, though slots still has one entry.
  for (size_t i = 0; i < candidates.size(); ++i) {
    out.notes[slots[i]] = std::move(candidates[i].notes);
    out.sources[slots[i]] = candidates[i].source.describe(file);
  }
  out.notes[kNoiseVoice] = notes_of(file, VoiceSource{VoiceSource::kChannel, kDrumChannel});
  out.sources[kNoiseVoice] = "channel 10";
  for (int v = 0; v < 4; ++v) {
    if (out.sources[v].empty()) out.sources[v] = "nothing";
  }
  return out;
}

std::vector<MidiNote> single_notes(std::vector<MidiNote> notes, VoiceIndex voice,
                                   ChordChoice choice, int64_t window, Report* report) {
  // Each turn of the loop takes one chord, notes i to j - 1, and adds at most one note to line.
  std::vector<MidiNote> line;
  size_t i = 0;
  while (i < notes.size()) {
    size_t j = i;
    size_t kept = i;
    // The window is measured from the chord's first note, not from the one before: with a window
    // of 3, starts 0, 2 and 4 make a chord of the first two, and 4 begins another. window must not
    // be negative, or j would stay at i and the loop would not advance.
    while (j < notes.size() && notes[j].start - notes[i].start <= window) {
      // The comparison is strict, so of two notes with the same key the earlier is kept.
      const bool better = choice == ChordChoice::kHighest ? notes[j].key > notes[kept].key
                                                          : notes[j].key < notes[kept].key;
      if (better) kept = j;
      ++j;
    }
    for (size_t k = i; k < j; ++k) {
      // A doubled note has the pitch that is kept, so no pitch is lost and nothing is reported.
      if (k == kept || voice == kNoiseVoice || notes[k].key == notes[kept].key) continue;
      report->add(notes[k].start, absl::StrCat(key_name(notes[k].key), " dropped from a chord of ",
                                               kVoiceNames[voice], " (kept ",
                                               key_name(notes[kept].key), ")"));
    }
    MidiNote note = notes[kept];
    // The kept note takes the chord's first start and its latest end: with keys 60 from 0 to 96
    // and 64 from 2 to 90, the highest is kept as 64 from 0 to 96.
    note.start = notes[i].start;
    for (size_t k = i; k < j; ++k) note.end = std::max(note.end, notes[k].end);
    // A note from 0 to 120 followed by one at 96 now ends at 96; one that ended earlier keeps its
    // end, and the gap remains.
    if (!line.empty() && line.back().end > note.start) line.back().end = note.start;
    if (!line.empty() && line.back().end <= line.back().start) line.pop_back();
    if (note.end > note.start) line.push_back(note);
    i = j;
  }
  return line;
}

}  // namespace ostinato
