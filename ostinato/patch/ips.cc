// IPS patches: the writer and the reader.
#include "ostinato/patch/ips.h"

#include <cstdint>
#include <string>

#include "absl/status/status.h"
#include "absl/strings/str_cat.h"
#include "ostinato/image/byte_order.h"

namespace ostinato {
namespace {

// The offset whose three bytes spell "EOF": a record there would end the patch.
constexpr size_t kEofOffset = 0x454f46;
// The most bytes one record holds.
constexpr size_t kMaxRecord = 0xffff;
// A record's offset and size: merging a run of fewer unchanged bytes into the record
// around it costs no more than starting a new record after it.
constexpr size_t kRecordHeader = 5;
// An RLE record takes 8 bytes; a run of at least this many of one byte is one, since it
// saves more than the header of the record that follows it.
constexpr size_t kMinRun = 9;

// Writes the records of target[start, end): literal records, and RLE records for runs of
// kMinRun or more. No record starts at kEofOffset: a run there starts a byte later, and
// one that ends there ends a byte earlier, so that the next record starts before it.
void write_region(absl::string_view target, size_t start, size_t end, std::string* out) {
  auto literal = [&](size_t from, size_t to) {
    if (from >= to) return;
    append_big_endian(out, static_cast<uint32_t>(from), 3);
    append_big_endian(out, static_cast<uint32_t>(to - from), 2);
    out->append(target.data() + from, to - from);
  };
  size_t literal_start = start;
  size_t pos = start;
  while (pos < end) {
    size_t run_end = pos + 1;
    while (run_end < end && target[run_end] == target[pos]) ++run_end;
    if (run_end - pos < kMinRun) {
      pos = run_end;
      continue;
    }
    size_t run_start = pos;
    if (run_start == kEofOffset) ++run_start;
    if (run_end == kEofOffset && run_end < end) --run_end;
    literal(literal_start, run_start);
    append_big_endian(out, static_cast<uint32_t>(run_start), 3);
    append_big_endian(out, 0, 2);
    append_big_endian(out, static_cast<uint32_t>(run_end - run_start), 2);
    out->push_back(target[run_start]);
    literal_start = pos = run_end;
  }
  literal(literal_start, end);
}

absl::Status malformed(absl::string_view name, const std::string& what) {
  return absl::InvalidArgumentError(absl::StrCat(name, " is not a valid IPS patch: ", what));
}

}  // namespace

absl::StatusOr<std::string> make_ips(absl::string_view source, absl::string_view target) {
  if (target.size() < source.size()) {
    return absl::InvalidArgumentError(absl::StrCat(
        "IPS cannot make a file shorter: the image is ", source.size(),
        " bytes long and the patched one would be ", target.size()));
  }
  if (target.size() > kIpsMaxSize) {
    return absl::InvalidArgumentError(
        absl::StrCat("IPS cannot describe a file of ", target.size(),
                     " bytes: its offsets reach only ", kIpsMaxSize));
  }
  const size_t n = target.size();
  auto differs = [&](size_t i) { return i >= source.size() || source[i] != target[i]; };
  std::string out(kIpsMagic);
  size_t i = 0;
  while (i < n) {
    if (!differs(i)) {
      ++i;
      continue;
    }
    size_t start = i;
    if (start == kEofOffset) --start;  // takes the unchanged byte before it along
    // The record reaches the last changed byte before a gap of kRecordHeader unchanged
    // bytes, or its largest size.
    size_t end = i + 1;
    size_t j = end;
    while (j < n && j - start < kMaxRecord) {
      if (differs(j)) {
        end = ++j;
        continue;
      }
      size_t k = j;
      while (k < n && !differs(k) && k - j < kRecordHeader) ++k;
      if (k == n || !differs(k) || k - j >= kRecordHeader) break;
      j = k;
    }
    if (end - start > kMaxRecord) end = start + kMaxRecord;
    write_region(target, start, end, &out);
    i = end;
  }
  out.append(kIpsEnd.data(), kIpsEnd.size());
  return out;
}

absl::StatusOr<std::string> apply_ips(absl::string_view source, absl::string_view patch,
                                      absl::string_view name) {
  if (patch.substr(0, kIpsMagic.size()) != kIpsMagic) {
    return absl::InvalidArgumentError(
        absl::StrCat(name, " is not an IPS patch: it does not start with \"PATCH\""));
  }
  std::string out(source);
  size_t pos = kIpsMagic.size();
  while (true) {
    if (patch.size() - pos < kIpsEnd.size()) {
      return malformed(name, absl::StrCat("it ends at byte ", patch.size(),
                                    " without the \"EOF\" marker (truncated)"));
    }
    if (patch.substr(pos, kIpsEnd.size()) == kIpsEnd) break;
    if (patch.size() - pos < kRecordHeader) {
      return malformed(name, absl::StrCat("the record at byte ", pos, " is cut short (truncated)"));
    }
    const size_t offset = read_big_endian(patch, pos, 3);
    const size_t size = read_big_endian(patch, pos + 3, 2);
    const size_t record = pos;
    pos += kRecordHeader;
    const size_t data_size = size == 0 ? 3 : size;
    if (patch.size() - pos < data_size) {
      return malformed(name, absl::StrCat("the record at byte ", record, " needs ", data_size,
                                    " bytes of data and the patch has ", patch.size() - pos,
                                    " left (truncated)"));
    }
    if (size == 0) {
      const size_t count = read_big_endian(patch, pos, 2);
      if (out.size() < offset + count) out.resize(offset + count, '\0');
      out.replace(offset, count, count, patch[pos + 2]);
    } else {
      if (out.size() < offset + size) out.resize(offset + size, '\0');
      out.replace(offset, size, patch.data() + pos, size);
    }
    pos += data_size;
  }
  pos += kIpsEnd.size();
  const size_t rest = patch.size() - pos;
  if (rest == 3) {
    const size_t cut = read_big_endian(patch, pos, 3);
    if (cut > out.size()) {
      return malformed(name, absl::StrCat("the size after \"EOF\", ", cut,
                                    ", is past the end of the patched file (", out.size(),
                                    " bytes)"));
    }
    out.resize(cut);
  } else if (rest != 0) {
    return malformed(name, absl::StrCat(rest, " bytes follow the \"EOF\" marker at byte ",
                                  pos - kIpsEnd.size()));
  }
  return out;
}

}  // namespace ostinato
