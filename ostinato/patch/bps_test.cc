#include "ostinato/patch/bps.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace ostinato {
namespace {

using ::testing::HasSubstr;

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// n pseudo-random bytes, the same for the same seed.
std::string random_bytes(size_t n, uint32_t seed) {
  std::mt19937 generator(seed);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(generator() & 0xff);
  return out;
}

void put_le32(std::string* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(value >> (8 * i)));
}

// body with the footer a patcher writes: the CRC32s of source, of target_crc's file and
// of the patch so far.
std::string sealed(std::string body, const std::string& source, uint32_t target_crc) {
  put_le32(&body, crc32_of(source));
  put_le32(&body, target_crc);
  put_le32(&body, crc32_of(body));
  return body;
}

// The kinds of the actions of a patch without metadata (0 SourceRead ... 3 TargetCopy).
std::vector<int> action_kinds(const std::string& patch) {
  size_t pos = 4;
  auto number = [&] {
    uint64_t value = 0, shift = 1;
    while (true) {
      const uint8_t b = static_cast<uint8_t>(patch[pos++]);
      value += (b & 0x7f) * shift;
      if (b & 0x80) return value;
      shift <<= 7;
      value += shift;
    }
  };
  number(), number(), number();
  std::vector<int> kinds;
  while (pos < patch.size() - 12) {
    const uint64_t word = number();
    const int kind = static_cast<int>(word & 3);
    kinds.push_back(kind);
    if (kind == 1) pos += (word >> 2) + 1;
    if (kind >= 2) number();
  }
  return kinds;
}

// A patch as another program writes it: of the 8 bytes "ABCDEFGH" to the 14 bytes
// "ABCxyzDEFEFEFE", with one action of each kind.
const std::string kKnownSource = "ABCDEFGH";
const std::string kKnownTarget = "ABCxyzDEFEFEFE";
const std::string kKnownPatch = bytes({
    'B', 'P', 'S', '1',      // magic
    0x88,                    // source size 8 (the last byte of a number has bit 7 set)
    0x8e,                    // target size 14
    0x80,                    // metadata size 0
    0x88,                    // SourceRead of 3: (3 - 1) << 2 | 0 -> "ABC"
    0x89, 'x', 'y', 'z',     // TargetRead of 3: (3 - 1) << 2 | 1, then its bytes
    0x8a, 0x86,              // SourceCopy of 3: (3 - 1) << 2 | 2, from +3 (3 << 1) -> "DEF"
    0x93, 0x8e,              // TargetCopy of 5: (5 - 1) << 2 | 3, from +7 -> "EFEFE", each
                             //   byte written before it is read again
    0x1c, 0xb6, 0xdc, 0x68,  // CRC32 of the source, 0x68dcb61c, little-endian
    0xd8, 0xc7, 0x5c, 0x26,  // CRC32 of the target
    0xd9, 0x22, 0x7a, 0x41,  // CRC32 of the patch's bytes before this
});

TEST(BpsTest, AppliesAPatchOfAnotherProgram) {
  absl::StatusOr<std::string> result = apply_bps(kKnownSource, kKnownPatch);
  ASSERT_TRUE(result.ok()) << result.status();
  EXPECT_EQ(*result, kKnownTarget);
}

TEST(BpsTest, ReadsNumbersOfSeveralBytes) {
  // Each byte after the first stands for one more than its bits: 200 = 72 + (0 + 1) * 128
  // is 0x48, then 0x80 (the last byte, its bits 0).
  const std::string source(200, 'a');
  std::string body = bytes({'B', 'P', 'S', '1',
                            0x48, 0x80,   // source size 72 + 128 = 200
                            0x48, 0x80,   // target size 200
                            0x80,         // no metadata
                            0x1c, 0x85,   // SourceRead of 200: 199 << 2 = 796 = 28 + (5 + 1) * 128
                            });
  absl::StatusOr<std::string> result =
      apply_bps(source, sealed(body, source, crc32_of(source)));
  ASSERT_TRUE(result.ok()) << result.status();
  EXPECT_EQ(*result, source);
}

