// Naming the first piece of a planned table that does not fit a region, for the message
// that refuses the table.
#include "ostinato/layout/misfit.h"

#include <optional>
#include <sstream>
#include <string>

namespace ostinato {

namespace {

// A piece of a table's layout as written, with its place counted without the one-byte
// wrap of the offsets. Its text is made only for the message that names it (piece_text).
struct Piece {
  enum Kind { kSongTable, kSequence, kEmptySequence, kMetadata, kNoteData };
  Region bytes;
  Kind kind;
  const SequencePlan* sequence;  // of kSequence
  const PatternPlan* pattern;    // of kMetadata and kNoteData
};

// "the metadata of TownTheme pattern 3".
std::string piece_text(const Piece& piece) {
  switch (piece.kind) {
    case Piece::kSongTable:
      return "the song table";
    case Piece::kSequence: {
      std::ostringstream text;
      text << "the sequence of " << piece.sequence->title;
      return text.str();
    }
    case Piece::kEmptySequence:
      return "the empty sequence";
    case Piece::kMetadata:
      return "the metadata of " + pattern_text(piece.pattern->title, piece.pattern->number);
    case Piece::kNoteData:
      break;
  }
  return "the note data of " + pattern_text(piece.pattern->title, piece.pattern->number);
}

// The first piece of plan with a byte in region, the pieces taken in the order of their
// offsets: slot bytes, sequences, the empty sequence, metadata records, note data; for a
// kept table each where it lies. Nothing is kept of the pieces before it.
std::optional<Piece> first_piece_in(const TablePlan& plan, const Region& region) {
  std::optional<Piece> found;
  Address at = plan.table;
  auto add = [&found, &at, &region](uint64_t size, Piece::Kind kind,
                                    const SequencePlan* sequence, const PatternPlan* pattern) {
    const Piece piece{Region{at, at + static_cast<int64_t>(size)}, kind, sequence, pattern};
    at = at + static_cast<int64_t>(size);
    if (!found && piece.bytes.overlaps(region)) found = piece;
  };
  add(8, Piece::kSongTable, nullptr, nullptr);
  if (plan.kept) {  // each piece where it lies, kept or written
    for (const SequencePlan& sequence : plan.sequences) {
      at = plan.table + sequence.offset.value();
      add(sequence.bytes.size(), Piece::kSequence, &sequence, nullptr);
    }
    for (const PatternPlan& pattern : plan.patterns) {
      at = plan.table + pattern.metadata_offset.value();
      add(pattern.metadata.size(), Piece::kMetadata, nullptr, &pattern);
    }
  }
  for (const SequencePlan& sequence : plan.sequences) {
    if (plan.kept) break;
    add(sequence.bytes.size(), Piece::kSequence, &sequence, nullptr);
  }
  if (!plan.kept) {
    add(1, Piece::kEmptySequence, nullptr, nullptr);
    for (const PatternPlan& pattern : plan.patterns) {
      add(pattern.metadata.size(), Piece::kMetadata, nullptr, &pattern);
    }
  }
  for (const PatternPlan& pattern : plan.patterns) {
    at = pattern.note_region.begin;
    add(pattern.note_region.size(), Piece::kNoteData, nullptr, &pattern);
  }
  return found;
}

}  // namespace

std::string first_misfit(const TablePlan& plan, const Region& region) {
  const std::optional<Piece> piece = first_piece_in(plan, region);
  if (!piece) return "";
  return "; " + piece_text(*piece) + " is the first that does not fit";
}


}  // namespace ostinato
