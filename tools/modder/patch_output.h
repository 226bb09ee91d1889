// modder's --patch: the IPS or BPS patch from the image as read to the image that the
// save writes, written instead of the image or beside it.
//
// Example:
//   PatchFormat format;
//   if (!check_patch_output(options, &format)) return 1;   // before anything is read
//   ...
//   std::string wrote;
//   if (!save_with_patch(rom, source_bytes, options, format, &wrote)) return 1;
#ifndef TOOLS_MODDER_PATCH_OUTPUT_H_
#define TOOLS_MODDER_PATCH_OUTPUT_H_

#include <string>

#include "ostinato/patch/patch.h"
#include "ostinato/rom.h"
#include "tools/modder/modder.h"

namespace ostinato {

// Checks options.patch (which must not be empty) before anything is read, and sets
// *format to options.patch_format or, without it, to the one the patch's extension names.
// Logs an ERROR and returns false for an unknown format or one that cannot be told, for
// a patch to a terminal or to standard output together with the image, and for a patch
// that names the ROM image, the music text, the patch applied by --apply or the output.
bool check_patch_output(const ModderOptions& options, PatchFormat* format);

// Commits rom and makes the patch of format from source (the ROM file's bytes as read)
// to the committed file; then writes the image to options.output when that is set, and
// the patch to options.patch, each as write_output does, after the image is checked to
// read back (commit_and_check). Sets *wrote to what the closing line says of the patch:
// "wrote BPS patch hack.bps: 35 bytes for 4 changed bytes of the 262160-byte file". Logs an ERROR naming the file and
// returns false when the format cannot express the change (nothing is written then) or
// a write fails.
bool save_with_patch(Rom& rom, const std::string& source, const ModderOptions& options,
                     PatchFormat format, std::string* wrote);

}  // namespace ostinato

#endif  // TOOLS_MODDER_PATCH_OUTPUT_H_
