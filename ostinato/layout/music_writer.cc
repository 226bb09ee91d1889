// The writer: a planned layout's bytes into the image, with its log lines.
#include "ostinato/layout/music_writer.h"

#include <string>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/image/logging.h"

namespace ostinato {

namespace {

// Bytes for log lines: two hexadecimal digits each, a blank before every pair.
std::string data_dump(const std::vector<Byte>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The blank goes before even indexes, so the text itself opens with one: 18 18 18 00 gives "
    // 1818 1800", and an odd count ends in a lone two-digit group.
    if (i % 2 == 0) text += ' ';
    text += kDigits[bytes[i].value() >> 4];
    text += kDigits[bytes[i].value() & 0xf];
  }
  return text;
}

}  // namespace

// Copies out what the plan already holds and computes no layout itself. Sequence and metadata
// offsets count from the table, while note-data addresses are used as they stand.
void write_table(Image& image, const TablePlan& plan) {
  const Address table = plan.table;
  for (const SequencePlan& sequence : plan.sequences) {
    if (!sequence.write) continue;
    // A loop of its own, so that the log lists the offsets of all written sequences before the
    // first write.
    OSTINATO_INFO << "Offset for next song: " << sequence.offset;
  }
  // The slot bytes have no write mark: they go out even when every other piece is kept.
  image.write(table, plan.slots);
  for (const SequencePlan& sequence : plan.sequences) {
    if (!sequence.write) continue;
    OSTINATO_INFO << "Writing seq at " << sequence.offset << " with pat at "
                                << sequence.first_metadata;
    OSTINATO_INFO << "Sequence data: " << data_dump(sequence.bytes);
    // With the table at 0x1a000, offset 0x0c lands at 0x1a00c.
    image.write(table + sequence.offset.value(), sequence.bytes);
  }
  if (plan.write_empty_sequence) image.putc(table + plan.empty_sequence.value(), Byte(0));
  for (const PatternPlan& pattern : plan.patterns) {
    const Address metadata = table + pattern.metadata_offset.value();
    if (pattern.write_metadata) {
      OSTINATO_INFO << "Metadata:  " << metadata << " "
                                  << data_dump(pattern.metadata);
      image.write(metadata, pattern.metadata);
    }
    if (!pattern.write_note_data) continue;
    // Without separate runs the note data goes out whole at its one address; otherwise the loop
    // below writes just the listed runs.
    if (pattern.note_writes.empty()) {
      OSTINATO_INFO << "Note data: " << pattern.note_data_address << " "
                                  << data_dump(pattern.note_data);
      image.write(pattern.note_data_address, pattern.note_data);
    }
    for (const auto& run : pattern.note_writes) {
      OSTINATO_INFO << "Note data: " << run.first << " " << data_dump(run.second);
      image.write(run.first, run.second);
    }
  }
}

void write_music(Image& image, const Layout& layout) {
  for (const TablePlan& plan : layout.tables) write_table(image, plan);
  // Comes after all tables, so a byte that were both planned and freed would end as 0xff; the
  // freed set must hold no byte of a written piece.
  for (const Region& run : layout.freed.runs()) {
    OSTINATO_INFO << "Freeing " << run.begin << "-" << (run.end - 1)
                                << ": 0xff, free room for the next save";
    image.write(run.begin, std::vector<Byte>(run.size(), Byte(0xff)));  // in one copy
  }
}

}  // namespace ostinato
