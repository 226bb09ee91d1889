// The checks of a pattern against what the game's engine and the console play.
#include "ostinato/music_text/play_checks.h"

#include <sstream>

#include "ostinato/formats/music_format.h"

namespace ostinato {
namespace {

// "0x7ff", for periods.
std::string hex(uint32_t value) {
  std::ostringstream out;
  out << "0x" << std::hex << value;
  return out.str();
}

}  // namespace

uint64_t notes_length(const std::vector<Note>& notes) {
  uint64_t ticks = 0;
  for (const Note& note : notes) ticks += static_cast<uint64_t>(note.length());
  return ticks;
}

std::string period_problem(Pattern::Channel channel, Pitch pitch) {
  // Channel 3 plays no period and a rest sounds nothing, so neither is measured. Without the rest
  // test, a rest on channel 0, whose value is 0, would fall below the pulse limit further down and
  // be reported.
  if (channel == Pattern::kChannel3 || pitch.is_rest()) return std::string();
  const bool pulse = channel != Pattern::kChannel2;
  // Checked for every note: the message is built only for a note that has a problem.
  if (pitch.value() > kMaxTimerPeriod) {
    std::ostringstream out;
    out << "its period " << hex(pitch.value()) << " is more than the console's 11-bit timer"
        << " holds (up to 0x7ff): channel " << channel << " cannot sound it; A1 is the lowest"
        << " note it plays";
    return out.str();
  }
  // Channel 2 has no lower limit here: period 1 passes on it, while on channels 0 and 1 period 7
  // is a problem and 8 is not.
  if (pulse && pitch.value() < kMinPulsePeriod) {
    return "its period " + hex(pitch.value()) + " is below 8, which the pulse channels" +
           " (0 and 1) silence";
  }
  return std::string();
}

std::string units_text(uint64_t ticks) {
  constexpr uint64_t kUnit = 24;
  constexpr uint64_t kThird = kUnit / 3;
  // 32 ticks split into 32 / 24 = 1 whole unit and (32 % 24) / 8 = 1 third, written "1 1/3". Both
  // divisions round down, so ticks beyond a multiple of 8 do not show in the text.
  const uint64_t whole = ticks / kUnit;
  const uint64_t thirds = (ticks % kUnit) / kThird;
  // The whole part is left out only when thirds can stand alone: 8 ticks give "1/3", while 0 ticks
  // still give "0" and not an empty text.
  std::string text = whole != 0 || thirds == 0 ? std::to_string(whole) : "";
  if (thirds != 0) text += (text.empty() ? "" : " ") + std::to_string(thirds) + "/3";
  return text;
}

namespace {

// "10 units (46 frames)": notes' length in units, and in frames when clock counts them.
std::string length_text(const std::vector<Note>& notes, const NoteClock& clock) {
  std::string text = units_text(notes_length(notes));
  // Only the exact text "1" takes the singular, so "1/3" and "1 1/3" are followed by "units".
  text += text == "1" ? " unit" : " units";
  if (clock.in_frames()) text += " (" + std::to_string(clock.length(notes)) + " frames)";
  return text;
}

}  // namespace

std::string length_problem(Pattern::Channel channel, const std::vector<Note>& notes,
                           const std::vector<Note>& channel0, const NoteClock& clock,
                           const std::string& song, uint64_t pattern, bool* refused) {
  *refused = false;
  if (notes.empty()) return "";  // channel 0's notes need no count then
  // Both channels are measured by clock and not by notes_length, because channels that are equal
  // in ticks can differ in frames.
  const uint64_t length = clock.length(notes);
  const uint64_t channel0_length = clock.length(channel0);
  if (length == channel0_length) return "";
  // Channel 3's end byte stops it.
  if (length < channel0_length && channel == Pattern::kChannel3) return "";
  // A longer channel: the notes that start at or after channel 0's end.
  int never = 0;
  if (length > channel0_length) {
    uint64_t start = 0;
    for (const Note& note : notes) {
      // start is compared before the note's own length is added, so it is where the note begins.
      // Against a channel 0 of 48 ticks, the second of two 48-tick notes starts at 48 and counts;
      // against 72 ticks it is only cut short and does not.
      if (start >= channel0_length) ++never;
      start += clock.length(note);
    }
    if (never == 0) return "";  // its last note is cut at channel 0's end, as the game's are
  }
  std::ostringstream out;
  out << "channel " << channel << " of " << song << " pattern " << pattern << " lasts "
      << length_text(notes, clock) << ", and channel 0 " << length_text(channel0, clock)
      << ": ";
  // A shorter channel 3 has already returned above, so this refusal is left to channels 1 and 2,
  // which have no end byte.
  if (length < channel0_length) {
    *refused = true;
    out << "the game would read on past its last note into the notes stored after it; give "
        << "channels 1 and 2 the length of channel 0";
    // The two lengths may read the same in units here, so the advice has to say that the frames
    // are what must agree.
    if (clock.in_frames()) out << " in frames";
    return out.str();
  }
  if (never == 1) {
    out << "its last note is never played";
  } else {
    out << "its last " << never << " notes are never played";
  }
  out << ", since the pattern ends with channel 0";
  return out.str();
}

// The checks run in a fixed order and the first one that finds something decides the verdict: what
// cannot be stored, then what would not read back, then the noise channel, then the period.
NoteVerdict check_note(Pattern::Channel channel, size_t k, const Note& note,
                       const NoteSource& source, int32_t transpose, Engine engine) {
  NoteVerdict verdict;
  // "note 3 (C4.8)", made only for a message.
  const auto which = [k, &note] {
    return "note " + std::to_string(k + 1) + " (" + note.to_string() + ")";
  };
  // Set ahead for the two refusals that follow. Each later path assigns it again, so a note
  // without a problem leaves with false.
  verdict.refused = true;
  const std::string unstorable = engine.unstorable(note, channel);
  if (!unstorable.empty()) {
    verdict.message = which() + " " + unstorable;
    return verdict;
  }
  if (source.sounding &&
      (source.number < kLowestNoteText || source.number > kHighestNoteText)) {
    verdict.message = "note " + std::to_string(k + 1) + " is " + note_number_name(source.number);
    if (transpose != 0) verdict.message += " after transpose " + std::to_string(transpose);
    verdict.message += ", outside the notes that the note text writes (C1 to B8): the save "
                       "would not read back as written";
    return verdict;
  }
  // The sounding test keeps a rest from being turned into a hit.
  if (engine.is_noise(channel) && source.sounding &&
      note.pitch() != noise_pitch()) {
    verdict.refused = false;
    verdict.message = which() + ": channel 3 plays noise hits, whatever the pitch: the note is "
                              "saved as a hit and reads back as x (G#3)";
    // The duration is kept, so the replacement does not change the length of the channel.
    verdict.saved_as = Note(noise_pitch(), note.duration());
    return verdict;
  }
  const std::string period = period_problem(channel, note.pitch());
  // The same period problem refuses the note under the game's engine and only warns under
  // main_engine(). With no problem this also takes back the true set above.
  verdict.refused = engine != Engine::main_engine() && !period.empty();
  if (!period.empty()) verdict.message = which() + ": " + period;
  return verdict;
}

}  // namespace ostinato
