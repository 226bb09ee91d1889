// The writer: a planned layout's bytes into the image, with its log lines.
#include "ostinato/music_writer.h"

#include <string>
#include <vector>

#include "absl/log/log.h"
#include "ostinato/logging.h"

namespace ostinato {

namespace {

// Bytes for log lines: two hexadecimal digits each, a blank before every pair.
std::string data_dump(const std::vector<Byte>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The blank comes before bytes 0, 2, 4 and so on, so a pair is two bytes: 0x12 0x34 0x56 gives
    // " 1234 56", and an empty vector gives an empty text.
    if (i % 2 == 0) text += ' ';
    text += kDigits[bytes[i].value() >> 4];
    text += kDigits[bytes[i].value() & 0xf];
  }
  return text;
}

}  // namespace

// Copies one planned table into the image. The sequence, empty-sequence and metadata offsets count
// from the table's address, so each is added to it before writing.
void write_table(Image& image, const TablePlan& plan) {
  const Address table = plan.table;
  for (const SequencePlan& sequence : plan.sequences) {
    LOG_IF(INFO, info_logged()) << "Offset for next song: " << sequence.offset;
  }
  image.write(table, plan.slots);
  for (const SequencePlan& sequence : plan.sequences) {
    LOG_IF(INFO, info_logged()) << "Writing seq at " << sequence.offset << " with pat at "
                                << sequence.first_metadata;
    LOG_IF(INFO, info_logged()) << "Sequence data: " << data_dump(sequence.bytes);
    image.write(table + sequence.offset.value(), sequence.bytes);
  }
  // One zero byte is the whole of the empty sequence, written once per table even when the plan
  // has no sequences.
  image.putc(table + plan.empty_sequence.value(), Byte(0));
  for (const PatternPlan& pattern : plan.patterns) {
    const Address metadata = table + pattern.metadata_offset.value();
    LOG_IF(INFO, info_logged()) << "Metadata:  " << metadata << " "
                                << data_dump(pattern.metadata);
    // The note data's address is used as it stands, unlike the metadata's place, which is an
    // offset from the table.
    LOG_IF(INFO, info_logged()) << "Note data: " << pattern.note_data_address << " "
                                << data_dump(pattern.note_data);
    image.write(metadata, pattern.metadata);
    image.write(pattern.note_data_address, pattern.note_data);
  }
}

void write_music(Image& image, const Layout& layout) {
  for (const TablePlan& plan : layout.tables) write_table(image, plan);
}

}  // namespace ostinato
