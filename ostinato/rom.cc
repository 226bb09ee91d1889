// The Rom's storage: loading, byte and word access, saving, and the song title table.
#include "ostinato/rom.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "absl/log/log.h"
#include "ostinato/file_io.h"
#include "ostinato/logging.h"

namespace ostinato {

const std::array<Rom::TitleInfo, Rom::kSongCount> Rom::kTitles = {{
    {SongTitle::kTitleIntro, "TitleIntro", kTitleScreenLoader, 0},
    {SongTitle::kTitleThemeStart, "TitleThemeStart", kTitleScreenLoader, 1},
    {SongTitle::kTitleThemeBuildup, "TitleThemeBuildup", kTitleScreenLoader, 2},
    {SongTitle::kTitleThemeMain, "TitleThemeMain", kTitleScreenLoader, 3},
    {SongTitle::kTitleThemeBreakdown, "TitleThemeBreakdown", kTitleScreenLoader, 4},
    {SongTitle::kOverworldIntro, "OverworldIntro", kOverworldLoader, 0},
    {SongTitle::kOverworldTheme, "OverworldTheme", kOverworldLoader, 1},
    {SongTitle::kBattleTheme, "BattleTheme", kOverworldLoader, 2},
    {SongTitle::kCaveItemFanfare, "CaveItemFanfare", kOverworldLoader, 4},
    {SongTitle::kTownIntro, "TownIntro", kTownLoader, 0},
    {SongTitle::kTownTheme, "TownTheme", kTownLoader, 1},
    {SongTitle::kHouseTheme, "HouseTheme", kTownLoader, 2},
    {SongTitle::kTownItemFanfare, "TownItemFanfare", kTownLoader, 4},
    {SongTitle::kPalaceIntro, "PalaceIntro", kPalaceLoader, 0},
    {SongTitle::kPalaceTheme, "PalaceTheme", kPalaceLoader, 1},
    {SongTitle::kBossTheme, "BossTheme", kPalaceLoader, 3},
    {SongTitle::kPalaceItemFanfare, "PalaceItemFanfare", kPalaceLoader, 4},
    {SongTitle::kCrystalFanfare, "CrystalFanfare", kPalaceLoader, 6},
    {SongTitle::kGreatPalaceIntro, "GreatPalaceIntro", kGreatPalaceLoader, 0},
    {SongTitle::kGreatPalaceTheme, "GreatPalaceTheme", kGreatPalaceLoader, 1},
    {SongTitle::kZeldaTheme, "ZeldaTheme", kGreatPalaceLoader, 2},
    {SongTitle::kCreditsTheme, "CreditsTheme", kGreatPalaceLoader, 3},
    {SongTitle::kGreatPalaceItemFanfare, "GreatPalaceItemFanfare", kGreatPalaceLoader, 4},
    {SongTitle::kTriforceFanfare, "TriforceFanfare", kGreatPalaceLoader, 5},
    {SongTitle::kFinalBossTheme, "FinalBossTheme", kGreatPalaceLoader, 6},
}};

const std::array<Address, 5> Rom::kLoaders = {kTitleScreenLoader, kOverworldLoader,
                                              kTownLoader, kPalaceLoader,
                                              kGreatPalaceLoader};

const Rom::TitleInfo& Rom::title_info(SongTitle title) {
  return kTitles[static_cast<int>(title) - 1];
}

Rom::SongTitle Rom::title_by_name(const std::string& name) {
  for (const TitleInfo& info : kTitles) {
    if (name == info.name) return info.title;
  }
  return SongTitle::kNone;
}

std::ostream& operator<<(std::ostream& out, Rom::SongTitle title) {
  if (title == Rom::SongTitle::kNone) return out;
  return out << Rom::title_info(title).name;
}

Rom::Rom(Options options)
    : options_(options),
      title_screen_table_(0x184da),
      overworld_table_(0x1a000),
      town_table_(0x1a3ca),
      palace_table_(0x1a62f),
      great_palace_table_(0x1a936) {
  header_.fill(0);
  data_.fill(0);
}

Rom::Rom(const std::string& filename) : Rom(filename, Options()) {}

Rom::Rom(const std::string& filename, Options options) : Rom(options) {
  const int fd = open_for_reading(filename);
  if (fd < 0) {
    load_error_ = std::strerror(errno);
    return;
  }
  load(fd, filename);
  ::close(fd);
}

Rom Rom::from_descriptor(int fd, const std::string& name, Options options) {
  Rom rom(options);
  rom.load(fd, name);
  return rom;
}

namespace {

constexpr uint64_t kFileSize = Rom::kHeaderSize + Rom::kImageSize;

// Reads up to size bytes from fd into destination, to the end of the input; the number
// read, or -1 with errno set on a read error.
int64_t read_up_to(int fd, uint8_t* destination, uint64_t size) {
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, destination + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint64_t>(n);
  }
  return static_cast<int64_t>(done);
}

// The bytes left in fd: its size past the current offset for a regular file, otherwise
// what reading to the end gives; -1 with errno set on a read error.
int64_t remaining_bytes(int fd) {
  struct stat st;
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0) return st.st_size - at;
  std::vector<uint8_t> scratch(1 << 16);
  int64_t total = 0;
  for (;;) {
    const int64_t n = read_up_to(fd, scratch.data(), scratch.size());
    if (n < 0) return -1;
    if (n == 0) return total;
    total += n;
  }
}

