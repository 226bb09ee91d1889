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
  // The bytes that the last input changed go back to the sample's, and this one's go on.
  const size_t bank_bytes = std::min(o.used, kSoundBankBytes);
  std::memcpy(&o.file[o.bank], &o.sample[o.bank], bank_bytes);
  if (o.used > kSoundBankBytes) {
    std::memcpy(&o.file[o.credits], &o.sample[o.credits], o.used - kSoundBankBytes);
  }
  const uint8_t flags = size > 0 ? data[0] : 0;
  const size_t body = size > 0 ? size - 1 : 0;
  const uint8_t* bytes = data + 1;
  std::memcpy(&o.file[o.bank], bytes, std::min(body, kSoundBankBytes));
  if (body > kSoundBankBytes) {
    std::memcpy(&o.file[o.credits], bytes + kSoundBankBytes, body - kSoundBankBytes);
  }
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

// Prints the songs of the song table of row of kSongTables, read from file as engine
// reads them.
void print_table(const Image& image, Engine engine, int row, std::ostream& out) {
  const absl::StatusOr<Address> table = loader_table_address(image, kSongTables[row].loader);
  check(table.ok(), "the loader is refused: " + std::string(table.status().message()));
  const PitchLUT lut = read_pitch_table(image, kPitchTableAddress);
  const MusicRead read =
      MusicReader(image, lut, engine).read_table(row, *table, TitleTables::read(image));
  for (const TitleInfo& info : kTitles) {
    if (song_table_index(info.loader) != row) continue;
    dump_song(info.name, read.songs.at(info.title), out,
              engine.for_title(info.title).is_noise(Pattern::kChannel3));
  }
}

}  // namespace

void print_all(const Rom& rom) {
  std::ostream out(discard());
  dump_songs(rom, std::nullopt, out);
  print_pitch_grid(out, rom.pitch_lut());
  print_credits(out, rom.credits());
}

void print_part(const std::string& file, Engine engine, int part) {
  if (part == kWholeRomPart) {
    print_all(decoded(Rom::from_file_bytes(file, Rom::Options{engine}), "the input"));
    return;
  }
  const Image image = Image::from_file_bytes(file);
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
      print_table(image, engine, part, out);
      break;
  }
}

}  // namespace fuzz
}  // namespace ostinato
