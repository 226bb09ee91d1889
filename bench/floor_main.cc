// bench_floor: the least a tool can do, for run_tools.sh to time the tools against. It
// reads a ROM file whole, as the Rom constructor does, then writes as many bytes to
// standard output and to standard error as the tool did, and with --output the image to a
// file as modder saves it.
//
//   bench_floor <rom> [--stdout N] [--stderr N] [--output PATH]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes size bytes to fd, repeating data; false when a write fails.
bool write_repeated(int fd, const std::vector<char>& data, size_t size) {
  while (size > 0) {
    const size_t chunk = size < data.size() ? size : data.size();
    const ssize_t n = ::write(fd, data.data(), chunk);
    if (n <= 0) return false;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* rom_path = nullptr;
  const char* output = nullptr;
  size_t out_bytes = 0;
  size_t err_bytes = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 < argc && arg == "--stdout") {
      out_bytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && arg == "--stderr") {
      err_bytes = std::strtoull(argv[++i], nullptr, 10);
    } else if (i + 1 < argc && arg == "--output") {
      output = argv[++i];
    } else {
      rom_path = argv[i];
    }
  }
  if (rom_path == nullptr) {
    std::fprintf(stderr, "Usage: %s <rom> [--stdout N] [--stderr N] [--output PATH]\n", argv[0]);
    return 1;
  }

  std::vector<char> file(16 + 0x40000);
  std::FILE* in = std::fopen(rom_path, "rb");
  if (in == nullptr) return 1;
  const size_t size = std::fread(file.data(), 1, file.size(), in);
  std::fclose(in);
  file.resize(size);
  if (file.empty()) return 1;

  if (!write_repeated(STDOUT_FILENO, file, out_bytes)) return 1;
  if (!write_repeated(STDERR_FILENO, file, err_bytes)) return 1;
  if (output != nullptr) {
    const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || !write_repeated(fd, file, file.size()) || ::close(fd) != 0) return 1;
  }
  return 0;
}