// Says, before anything is decoded, that a file of size bytes is not a ROM file's size,
// and what that means for the image read from it.
void warn_of_size(const std::string& name, uint64_t size) {
  if (size == kFileSize) return;
  if (size == Rom::kImageSize) {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << kFileSize - size << " short of the " << kFileSize
                 << " bytes of a ROM file: its " << Rom::kHeaderSize
                 << "-byte header seems missing";
  } else if (size < kFileSize) {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << kFileSize - size << " short of the " << kFileSize
                 << " bytes of a ROM file (a " << Rom::kHeaderSize << "-byte header and a "
                 << Rom::kImageSize << "-byte image): the missing bytes read as 0x00";
  } else {
    LOG(WARNING) << "ROM image " << name << " is " << size << " bytes long, "
                 << size - kFileSize << " more than the " << kFileSize
                 << " bytes of a ROM file (a " << Rom::kHeaderSize << "-byte header and a "
                 << Rom::kImageSize << "-byte image): the bytes after them are ignored";
  }
}

}  // namespace

void Rom::load(int fd, const std::string& name) {
  std::vector<uint8_t> bytes(kFileSize);
  const int64_t read = read_up_to(fd, bytes.data(), kFileSize);
  const int64_t rest = read == static_cast<int64_t>(kFileSize) ? remaining_bytes(fd) : 0;
  if (read < 0 || rest < 0) {
    load_error_ = std::strerror(errno);
    return;
  }
  warn_of_size(name, static_cast<uint64_t>(read + rest));
  // A short file leaves the rest zero.
  const size_t header = std::min<size_t>(static_cast<size_t>(read), kHeaderSize);
  std::memcpy(header_.data(), bytes.data(), header);
  std::memcpy(data_.data(), bytes.data() + header, static_cast<size_t>(read) - header);
  decode();
}

Rom Rom::from_file_bytes(const std::string& file_bytes) {
  return from_file_bytes(file_bytes, Options());
}

Rom Rom::from_file_bytes(const std::string& file_bytes, Options options) {
  return Rom(FileBytes{file_bytes}, options);
}

std::string Rom::file_bytes() const {
  std::string bytes(kHeaderSize + kImageSize, '\0');
  std::memcpy(&bytes[0], header_.data(), kHeaderSize);
  std::memcpy(&bytes[kHeaderSize], data_.data(), kImageSize);
  return bytes;
}

Rom::Rom(FileBytes file, Options options) : Rom(options) {
  const size_t header = std::min(file.bytes.size(), kHeaderSize);
  std::memcpy(header_.data(), file.bytes.data(), header);
  const size_t image = std::min(file.bytes.size() - header, kImageSize);
  std::memcpy(data_.data(), file.bytes.data() + header, image);
  decode();
}

void Rom::decode() {
  // Only the game's own image keeps its free space in mind (its tables may grow into it).
  if (options_.game_engine) image_at_load_.assign(data_.begin(), data_.end());

  // A loader that is not an LDA absolute,Y refuses the image before any song is read.
  for (Address loader : kLoaders) *table_field(loader) = get_song_table_address(loader);
  pitch_lut_ = read_pitch_lut(kPitchLUTAddress);
  read_songs();

  credits_ = read_credits(kCreditsTableAddress);
  credits_room_end_ = credits_extent(kCreditsTableAddress);
}

