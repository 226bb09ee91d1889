/*
 * Checks the IPS writer and reader against each other, against a patch laid out by hand, and
 * against exact error messages. A round trip alone would miss a mistake that writer and reader
 * share, so records() parses the output of make_ips on its own, while kKnownPatch gives apply_ips
 * bytes that make_ips did not produce. The malformed inputs are mostly kKnownPatch cut short or
 * extended, so changing its layout shifts the byte positions in the expected messages.
 */
#include "ostinato/patch/ips.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// Taking ints lets a list mix characters with values above 0x7f without a narrowing error, and
// push_back keeps zero bytes that a C string would end at.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// One record of a patch: where it writes, how many bytes, and whether it is RLE.
struct Record {
  size_t offset;
  size_t size;
  bool rle;
};

// The records of a well-formed patch.
std::vector<Record> records(const std::string& patch) {
  // Big-endian number of n bytes. The cast to uint8_t matters where char is signed: a byte such as
  // 0xff would otherwise sign-extend and overwrite the higher bits.
  auto be = [&](size_t at, int n) {
    size_t v = 0;
    for (int i = 0; i < n; ++i) v = v << 8 | static_cast<uint8_t>(patch[at + i]);
    return v;
  };
  std::vector<Record> out;
  size_t pos = 5;
  // The marker is looked for just at record boundaries, since data may contain "EOF" too. Nothing
  // here checks bounds, so a patch without the marker would be read past its end.
  while (patch.compare(pos, 3, "EOF") != 0) {
    const size_t size = be(pos + 3, 2);
    if (size == 0) {
      // An RLE record reports its repeat count as its size, though it takes 8 bytes in the patch:
      // 3 offset, 2 zero size, 2 count, 1 value.
      out.push_back({be(pos, 3), be(pos + 5, 2), true});
      pos += 8;
    } else {
      out.push_back({be(pos, 3), size, false});
      pos += 5 + size;
    }
  }
  return out;
}

// A patch as another program writes it, for the 8 bytes "ABCDEFGH".
const std::string kKnownPatch = bytes({
    'P', 'A', 'T', 'C', 'H',  // magic
    0x00, 0x00, 0x02,         // record at offset 2
    0x00, 0x03,               // of 3 bytes:
    'x', 'y', 'z',            //   "xyz" over "CDE"
    0x00, 0x00, 0x0a,         // record at offset 10, past the end: the file grows, 8 and 9 are 0
    0x00, 0x00,               // size 0: RLE
    0x00, 0x04,               //   4 times
    0x2a,                     //   '*'
    'E', 'O', 'F',            // end of the records
});

TEST(IpsTest, AppliesAPatchOfAnotherProgram) {
  absl::StatusOr<std::string> result = apply_ips("ABCDEFGH", kKnownPatch);
  ASSERT_TRUE(result.ok()) << result.status();
  // The explicit length keeps the two zero bytes of the gap, where a plain literal would stop. The
  // file grows from 8 to 10 + 4 = 14 bytes.
  EXPECT_EQ(*result, std::string("ABxyzFGH\0\0****", 14));
}

TEST(IpsTest, CutsTheFileToTheSizeAfterTheEndMarker) {
  const std::string patch = kKnownPatch + bytes({0x00, 0x00, 0x04});  // cut to 4 bytes
  EXPECT_EQ(apply_ips("ABCDEFGH", patch).value(), "ABxy");
}

TEST(IpsTest, EmptyPatchForNoChange) {
  const std::string source(1000, 'q');
  EXPECT_EQ(make_ips(source, source).value(), "PATCHEOF");
  EXPECT_EQ(apply_ips(source, "PATCHEOF").value(), source);
}

// The records are the exact split expected of make_ips, in file order, so a change to its merging
// or run thresholds shows here even if the result still applies correctly.
struct RoundTrip {
  const char* name;
  std::string source;
  std::string target;
  std::vector<Record> records;
};

// Overwrites rather than inserts; the string grows, zero-filled, when the new bytes reach past its
// end.
std::string changed(std::string s, size_t at, const std::string& bytes) {
  if (s.size() < at + bytes.size()) s.resize(at + bytes.size(), '\0');
  return s.replace(at, bytes.size(), bytes);
}

TEST(IpsTest, RoundTrips) {
  std::string base(3000, '\0');
  // Neighbouring bytes differ by 7, or by 8 where i / 256 steps, so the base has no runs of its
  // own to become RLE records.
  for (size_t i = 0; i < base.size(); ++i) base[i] = static_cast<char>(i * 7 + i / 256);
  // The cases sit around the writer's limits. Five 'c's are below the run minimum of 9 and stay
  // literal. Changes at 300-301 and 306-307 leave 4 unchanged bytes between them, fewer than a
  // 5-byte record header, and merge into one record of 8; moving the second to 307 leaves 5 and
  // gives two records.
  const std::vector<RoundTrip> cases = {
      {"one byte", base, changed(base, 100, "x"), {{100, 1, false}}},
      {"a run", base, changed(base, 200, std::string(100, 'U')), {{200, 100, true}}},
      {"short run in new bytes", base, changed(base, 200, "abcccccde"), {{200, 9, false}}},
      {"run inside new bytes", base, changed(base, 200, "ab" + std::string(20, 'c') + "de"),
       {{200, 2, false}, {202, 20, true}, {222, 2, false}}},
      {"near changes merge", base, changed(changed(base, 300, "ab"), 306, "cd"),
       {{300, 8, false}}},
      {"far changes do not", base, changed(changed(base, 300, "ab"), 307, "cd"),
       {{300, 2, false}, {307, 2, false}}},
      {"grown", base, base + "tail" + std::string(40, '\0'),
       {{3000, 4, false}, {3004, 40, true}}},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    absl::StatusOr<std::string> patch = make_ips(c.source, c.target);
    ASSERT_TRUE(patch.ok()) << patch.status();
    const std::vector<Record> got = records(*patch);
    // Must stop the test on a mismatch, because the loop below indexes both vectors by the same i.
    ASSERT_EQ(got.size(), c.records.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].offset, c.records[i].offset) << i;
      EXPECT_EQ(got[i].size, c.records[i].size) << i;
      EXPECT_EQ(got[i].rle, c.records[i].rle) << i;
    }
    EXPECT_EQ(apply_ips(c.source, *patch).value(), c.target);
  }
}

