// Writing the songs back into the image. Each song table is laid out anew from its own
// address T upward, and the whole layout is planned (rom_layout_plan.cc) and checked
// (rom_layout_check.cc) before a byte of it is written:
//
//   T + 0        8 slot bytes: the offset of the sequence that each slot plays
//   T + 8        the sequence of each title in turn, each ended by 0x00
//   T + E        0x00: the empty sequence, for the slots that no title uses
//   T + E + 1    the metadata records of every pattern of every title, in order
//   T + H        the note data of the same patterns, in the same order
//
// Every offset is one byte, as stored; note-data addresses are full addresses whose low
// 16 bits the metadata keeps. Example: an overworld table whose songs have sequences of
// 3, 5, 2 and 1 entries gets the sequence offsets 0x08, 0x0c, 0x12 and 0x15, E = 0x17,
// the slot bytes 08 0c 12 12 15 17 17 17 and its first metadata record at 0x18.
#include <optional>
#include <string>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/logging.h"
#include "ostinato/rom.h"
#include "ostinato/rom_layout.h"

namespace ostinato {

namespace {

// Bytes for log lines: two hexadecimal digits each, a blank before every pair.
std::string data_dump(const std::vector<Byte>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i % 2 == 0) text += ' ';
    text += kDigits[bytes[i].value() >> 4];
    text += kDigits[bytes[i].value() & 0xf];
  }
  return text;
}

// Writes a planned table into the image, logging each part.
void write_table(Rom& rom, const TablePlan& plan) {
  const Address table = plan.table;
  for (const SequencePlan& sequence : plan.sequences) {
    LOG_IF(INFO, info_logged()) << "Offset for next song: " << sequence.offset;
  }
  rom.write(table, plan.slots);
  for (const SequencePlan& sequence : plan.sequences) {
    LOG_IF(INFO, info_logged()) << "Writing seq at " << sequence.offset << " with pat at "
                                << sequence.first_metadata;
    LOG_IF(INFO, info_logged()) << "Sequence data: " << data_dump(sequence.bytes);
    rom.write(table + sequence.offset.value(), sequence.bytes);
  }
  rom.putc(table + plan.empty_sequence.value(), Byte(0));
  for (const PatternPlan& pattern : plan.patterns) {
    const Address metadata = table + pattern.metadata_offset.value();
    LOG_IF(INFO, info_logged()) << "Metadata:  " << metadata << " "
                                << data_dump(pattern.metadata);
    LOG_IF(INFO, info_logged()) << "Note data: " << pattern.note_data_address << " "
                                << data_dump(pattern.note_data);
    rom.write(metadata, pattern.metadata);
    rom.write(pattern.note_data_address, pattern.note_data);
  }
}

// Appends what Rom::encode_note_data gives for notes to *bytes.
void append_note_data(const Rom& rom, const std::vector<Note>& notes, bool pad,
                      Pattern::Channel channel, std::vector<Byte>* bytes) {
  const bool noise = rom.options().game_engine && channel == Pattern::kChannel3;
  for (const Note& note : notes) {
    if (noise) {
      bytes->push_back(rom.encode_noise_note(note));
      continue;
    }
    Byte b = rom.encode_note(note);
    if (b.value() == 0) {
      // A note in slot 0 with the code 0x00 would end the channel. Take the next slot that
      // holds the same pitch instead: the rebuilt table keeps a second rest at 0x02.
      const std::vector<Pitch>& entries = rom.pitch_lut().entries();
      for (size_t i = 1; i < entries.size() && i < 32; ++i) {
        if (entries[i] == note.pitch()) {
          b = Byte(static_cast<uint8_t>(2 * i));
          break;
        }
      }
    }
    bytes->push_back(b);
  }
  if (pad) bytes->push_back(Byte(0));
}

}  // namespace

bool Rom::commit() {
  // The whole layout is planned and checked before any of it is written; a refusal stops
  // the program here.
  const LayoutCheck check = check_commit(*this);
  log_problems(check.problems, /*fatal=*/true);
  for (const TablePlan& plan : check.layout.tables) write_table(*this, plan);
  commit_credits(kCreditsTableAddress);
  commit_pitch_lut(kPitchLUTAddress);
  return true;
}

void Rom::commit(Address table, std::vector<SongTitle> titles) {
  // Written as planned, without the checks of a whole commit.
  const std::optional<TablePlan> plan = plan_table(*this, table, titles);
  if (plan) write_table(*this, *plan);
}

std::vector<Byte> Rom::encode_pattern(const Pattern& pattern) const {
  size_t notes = 0;
  for (Pattern::Channel channel : Pattern::kChannels) notes += pattern.notes(channel).size();
  std::vector<Byte> bytes;
  bytes.reserve(notes + 2);  // and the end bytes of channels 0 and 3
  for (Pattern::Channel channel : Pattern::kChannels) {
    append_note_data(*this, pattern.notes(channel), pattern.pad_note_data(channel), channel,
                     &bytes);
  }
  return bytes;
}

std::vector<Byte> Rom::encode_note_data(const std::vector<Note>& notes, bool pad,
                                        Pattern::Channel channel) const {
  std::vector<Byte> bytes;
  bytes.reserve(notes.size() + 1);
  append_note_data(*this, notes, pad, channel, &bytes);
  return bytes;
}

}  // namespace ostinato