TEST(BpsTest, WritesTheKnownPatchForTheKnownChange) {
  // Too short for our writer to find copies: everything new is one TargetRead.
  const std::string patch = make_bps(kKnownSource, kKnownTarget);
  EXPECT_EQ(patch.substr(0, 7), bytes({'B', 'P', 'S', '1', 0x88, 0x8e, 0x80}));
  EXPECT_EQ(patch.substr(patch.size() - 12, 4), kKnownPatch.substr(kKnownPatch.size() - 12, 4));
  EXPECT_EQ(patch.substr(patch.size() - 8, 4), kKnownPatch.substr(kKnownPatch.size() - 8, 4));
  EXPECT_EQ(apply_bps(kKnownSource, patch).value(), kKnownTarget);
}

struct RoundTrip {
  const char* name;
  std::string source;
  std::string target;
  std::vector<int> kinds;  // the actions the writer should choose
  size_t max_size;         // the largest patch that is small enough
};

std::vector<RoundTrip> round_trips() {
  const std::string base = random_bytes(4096, 1);
  std::vector<RoundTrip> cases;
  cases.push_back({"unchanged", base, base, {0}, 4 + 3 * 2 + 2 + 12});
  cases.push_back({"empty", "", "", {}, 4 + 3 + 12});
  std::string changed = base;
  changed.replace(1000, 16, random_bytes(16, 2));
  cases.push_back({"new bytes", base, changed, {0, 1, 0}, 19 + 16 + 8});
  // A 512-byte table moves 1000 bytes on, over what was there.
  std::string moved = base;
  moved.replace(3000, 512, base.substr(2000, 512));
  cases.push_back({"moved table", base, moved, {0, 2, 0}, 19 + 12});
  // A pattern repeated many times where new bytes were.
  std::string repeated = base;
  const std::string motif = random_bytes(24, 3);
  for (size_t i = 0; i < 20; ++i) repeated.replace(100 + 24 * i, 24, motif);
  cases.push_back({"repeated", base, repeated, {0, 1, 3, 0}, 60});
  cases.push_back({"shrunk", base, base.substr(0, 3000), {0}, 24});
  cases.push_back({"grown", base, base + std::string(3000, '\xff'), {0, 1, 3}, 30});
  return cases;
}

TEST(BpsTest, RoundTripsThroughEveryAction) {
  for (const RoundTrip& c : round_trips()) {
    SCOPED_TRACE(c.name);
    const std::string patch = make_bps(c.source, c.target);
    EXPECT_EQ(action_kinds(patch), c.kinds);
    EXPECT_LE(patch.size(), c.max_size);
    absl::StatusOr<std::string> result = apply_bps(c.source, patch);
    ASSERT_TRUE(result.ok()) << result.status();
    EXPECT_TRUE(*result == c.target);
  }
}

TEST(BpsTest, RoundTripsRandomEdits) {
  std::mt19937 generator(7);
  for (int round = 0; round < 20; ++round) {
    const std::string source = random_bytes(2000 + round * 100, round);
    std::string target = source;
    for (int edit = 0; edit < 5; ++edit) {
      const size_t at = generator() % target.size();
      const size_t from = generator() % source.size();
      const size_t length = std::min<size_t>(generator() % 300, source.size() - from);
      switch (generator() % 3) {
        case 0: target.insert(at, source, from, length); break;
        case 1: target.erase(at, length); break;
        default: target.replace(at, std::min(length, target.size() - at), random_bytes(length, edit)); break;
      }
    }
    EXPECT_EQ(apply_bps(source, make_bps(source, target)).value(), target) << round;
  }
}

struct Malformed {
  const char* name;
  std::string patch;
  std::string message;
};