Rom::~Rom() = default;

// The one out-of-image rule: a read outside gives 0xff, a write outside is dropped. The
// index is 64-bit so that the byte after Address 0xffffffff lies outside too.
uint8_t Rom::byte_at(uint64_t index) const { return index < kImageSize ? data_[index] : 0xff; }

void Rom::store(uint64_t index, uint8_t value) {
  if (index < kImageSize) data_[index] = value;
}

Byte Rom::getc(Address a) const { return Byte(byte_at(a.value())); }

LittleEndianWord Rom::getw(Address a) const {
  const uint16_t low = byte_at(a.value());
  const uint16_t high = byte_at(uint64_t{a.value()} + 1);
  return LittleEndianWord(static_cast<uint16_t>(low | high << 8));
}

BigEndianWord Rom::getwr(Address a) const {
  const uint16_t high = byte_at(a.value());
  const uint16_t low = byte_at(uint64_t{a.value()} + 1);
  return BigEndianWord(static_cast<uint16_t>(low | high << 8));
}

void Rom::read(Byte* destination, Address a, size_t count) const {
  for (size_t i = 0; i < count; ++i) destination[i] = Byte(byte_at(uint64_t{a.value()} + i));
}

void Rom::putc(Address a, Byte b) { store(a.value(), b.value()); }

void Rom::putw(Address a, LittleEndianWord w) {
  store(a.value(), static_cast<uint8_t>(w.value()));
  store(uint64_t{a.value()} + 1, static_cast<uint8_t>(w.value() >> 8));
}

void Rom::putwr(Address a, BigEndianWord w) {
  store(a.value(), static_cast<uint8_t>(w.value() >> 8));
  store(uint64_t{a.value()} + 1, static_cast<uint8_t>(w.value()));
}

void Rom::write(Address a, const std::vector<Byte>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) store(uint64_t{a.value()} + i, bytes[i].value());
}

bool Rom::save(const std::string& filename) {
  commit();
  // file_io writes a device, FIFO or socket in place and anything else through a
  // temporary file renamed into place, so a failed or interrupted save never leaves a
  // truncated image behind.
  const std::string error = save_file(filename, file_bytes());
  if (error.empty()) return true;
  LOG(ERROR) << "Cannot write " << filename << ": " << error;
  return false;
}

Song& Rom::song(SongTitle title) { return songs_[title]; }

const Song& Rom::song(SongTitle title) const { return songs_.at(title); }

Address* Rom::table_field(Address loader_address) {
  if (loader_address == kTitleScreenLoader) return &title_screen_table_;
  if (loader_address == kOverworldLoader) return &overworld_table_;
  if (loader_address == kTownLoader) return &town_table_;
  if (loader_address == kPalaceLoader) return &palace_table_;
  if (loader_address == kGreatPalaceLoader) return &great_palace_table_;
  return nullptr;
}

Rom::Footprint Rom::footprint(Address loader_address) const {
  for (size_t i = 0; i < kLoaders.size(); ++i) {
    if (kLoaders[i] == loader_address) return footprints_[i];
  }
  return Footprint();
}

Address Rom::song_table(Address loader_address) const {
  Address* field = const_cast<Rom*>(this)->table_field(loader_address);
  return field != nullptr ? *field : Address(0);
}

PitchLUT Rom::read_pitch_lut(Address base) const {
  LOG_IF(INFO, info_logged()) << "Reading pitch data from " << base;
  PitchLUT lut;
  for (int offset = 0; offset <= 2 * (kPitchLUTEntries - 1); offset += 2) {
    const Pitch pitch(getwr(base + offset).value());
    lut.add_pitch(pitch);
    LOG_IF(INFO, info_logged()) << "Value at offset " << Byte(static_cast<uint8_t>(offset))
                                << ": " << pitch;
  }
  return lut;
}

void Rom::commit_pitch_lut(Address base) {
  for (size_t i = 0; i < pitch_lut_.size(); ++i) {
    const Byte offset(static_cast<uint8_t>(2 * i));
    putwr(base + static_cast<int64_t>(2 * i), BigEndianWord(pitch_lut_.at(offset).value()));
  }
}

}  // namespace ostinato