TEST(IpsTest, SplitsALongChangeIntoRecordsOfAtMost65535Bytes) {
  std::string source(100000, '\0'), target(100000, '\0');
  // Values run from 1 to 250, so each byte differs from the zero source, and neighbours differ, so
  // no run splits the change further. The sizes are then 65535 and 34465.
  for (size_t i = 0; i < target.size(); ++i) target[i] = static_cast<char>(1 + i % 250);
  const std::string patch = make_ips(source, target).value();
  EXPECT_THAT(records(patch), ElementsAre(Field(&Record::size, 0xffff),
                                          Field(&Record::size, 100000 - 0xffff)));
  EXPECT_EQ(apply_ips(source, patch).value(), target);
}

// The offset 0x454f46 spells "EOF": no record may start there.
TEST(IpsTest, NoRecordStartsWhereItsOffsetWouldReadAsTheEndMarker) {
  constexpr size_t kEof = 0x454f46;
  const std::string source(kEof + 100, '\0');
  // A record due at kEof starts one byte early and carries the unchanged zero along. For the run
  // from there, that gives a 2-byte literal at kEof - 1, then an RLE record of 19 at kEof + 1. The
  // run up to there gives up its last 'r', so the literal after it is "rxy" at kEof - 1.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"a change there", changed(source, kEof, "x")},
      {"a run from there", changed(source, kEof, std::string(20, 'r'))},
      {"a run up to there", changed(source, kEof - 20, std::string(20, 'r') + "xy")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    const std::string patch = make_ips(source, c.second).value();
    for (const Record& r : records(patch)) EXPECT_NE(r.offset, kEof);
    // The byte before kEof tells the cases apart: it is still 0 in the first two, and 'r' in the
    // third, whose first record is the run itself.
    EXPECT_EQ(records(patch).front().offset, c.second[kEof - 1] == 0 ? kEof - 1 : kEof - 20);
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of over 4 MB.
    EXPECT_TRUE(apply_ips(source, patch).value() == c.second);
  }
}

TEST(IpsTest, RefusesWhatIpsCannotExpress) {
  EXPECT_EQ(make_ips("ABCDEFGH", "ABC").status().message(),
            "IPS cannot make a file shorter: the image is 8 bytes long and the patched one "
            "would be 3");
  // One byte over the limit of 0xffffff + 0xffff = 16842750.
  EXPECT_EQ(make_ips("", std::string(kIpsMaxSize + 1, 'a')).status().message(),
            "IPS cannot describe a file of 16842751 bytes: its offsets reach only 16842750");
}

TEST(IpsTest, RefusesMalformedPatches) {
  // In kKnownPatch the records start at bytes 5 and 13 and the marker at 21. Cutting at 9 leaves 4
  // of the 5 header bytes; cutting at 12 or 20 leaves 2 of the 3 data bytes of the first or second
  // record.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"PATCX" + kKnownPatch.substr(5),
       "hack.ips is not an IPS patch: it does not start with \"PATCH\""},
      {"PATCH", "hack.ips is not a valid IPS patch: it ends at byte 5 without the \"EOF\" "
                "marker (truncated)"},
      {kKnownPatch.substr(0, 21),
       "hack.ips is not a valid IPS patch: it ends at byte 21 without the \"EOF\" marker "
       "(truncated)"},
      {kKnownPatch.substr(0, 9),
       "hack.ips is not a valid IPS patch: the record at byte 5 is cut short (truncated)"},
      {kKnownPatch.substr(0, 12),
       "hack.ips is not a valid IPS patch: the record at byte 5 needs 3 bytes of data and the "
       "patch has 2 left (truncated)"},
      {kKnownPatch.substr(0, 20),
       "hack.ips is not a valid IPS patch: the record at byte 13 needs 3 bytes of data and "
       "the patch has 2 left (truncated)"},
      {kKnownPatch + "xy",
       "hack.ips is not a valid IPS patch: 2 bytes follow the \"EOF\" marker at byte 21"},
      {kKnownPatch + bytes({0x00, 0x00, 0x0f}),
       "hack.ips is not a valid IPS patch: the size after \"EOF\", 15, is past the end of the "
       "patched file (14 bytes)"},
  };
  for (const auto& c : cases) {
    absl::StatusOr<std::string> result = apply_ips("ABCDEFGH", c.first, "hack.ips");
    ASSERT_FALSE(result.ok()) << c.second;
    EXPECT_EQ(result.status().message(), c.second);
  }
}

}  // namespace
}  // namespace ostinato