TEST(BpsTest, RefusesMalformedAndMismatchedPatches) {
  const std::string source = kKnownSource;
  const uint32_t target_crc = crc32_of(kKnownTarget);
  const std::string head = bytes({'B', 'P', 'S', '1', 0x88, 0x8e, 0x80});
  std::string damaged = kKnownPatch;
  damaged[9] = 'X';
  const std::vector<Malformed> cases = {
      {"bad magic", "BPS2" + kKnownPatch.substr(4),
       "hack.bps is not a BPS patch: it does not start with \"BPS1\""},
      {"too short", "BPS1" + bytes({0x80, 0x80}),
       "hack.bps is not a valid BPS patch: its 6 bytes cannot hold the sizes and checksums "
       "(truncated)"},
      {"truncated", kKnownPatch.substr(0, kKnownPatch.size() - 3),
       "hack.bps is damaged or truncated: it says its CRC32 is"},
      {"damaged", damaged, "hack.bps is damaged or truncated: it says its CRC32 is 0x417a22d9"},
      {"for another image", sealed(kKnownPatch.substr(0, 16), "ABCDEFGX", target_crc),
       "hack.bps was made for an image with CRC32 0x"},
      {"number overflows",
       sealed("BPS1" + std::string(10, '\x7f') + bytes({0x80}), source, target_crc),
       "hack.bps is not a valid BPS patch: the number at byte 4 does not fit in 64 bits"},
      {"number runs into the checksums", sealed(head + bytes({0x08}), source, target_crc),
       "hack.bps is not a valid BPS patch: the number at byte 7 runs into the checksums "
       "(truncated)"},
      {"writes past the target", sealed(head + bytes({0xbc}), source, target_crc),
       "hack.bps is not a valid BPS patch: the SourceRead at byte 7 writes 16 bytes at 0, "
       "past the end of the 14-byte patched file"},
      {"SourceRead past the source", sealed(head + bytes({0xa4}), source, target_crc),
       "hack.bps is not a valid BPS patch: the SourceRead at byte 7 reads past the end of the "
       "8-byte image"},
      {"TargetRead past the patch", sealed(head + bytes({0x89, 'x'}), source, target_crc),
       "hack.bps is not a valid BPS patch: the TargetRead at byte 7 needs 3 bytes and the "
       "patch has 1 before its checksums (truncated)"},
      {"SourceCopy before the source", sealed(head + bytes({0x8a, 0x83}), source, target_crc),
       "hack.bps is not a valid BPS patch: the SourceCopy at byte 7 copies from outside the "
       "8-byte image"},
      {"SourceCopy past the source", sealed(head + bytes({0x8a, 0x8c}), source, target_crc),
       "hack.bps is not a valid BPS patch: the SourceCopy at byte 7 copies from outside the "
       "8-byte image"},
      {"TargetCopy of nothing written", sealed(head + bytes({0x83, 0x80}), source, target_crc),
       "hack.bps is not a valid BPS patch: the TargetCopy at byte 7 copies from a byte not "
       "written yet"},
      {"actions end early", sealed(head + bytes({0x88}), source, target_crc),
       "hack.bps is not a valid BPS patch: its actions write 3 of the 14 bytes of the "
       "patched file (truncated)"},
      {"too large", sealed("BPS1" + bytes({0x88, 0x00, 0x00, 0x00, 0xff, 0x80}), source,
                           target_crc),
       "hack.bps is not a valid BPS patch: it would make a file of"},
      {"wrong result",
       sealed(kKnownPatch.substr(0, kKnownPatch.size() - 12), source, target_crc ^ 1),
       "hack.bps should make a file with CRC32 0x"},
  };
  for (const Malformed& c : cases) {
    SCOPED_TRACE(c.name);
    absl::StatusOr<std::string> result = apply_bps(source, c.patch, {"hack.bps", "game.nes"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.status().code(), absl::StatusCode::kInvalidArgument);
    EXPECT_THAT(std::string(result.status().message()), HasSubstr(c.message));
  }
}

TEST(BpsTest, NamesBothChecksumsOfAnotherImage) {
  absl::StatusOr<std::string> result =
      apply_bps("ABCDEFGX", kKnownPatch, {"hack.bps", "game.nes"});
  ASSERT_FALSE(result.ok());
  char expected[100];
  std::snprintf(expected, sizeof expected,
                "hack.bps was made for an image with CRC32 0x68dcb61c, and game.nes has 0x%08x",
                crc32_of("ABCDEFGX"));
  EXPECT_EQ(result.status().message(), expected);
}

}  // namespace
}  // namespace ostinato
