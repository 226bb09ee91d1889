// The ROM fuzz targets' input preparation and printing.
#include "fuzz/rom_input.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <ostream>
#include <streambuf>

#include "fuzz/fuzz_support.h"
#include "ostinato/formats/credits_codec.h"
#include "ostinato/formats/music_reader.h"
#include "ostinato/formats/pitch_table.h"
#include "ostinato/formats/relocation.h"
#include "ostinato/formats/title_reader.h"
#include "ostinato/formats/title_tables.h"
#include "ostinato/image/image.h"
#include "ostinato/music_text/writer.h"
#include "ostinato/sound/sound_code.h"
#include "testing/sample_rom.h"
#include "tools/rollcall/credits_listing.h"
#include "tools/scorelist/song_listing.h"
#include "tools/tonelist/pitch_grid.h"

namespace ostinato {
namespace fuzz {
namespace {

constexpr size_t kFileSize = Rom::kHeaderSize + Rom::kImageSize;

// The sample file and the two parts of it that an overlay input replaces, as file offsets.
struct Overlay {
  std::string sample;  // the sample's file bytes, never changed
  std::string file;    // the sample with the last input laid over it
  size_t bank = 0;     // the sound bank
  size_t credits = 0;  // the credits: their table and texts
  size_t credits_size = 0;
  size_t used = 0;     // the bytes of file that the last input changed, from bank on
};

Overlay& overlay() {
  static Overlay* const kept = [] {
    auto* o = new Overlay;
    o->sample = test::sample_rom().file_bytes();
    o->file = o->sample;
    o->bank = Rom::kHeaderSize + kSoundBankStart.value();
    const Image image = Image::from_file_bytes(o->sample);
    const Region credits = credits_room(image, kCreditsTableAddress).span();
    o->credits = Rom::kHeaderSize + credits.begin.value();
    o->credits_size = credits.size();
    return o;
  }();
  return *kept;
}

// Makes the five loaders' opcodes LDA absolute,Y, so that decoding gets past the loader
// check.
void force_opcodes(std::string& file) {
  for (const Address loader : Rom::kLoaders) file[Rom::kHeaderSize + loader.value()] = '\xb9';
}

// Calls place(file offset, input offset, count) for the bytes from to to of an overlay
// input's body (its bytes after the flag byte) where they lie in the file: in the sound
// bank, then in the credits.
template <typename Place>
void for_places(const Overlay& o, size_t from, size_t to, Place place) {
  if (from < kSoundBankBytes) {
    const size_t end = std::min(to, kSoundBankBytes);
    if (end > from) place(o.bank + from, from, end - from);
  }
  if (to > kSoundBankBytes) {
    const size_t begin = std::max(from, kSoundBankBytes);
    place(o.credits + (begin - kSoundBankBytes), begin, to - begin);
  }
}

}  // namespace

size_t overlay_input_size() { return 1 + kSoundBankBytes + overlay().credits_size; }

std::string overlay_input_of(const std::string& file, uint8_t flags) {
  const Overlay& o = overlay();
  std::string whole = file;
  whole.resize(kFileSize, '\0');
  std::string input(1, static_cast<char>(flags));
  input += whole.substr(o.bank, kSoundBankBytes);
  input += whole.substr(o.credits, o.credits_size);
  return input;
}

RomInput rom_input(const uint8_t* data, size_t size) {
  Overlay& o = overlay();
  if (size > overlay_input_size()) {
    // A whole file. One memcpy: an element-wise copy, instrumented for coverage, took most
    // of the time.
    static std::string* const whole = new std::string;
    whole->assign(reinterpret_cast<const char*>(data), size);
    whole->resize(std::max(size, kFileSize), '\0');
    force_opcodes(*whole);
    return RomInput{whole, (static_cast<uint8_t>((*whole)[Rom::kHeaderSize - 1]) & 1) != 0,
                    kWholeRomPart, true};
  }
  // This input's bytes go on, and those that the last input changed past them go back to
  // the sample's: no byte is copied twice.
  const uint8_t flags = size > 0 ? data[0] : 0;
  const size_t body = size > 0 ? size - 1 : 0;
  const uint8_t* bytes = data + 1;
  if (o.used > body) {
    for_places(o, body, o.used, [&](size_t at, size_t, size_t count) {
      std::memcpy(&o.file[at], &o.sample[at], count);
    });
  }
  for_places(o, 0, body, [&](size_t at, size_t from, size_t count) {
    std::memcpy(&o.file[at], bytes + from, count);
  });
  o.used = body;
  force_opcodes(o.file);
  if ((flags & kFuzzedOperandsFlag) == 0) {
    for (const Address loader : Rom::kLoaders) {
      const size_t operand = Rom::kHeaderSize + loader.value() + 1;
      o.file[operand] = o.sample[operand];
      o.file[operand + 1] = o.sample[operand + 1];
    }
  }
  return RomInput{&o.file, (flags & kGameEngineFlag) != 0, (flags & kPartBits) >> kPartShift,
                  (flags & kNsfFlag) != 0};
}

namespace {

// A stream buffer that throws its text away a few kilobytes at a time: the printing runs
// as into any stream, without growing a string of the whole text (a large allocation,
// which AddressSanitizer maps and unmaps afresh for every input).
class DiscardBuffer : public std::streambuf {
 public:
  DiscardBuffer() { setp(bytes_, bytes_ + sizeof bytes_); }

 protected:
  int overflow(int c) override {
    setp(bytes_, bytes_ + sizeof bytes_);
    return traits_type::not_eof(c);
  }

 private:
  char bytes_[4096];
};

// The buffer that printing goes into.
DiscardBuffer* discard() {
  static DiscardBuffer* const buffer = new DiscardBuffer;
  return buffer;
}

// Prints the song of title, read from image as engine reads it.
void print_song(const Image& image, Engine engine, const TitleInfo& info, std::ostream& out) {
  const int row = song_table_index(info.loader);
  const absl::StatusOr<Address> table = loader_table_address(image, kSongTables[row].loader);
  if (!table.ok()) fail("the loader is refused: " + std::string(table.status().message()));
  const PitchLUT lut = read_pitch_table(image, kPitchTableAddress);
  const TitleTables title_tables = TitleTables::read(image);
  Footprint footprint;
  footprint.table = *table;
  const Song song = engine.for_table(kSongTables[row])
                        .read_song(MusicReader(image, lut, engine),
                                   TitleReader(image, title_tables), *table, Byte(info.slot),
                                   &footprint);
  dump_song(info.name, song, out, engine.for_title(info.title).is_noise(Pattern::kChannel3));
}

}  // namespace

void print_all(const Rom& rom) {
  std::ostream out(discard());
  dump_songs(rom, std::nullopt, out);
  print_pitch_grid(out, rom.pitch_lut());
  print_credits(out, rom.credits());
}

void print_part(const std::string& file, Engine engine, int part) {
  if (part >= kWholeRomPart) {
    print_all(decoded(Rom::from_image(Image::view_of(file), Rom::Options{engine}), "the input"));
    return;
  }
  const Image image = Image::view_of(file);
  std::ostream out(discard());
  switch (part) {
    case kPitchTablePart:
      print_pitch_grid(out, read_pitch_table(image, kPitchTableAddress));
      break;
    case kCreditsPart:
      // And the room that a save may write them into, as a load reads it.
      print_credits(out, read_credits(image, kCreditsTableAddress));
      credits_room(image, kCreditsTableAddress);
      break;
    default:
      print_song(image, engine, kTitles[part], out);
      break;
  }
}

}  // namespace fuzz
}  // namespace ostinato
