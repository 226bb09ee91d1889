/*
 * Checks ByteSet, a set of addresses kept as separate runs, first with hand-worked cases and then
 * against a plain std::set of single bytes. Regions go in half-open, while to_string prints the
 * last byte of a run inclusively, so adding 0x10 to 0x20 reads back as "0x000010-0x00001f". Most
 * checks compare that text, which shows where runs were joined or split as well as which bytes are
 * present. The random test at the end applies the same steps to the set and to its model, then
 * compares their contents and query results.
 */
#include "ostinato/image/byte_set.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace ostinato {
namespace {

Region region(uint32_t begin, uint32_t end) { return Region{Address(begin), Address(end)}; }

TEST(ByteSetTest, AddsMergesAndAnswers) {
  ByteSet s;
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.span().empty());
  s.add(Address(0x100), 8);
  s.add(Address(0x200), 2);
  s.add(Address(0x108), 1);  // touches the first run
  s.add(Address(0x0fe), 3);  // overlaps its start
  s.add(Address(0x300), 0);  // nothing
  // The 8 bytes from 0x100 grow by 0x108 at the end and by 0x0fe and 0x0ff at the start; 0x100 is
  // added twice but counted once. That makes 11 bytes, and the 2 at 0x200 bring the size to 13.
  EXPECT_EQ(s.to_string(), "0x0000fe-0x000108, 0x000200-0x000201");
  EXPECT_EQ(s.size(), 13u);
  EXPECT_TRUE(s.contains(Address(0x0fe)));
  EXPECT_TRUE(s.contains(Address(0x108)));
  EXPECT_FALSE(s.contains(Address(0x109)));
  EXPECT_FALSE(s.contains(Address(0x1ff)));
  EXPECT_TRUE(s.contains(Address(0x201)));
  EXPECT_EQ(s.span().begin, Address(0x0fe));
  EXPECT_EQ(s.span().end, Address(0x202));
  // The end of a region is exclusive: this one meets the set only in 0x108, the last byte of the
  // first run. Starting one byte later, it lies wholly in the gap although it touches the run at
  // 0x200.
  EXPECT_TRUE(s.overlaps(region(0x108, 0x200)));
  EXPECT_FALSE(s.overlaps(region(0x109, 0x200)));
  EXPECT_TRUE(s.overlaps(region(0x150, 0x201)));
  EXPECT_FALSE(s.overlaps(region(0x202, 0x300)));

  // One run that swallows both.
  ByteSet t = s;
  // Starts inside the first run and stops just short of the second, so one addition has to join by
  // overlap on the left and by mere contact on the right.
  t.add(region(0x105, 0x200));
  EXPECT_EQ(t.to_string(), "0x0000fe-0x000201");
  EXPECT_NE(t, s);
}

