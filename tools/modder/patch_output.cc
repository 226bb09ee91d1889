// modder's --patch: checking where the patch goes, and writing it.
#include "tools/modder/patch_output.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "absl/log/log.h"
#include "absl/status/statusor.h"
#include "ostinato/image/file_io.h"
#include "ostinato/image/logging.h"
#include "tools/common/init.h"
#include "tools/common/out_of_memory.h"
#include "tools/common/output.h"
#include "tools/common/music_input.h"

namespace ostinato {
namespace {

// Whether path (a file, not "-") and other name one file; other "" or "-" names none.
bool names_same_file(const std::string& path, const std::string& other) {
  if (other.empty() || other == "-") return false;
  // Equal spellings settle the matter at once; same_target is asked only about paths that are
  // spelled differently.
  return path == other || same_target(path, other);
}

// The bytes where a and b differ, counting those that only one of them has.
size_t changed_bytes(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  // The surplus of the longer string counts in full: sizes 10 and 12 with one mismatch among the
  // first 10 bytes give 2 + 1 = 3.
  size_t count = std::max(a.size(), b.size()) - common;
  for (size_t i = 0; i < common; ++i) count += a[i] != b[i];
  return count;
}

}  // namespace

bool check_patch_output(const ModderOptions& options, PatchFormat* format) {
  const std::string& path = options.patch;
  // An explicit format wins over the extension: hack.ips with --patch_format=bps gets a BPS patch.
  // *format is set before the checks of the destination below, so a caller may find it changed
  // even when the result is false.
  if (!options.patch_format.empty()) {
    const std::optional<PatchFormat> named = parse_patch_format(options.patch_format);
    if (!named) {
      LOG(ERROR) << "Unknown --patch_format " << options.patch_format << ": give bps or ips";
      return false;
    }
    *format = *named;
  } else {
    const std::optional<PatchFormat> by_name = patch_format_for_path(path);
    if (!by_name) {
      LOG(ERROR) << "Cannot tell the format of patch " << path << " from its name: name it "
                 << "*.bps or *.ips, or give --patch_format=bps or --patch_format=ips";
      return false;
    }
    *format = *by_name;
  }
  // Standard output is no named file, so this branch returns without the comparisons below. The
  // image and the patch would run together in one stream, hence the refusal when both go there.
  if (is_standard_output(path)) {
    if (is_standard_output(options.output)) {
      LOG(ERROR) << "--output and --patch cannot both write to standard output";
      return false;
    }
    if (writes_to_terminal(path)) {
      LOG(ERROR) << kTerminalOutputRefusal;
      return false;
    }
    return true;
  }
  // The label of each entry goes into the error message. Options left unset are empty and match
  // nothing, and music from standard input is turned into an empty name for the same reason.
  const std::pair<const char*, std::string> inputs[] = {
      {"the ROM image", options.rom},
      {"the music text", is_standard_input(options.music) ? "" : options.music},
      {"the patch given to --apply", patch_to_apply()},
      {"the --output image", options.output},
  };
  for (const auto& input : inputs) {
    if (names_same_file(path, input.second)) {
      LOG(ERROR) << "--patch names " << input.first << " " << path
                 << ": modder never writes a patch over it";
      return false;
    }
  }
  return true;
}

bool save_with_patch(Rom& rom, const std::string& source, const ModderOptions& options,
                     PatchFormat format, std::string* wrote) {
  MemoryStage stage("saving the image and the patch");
  // The commit has to come before file_bytes, or the patch would be made from an image without the
  // committed changes.
  if (!commit_and_check(rom)) return false;
  const std::string target = rom.file_bytes();
  // Both the image bytes and the patch are complete in memory before the first write, so a change
  // that the format cannot express leaves the output files untouched.
  absl::StatusOr<std::string> patch = make_patch(format, source, target);
  if (!patch.ok()) {
    LOG(ERROR) << "Cannot write patch " << options.patch << ": " << patch.status().message();
    return false;
  }
  std::string error;
  // An empty options.output means that only the patch is wanted. The image goes first: if its
  // write fails, no patch is attempted, but if the patch fails afterwards, the image already
  // written stays.
  if (!options.output.empty() && !write_output(options.output, target, &error)) {
    LOG(ERROR) << "Cannot write "
               << (is_standard_output(options.output) ? "the image to standard output"
                                                      : options.output)
               << ": " << error;
    return false;
  }
  if (!write_output(options.patch, *patch, &error)) {
    LOG(ERROR) << "Cannot write "
               << (is_standard_output(options.patch) ? "the patch to standard output"
                                                     : options.patch)
               << ": " << error;
    return false;
  }
  // *wrote is filled only after the writes have succeeded, so a caller must not print it when the
  // result is false. The first number is the length of the patch itself, the second the count of
  // differing bytes.
  std::ostringstream out;
  out << "wrote " << patch_format_name(format) << " patch " << options.patch << ": "
      << patch->size() << " bytes for " << changed_bytes(source, target)
      << " changed bytes of the " << target.size() << "-byte file";
  *wrote = out.str();
  return true;
}

}  // namespace ostinato
