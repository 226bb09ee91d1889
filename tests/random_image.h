// Random but valid synthetic ROM images for the round-trip property test, laid down with
// the testing builders from a seed, so that every case can be made again from its number.
//
// An image holds the five standard loaders (each followed by its JMP), a 61-entry pitch
// table, songs for all 25 titles in the five song tables and packed end credits. Every
// song fits the layout the game reads: a table's sequences and metadata within its first
// 255 bytes, channel offsets within a byte, note data inside the music bank and before
// the next table, at most 30 distinct pitches (the rest included) in all songs. Every
// pattern of a song plays at least once, so that reading the songs touches every byte of
// their data. Channels 1 and 2 reach channel 0's length; channel 3 does or ends early with
// its 0 byte.
//
// Example:
//   const RandomImage image = random_image(17, /*names_only=*/true);
//   Rom rom = test::from_bytes(image.file_bytes);
#ifndef TESTS_RANDOM_IMAGE_H_
#define TESTS_RANDOM_IMAGE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "ostinato/music/credits.h"

namespace ostinato {
namespace test {

struct RandomImage {
  std::string file_bytes;           // header and image
  std::vector<uint16_t> periods;    // the pitch table, all 61 entries
  Credits credits;                  // what the credits table holds
};

// The image of seed. With names_only, every sounding pitch that a note byte can name is
// the period that the note text reader gives for a note name (C1 to B8); otherwise about
// half of them are arbitrary periods.
RandomImage random_image(uint32_t seed, bool names_only);

// The period that the note text reader gives for name ("C#4"): what modder stores.
uint16_t period_of_name(const std::string& name);

}  // namespace test
}  // namespace ostinato

#endif  // TESTS_RANDOM_IMAGE_H_