TEST(ByteSetTest, MissingBytesOfARegion) {
  ByteSet s;
  s.add(Address(0x100), 4);
  s.add(Address(0x110), 4);
  struct Case {
    uint32_t begin, end;
    const char* missing;
  };
  // The regions end on run edges, inside runs, beyond both runs and in the gap. The third sticks
  // out on both sides and so yields three missing runs; the empty one at 0x105 lacks nothing,
  // although 0x105 itself is not in the set.
  const Case kCases[] = {
      {0x100, 0x104, ""},
      {0x100, 0x114, "0x000104-0x00010f"},
      {0x0f0, 0x120, "0x0000f0-0x0000ff, 0x000104-0x00010f, 0x000114-0x00011f"},
      {0x102, 0x112, "0x000104-0x00010f"},
      {0x120, 0x130, "0x000120-0x00012f"},
      {0x105, 0x105, ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(s.missing_from(region(c.begin, c.end)).to_string(), c.missing) << c.begin;
  }
}

TEST(ByteSetTest, ClipsAndJoins) {
  ByteSet s;
  s.add(Address(0x100), 0x10);
  s.add(Address(0x200), 0x10);
  ByteSet clipped = s;
  // Clipping keeps the bytes below the address: 0x108 shortens the first run to end at 0x107 and
  // drops the second run altogether.
  clipped.clip(Address(0x108));
  EXPECT_EQ(clipped.to_string(), "0x000100-0x000107");
  clipped = s;
  clipped.clip(Address(0x200));
  EXPECT_EQ(clipped.to_string(), "0x000100-0x00010f");
  ByteSet other;
  // 0x110 plus 0xf0 is 0x200, so this run fills the gap in s exactly, and joining the two sets
  // must leave a single run.
  other.add(Address(0x110), 0xf0);
  other.add(s);
  EXPECT_EQ(other.to_string(), "0x000100-0x00020f");
  // A set added to itself stays as it is.
  s.add(s);
  EXPECT_EQ(s.to_string(), "0x000100-0x00010f, 0x000200-0x00020f");
}

// The runs of one set after each of a list of additions and removals, from the empty set.
TEST(ByteSetTest, AddsAndRemovesRuns) {
  // One operation on the half-open range from begin to end: an addition when add is true,
  // otherwise a removal.
  struct Step {
    bool add;
    uint32_t begin, end;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* runs;
  };
  // In "removal over runs", taking out 0x18 to 0x58 trims the first run to 0x10-0x17, deletes the
  // middle one and leaves 0x58-0x5f of the last.
  const Case kCases[] = {
      {"after the last",
       {{true, 0x10, 0x20}, {true, 0x30, 0x40}},
       "0x000010-0x00001f, 0x000030-0x00003f"},
      {"before the first",
       {{true, 0x30, 0x40}, {true, 0x10, 0x20}},
       "0x000010-0x00001f, 0x000030-0x00003f"},
      {"between two",
       {{true, 0x10, 0x20}, {true, 0x50, 0x60}, {true, 0x30, 0x40}},
       "0x000010-0x00001f, 0x000030-0x00003f, 0x000050-0x00005f"},
      {"touching both",
       {{true, 0x10, 0x20}, {true, 0x30, 0x40}, {true, 0x20, 0x30}},
       "0x000010-0x00003f"},
      {"over three",
       {{true, 0x10, 0x20}, {true, 0x30, 0x40}, {true, 0x50, 0x60}, {true, 0x00, 0x70}},
       "0x000000-0x00006f"},
      {"inside one", {{true, 0x10, 0x40}, {true, 0x20, 0x30}}, "0x000010-0x00003f"},
      {"at address 0", {{true, 0x10, 0x20}, {true, 0x00, 0x10}}, "0x000000-0x00001f"},
      {"split by a removal",
       {{true, 0x10, 0x40}, {false, 0x20, 0x30}},
       "0x000010-0x00001f, 0x000030-0x00003f"},
      {"head removed", {{true, 0x10, 0x40}, {false, 0x00, 0x20}}, "0x000020-0x00003f"},
      {"tail removed", {{true, 0x10, 0x40}, {false, 0x30, 0x50}}, "0x000010-0x00002f"},
      {"removal over runs",
       {{true, 0x10, 0x20}, {true, 0x30, 0x40}, {true, 0x50, 0x60}, {false, 0x18, 0x58}},
       "0x000010-0x000017, 0x000058-0x00005f"},
      {"removal between runs",
       {{true, 0x10, 0x20}, {true, 0x30, 0x40}, {false, 0x20, 0x30}},
       "0x000010-0x00001f, 0x000030-0x00003f"},
      {"everything removed", {{true, 0x10, 0x20}, {false, 0x10, 0x20}}, ""},
      {"empty steps", {{true, 0x10, 0x10}, {false, 0x08, 0x08}}, ""},
  };
  for (const Case& c : kCases) {
    ByteSet s;
    for (const Step& step : c.steps) {
      if (step.add) {
        s.add(region(step.begin, step.end));
      } else {
        s.remove(region(step.begin, step.end));
      }
    }
    EXPECT_EQ(s.to_string(), c.runs) << c.name;
  }
}

TEST(ByteSetTest, FirstMissingAndCovers) {
  ByteSet s;
  s.add(region(0x100, 0x110));
  s.add(region(0x120, 0x130));
  struct Case {
    uint32_t begin, end;
    // The lowest address of the region that is not in the set, or the region's end when none is
    // missing. For 0x100 to 0x118 it is 0x110, one past the first run.
    uint32_t first_missing;
  };
  const Case kCases[] = {
      {0x100, 0x110, 0x110}, {0x104, 0x108, 0x108}, {0x100, 0x118, 0x110}, {0x0f0, 0x108, 0x0f0},
      {0x110, 0x120, 0x110}, {0x128, 0x140, 0x130}, {0x200, 0x210, 0x200}, {0x105, 0x105, 0x105},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(s.first_missing(region(c.begin, c.end)), Address(c.first_missing)) << c.begin;
    // A region is covered exactly when the search for a missing byte reaches its end, so an empty
    // region counts as covered.
    EXPECT_EQ(s.covers(region(c.begin, c.end)), c.first_missing == c.end) << c.begin;
  }
}

// Every operation against a std::set of the same bytes, on random runs in a small range
// so that the runs meet, touch and overlap often.
TEST(ByteSetTest, AgreesWithOneEntryPerByte) {
  // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
  std::mt19937 random(32);
  const uint32_t kRange = 160;
  const auto random_region = [&random] {
    const uint32_t a = random() % kRange;
    // Lengths run from 0 to 23, so empty regions occur too, and the highest possible end is 159 +
    // 23 = 182.
    const uint32_t b = a + random() % 24;
    return region(a, b);
  };
  // The model's runs in to_string's form, worked out byte by byte.
  const auto text_of = [](const std::set<uint32_t>& bytes) {
    std::string text;
    for (auto it = bytes.begin(); it != bytes.end();) {
      const uint32_t first = *it;
      // The loop below moves the iterator past the run, which is why the for statement has no
      // increment. With bytes 3, 4, 5 and 9, it stops at 9 with last at 5.
      uint32_t last = first;
      while (++it != bytes.end() && *it == last + 1) ++last;
      char run[32];
      std::snprintf(run, sizeof run, "%s0x%06x-0x%06x", text.empty() ? "" : ", ", first, last);
      text += run;
    }
    return text;
  };
  for (int trial = 0; trial < 200; ++trial) {
    ByteSet s;
    ByteSet t;
    std::set<uint32_t> model;
    std::set<uint32_t> other;
    for (int step = 0; step < 12; ++step) {
      const Region r = random_region();
      // About one step in four removes, so the set tends to fill up while still being split.
      const uint32_t what = random() % 4;
      if (what == 3) {
        s.remove(r);
        for (uint32_t b = r.begin.value(); b < r.end.value(); ++b) model.erase(b);
      } else {
        s.add(r);
        for (uint32_t b = r.begin.value(); b < r.end.value(); ++b) model.insert(b);
      }
      const Region u = random_region();
      t.add(u);
      for (uint32_t b = u.begin.value(); b < u.end.value(); ++b) other.insert(b);
    }
    // These are ASSERTs because the expectations further down are derived from the model: once the
    // two differ, the rest would only repeat the failure.
    ASSERT_EQ(s.size(), model.size());
    // Scans to 191, past the highest address a region can reach, so stray bytes beyond the runs
    // are noticed as well.
    for (uint32_t b = 0; b < kRange + 32; ++b) {
      ASSERT_EQ(s.contains(Address(b)), model.count(b) == 1) << b;
    }
    // One byte at a time builds the same runs as the operations did.
    ASSERT_EQ(s.to_string(), text_of(model));
    // Both copies start from the model; the loop over the other set's bytes turns them into the
    // union and the difference, while the shared bytes are gathered separately.
    std::set<uint32_t> joined = model;
    std::set<uint32_t> left = model;
    std::set<uint32_t> both;
    for (uint32_t b : other) {
      joined.insert(b);
      left.erase(b);
      if (model.count(b) == 1) both.insert(b);
    }
    ByteSet joined_set = s;
    joined_set.add(t);
    EXPECT_EQ(joined_set.to_string(), text_of(joined));
    ByteSet left_set = s;
    left_set.remove(t);
    EXPECT_EQ(left_set.to_string(), text_of(left));
    EXPECT_EQ(s.intersection(t).to_string(), text_of(both));
    EXPECT_EQ(t.intersection(s), s.intersection(t));

    const Region q = random_region();
    std::set<uint32_t> missing;
    // Starts at the region's end, the answer when nothing is missing, which also holds for an
    // empty region.
    uint32_t first_missing = q.end.value();
    bool overlaps = false;
    for (uint32_t b = q.begin.value(); b < q.end.value(); ++b) {
      if (model.count(b) == 1) {
        overlaps = true;
      } else {
        missing.insert(b);
        first_missing = std::min(first_missing, b);
      }
    }
    EXPECT_EQ(s.missing_from(q).to_string(), text_of(missing));
    EXPECT_EQ(s.first_missing(q), Address(first_missing));
    EXPECT_EQ(s.overlaps(q), overlaps);
    EXPECT_EQ(s.covers(q), missing.empty());
    ByteSet clipped = s;
    clipped.clip(q.begin);
    // lower_bound finds the first byte at or above the clip address, so the copied range holds
    // just the bytes below it.
    std::set<uint32_t> below(model.begin(), model.lower_bound(q.begin.value()));
    EXPECT_EQ(clipped.to_string(), text_of(below));
  }
}

}  // namespace
}  // namespace ostinato
