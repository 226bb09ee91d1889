// The NSF file: its layout, our init and play code, header and metadata.
#include "ostinato/sound/nsf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ostinato/image/byte_order.h"
#include "ostinato/sound/sound_code.h"

namespace ostinato {
namespace {

constexpr uint16_t kNtscFrameMicroseconds = 0x411a;
constexpr uint16_t kPalFrameMicroseconds = 0x4e20;
constexpr uint8_t kNsfVersion = 2;
constexpr uint8_t kNsf2Metadata = 0x80;
// The cartridge RAM that the code uses: a JMP to the track's engine at kJumpRam, and in the
// bank-switched layout the bank switch and return at kReturnRam.
constexpr uint16_t kJumpRam = 0x7ff0;
constexpr uint16_t kReturnRam = 0x7ff3;
// Bank switching: the register of the page at $F000, the CPU address of the ninth page and
// the page number of bank 7's last page.
constexpr uint16_t kLastPageRegister = 0x5fff;
constexpr uint16_t kNinthPageCpu = 0xf000;
constexpr uint8_t kBank7LastPage = 7;
constexpr uint8_t kNinthPage = 8;
// The image's two banks.
constexpr size_t kBankBytes = 0x4000;
constexpr Address kBank6 = kSoundBankStart;
constexpr Address kBank7 = kSoundBankStart + kBankBytes;
// Header fields.
constexpr size_t kTitleField = 0x0e;
constexpr size_t kArtistField = 0x2e;
constexpr size_t kCopyrightField = 0x4e;
constexpr size_t kTextFieldBytes = 32;
constexpr char kUnknown[] = "<?>";
constexpr char kMaker[] = "ostinato";

uint8_t lo(uint16_t w) { return static_cast<uint8_t>(w & 0xff); }
uint8_t hi(uint16_t w) { return static_cast<uint8_t>(w >> 8); }

// The code bytes without the tables, whose CPU address is tables.
std::vector<uint8_t> routines(uint16_t tables, bool bank_switched) {
  const int n = kSongCount;
  const uint16_t worlds = tables;
  const uint16_t request_ram = static_cast<uint16_t>(tables + n);
  const uint16_t requests = static_cast<uint16_t>(tables + 2 * n);
  const uint16_t pages = static_cast<uint16_t>(tables + 3 * n);
  std::vector<uint8_t> code = {
      0xaa,                                     // TAX: the track, from 0
      0xbd, lo(worlds), hi(worlds),             // LDA worlds,X
      0x8d, lo(kWorldRam), hi(kWorldRam),       // STA $0707
      0xbd, lo(request_ram), hi(request_ram),   // LDA request_ram,X: $EA or $EB
      0xa8,                                     // TAY
      0xbd, lo(requests), hi(requests),         // LDA requests,X: 1 << slot
      0x99, 0x00, 0x00,                         // STA $0000,Y
      0xa9, 0x4c,                               // LDA #$4C: JMP absolute
      0x8d, lo(kJumpRam), hi(kJumpRam),         // STA $7FF0
      0xa9, 0x00,                               // LDA #$00: both entries start a page
      0x8d, lo(kJumpRam + 1), hi(kJumpRam + 1),  // STA $7FF1
      0xbd, lo(pages), hi(pages),               // LDA pages,X: the engine's entry page
      0x8d, lo(kJumpRam + 2), hi(kJumpRam + 2),  // STA $7FF2
  };
  if (!bank_switched) {
    code.insert(code.end(), {
                                0x60,                                       // RTS
                                0x6c, lo(kJumpRam + 1), hi(kJumpRam + 1),  // play: JMP ($7FF1)
                            });
    return code;
  }
  // STA $5FFF, RTS into RAM at $7FF3 to $7FF6, then LDA #7 and JMP there.
  const uint8_t tail[] = {0x8d, lo(kLastPageRegister), hi(kLastPageRegister), 0x60};
  for (uint16_t i = 0; i < 4; ++i) {
    const uint16_t ram = static_cast<uint16_t>(kReturnRam + i);
    code.insert(code.end(), {0xa9, tail[i], 0x8d, lo(ram), hi(ram)});  // LDA #b, STA ram
  }
  code.insert(code.end(), {0xa9, kBank7LastPage, 0x4c, lo(kReturnRam), hi(kReturnRam)});
  return code;
}

// The size of the code with its tables.
size_t code_size(bool bank_switched) { return nsf_code(0, bank_switched).bytes.size(); }

// The longest run of 0xff bytes in the bank at bank: its start and length.
std::pair<Address, size_t> longest_free_run(const Image& image, Address bank) {
  // The bank lies inside the image, so it is scanned in place: memchr finds where a run
  // starts, and a run is crossed eight bytes at a time, which keeps the instrumented
  // builds from paying a comparison per byte of a bank that is mostly free.
  const char* const begin = image.file_view().data() + Image::kHeaderSize + bank.value();
  const char* const end = begin + kBankBytes;
  std::pair<Address, size_t> best = {bank, 0};
  const char* p = begin;
  while (p < end) {
    const char* const start = static_cast<const char*>(std::memchr(p, 0xff, end - p));
    if (start == nullptr) break;
    const char* stop = start;
    uint64_t word = 0;
    while (end - stop >= 8 && (std::memcpy(&word, stop, 8), word == ~uint64_t{0})) stop += 8;
    while (stop < end && *stop == '\xff') ++stop;
    const size_t run = static_cast<size_t>(stop - start);
    if (run > best.second) best = {bank + static_cast<int64_t>(start - begin), run};
    p = stop;
  }
  return best;
}

// A header text field: text cut to 31 bytes (at a UTF-8 character's start), then zeros.
void put_text(std::string& header, size_t field, const std::string& text) {
  size_t length = std::min(text.size(), kTextFieldBytes - 1);
  while (length > 0 && length < text.size() && (text[length] & 0xc0) == 0x80) --length;
  header.replace(field, length, text, 0, length);
}

void put_word(std::string& bytes, size_t at, uint16_t w) {
  bytes[at] = static_cast<char>(lo(w));
  bytes[at + 1] = static_cast<char>(hi(w));
}

// An NSFe chunk: its length (4 bytes, low first), its four-letter name, its data.
std::string chunk(const char* name, const std::string& data) {
  std::string out;
  append_little_endian(&out, static_cast<uint32_t>(data.size()), 4);
  return out + std::string(name, 4) + data;
}

// The metadata: "auth", the track labels and the end.
std::string metadata(const std::string& image_name) {
  std::string auth;
  for (const std::string& s : {image_name, std::string(kUnknown), std::string(kUnknown),
                               std::string(kMaker)}) {
    auth += s + '\0';
  }
  std::string labels;
  for (const TitleInfo& info : kTitles) labels += std::string(info.name) + '\0';
  return chunk("auth", auth) + chunk("tlbl", labels) + chunk("NEND", "");
}

}  // namespace

NsfCode nsf_code(uint16_t base, bool bank_switched) {
  NsfCode code;
  const size_t length = routines(0, bank_switched).size();
  code.bytes = routines(static_cast<uint16_t>(base + length), bank_switched);
  code.init = base;
  code.play = bank_switched ? kJumpRam : static_cast<uint16_t>(base + length - 3);
  std::vector<uint8_t> worlds, request_ram, requests, pages;
  for (const TitleInfo& info : kTitles) {
    const SongStart start = song_start(info.title);
    worlds.push_back(start.world);
    request_ram.push_back(start.engine == SoundEngine::kMain ? kMainRequestRam
                                                             : kTitleScreenRequestRam);
    requests.push_back(start.request);
    pages.push_back(hi(engine_entry(start.engine)));
  }
  for (const auto* table : {&worlds, &request_ram, &requests, &pages}) {
    code.bytes.insert(code.bytes.end(), table->begin(), table->end());
  }
  return code;
}

NsfLayout nsf_layout(const Image& image) {
  const size_t needed = code_size(false) + 2 * kRunMargin;
  for (Address bank : {kBank7, kBank6}) {
    const std::pair<Address, size_t> run = longest_free_run(image, bank);
    if (run.second >= needed) return {false, run.first + static_cast<int64_t>(kRunMargin)};
  }
  return {true, Address()};
}

int nsf_track(SongTitle title) { return static_cast<int>(title) - 1; }

std::string nsf_file(const Image& image, const std::string& image_name,
                     NsfLayout* layout_out) {
  const NsfLayout layout = nsf_layout(image);
  if (layout_out != nullptr) *layout_out = layout;

  std::string program(
      image.file_view().substr(Image::kHeaderSize + kSoundBankStart.value(), kSoundBankBytes));
  NsfCode code;
  if (layout.bank_switched) {
    code = nsf_code(kNinthPageCpu, true);
    std::string page(kNsfPageSize, '\xff');
    std::copy(code.bytes.begin(), code.bytes.end(), page.begin());
    program += page;
  } else {
    const size_t offset = layout.code.value() - kSoundBankStart.value();
    code = nsf_code(static_cast<uint16_t>(kSoundBankCpuStart + offset), false);
    std::copy(code.bytes.begin(), code.bytes.end(), program.begin() + static_cast<long>(offset));
  }

  std::string header(kNsfHeaderSize, '\0');
  header.replace(0, 5, "NESM\x1a");
  header[5] = static_cast<char>(kNsfVersion);
  header[6] = static_cast<char>(kSongCount);
  header[7] = 1;  // the first track starts
  put_word(header, 0x08, kSoundBankCpuStart);
  put_word(header, 0x0a, code.init);
  put_word(header, 0x0c, code.play);
  put_text(header, kTitleField, std::string(kMaker) + ": " + image_name);
  put_text(header, kArtistField, kUnknown);
  put_text(header, kCopyrightField, kUnknown);
  put_word(header, 0x6e, kNtscFrameMicroseconds);
  if (layout.bank_switched) {
    for (uint8_t page = 0; page < 8; ++page) header[0x70 + page] = static_cast<char>(page);
    header[0x77] = static_cast<char>(kNinthPage);
  }
  put_word(header, 0x78, kPalFrameMicroseconds);
  header[0x7c] = static_cast<char>(kNsf2Metadata);
  std::string program_size;
  append_little_endian(&program_size, static_cast<uint32_t>(program.size()), 3);
  header.replace(0x7d, 3, program_size);
  header += program;
  header += metadata(image_name);
  return header;
}

}  // namespace ostinato
