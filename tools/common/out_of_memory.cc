#include "tools/common/out_of_memory.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "absl/log/log.h"
#include "ostinato/image/file_io.h"

namespace ostinato {
namespace {

const char* stage = "starting";
// Freed by the handler so that the message itself finds memory: enough for Abseil to
// format and write one line.
char* reserve = nullptr;
constexpr size_t kReserveBytes = 1 << 20;

void out_of_memory() {
  delete[] reserve;
  reserve = nullptr;
  remove_pending_temp_file();
  // A message that runs out of memory too ends here all the same.
  static bool reported = false;
  if (!reported) {
    reported = true;
    LOG(ERROR) << "out of memory while " << stage;
  }
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void handle_out_of_memory() {
  if (reserve == nullptr) reserve = new char[kReserveBytes];
  std::set_new_handler(out_of_memory);
}

MemoryStage::MemoryStage(const char* what) : previous_(stage) { stage = what; }

MemoryStage::~MemoryStage() { stage = previous_; }

}  // namespace ostinato
