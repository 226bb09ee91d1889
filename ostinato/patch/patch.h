// Patch files of either format, IPS (ips.h) or BPS (bps.h): choosing the format by name
// and applying a patch of either by its magic.
//
// Example:
//   std::optional<PatchFormat> format = patch_format_for_path("hack.bps");
//   absl::StatusOr<std::string> patch = make_patch(*format, original, changed);
//   absl::StatusOr<std::string> again = apply_patch(original, *patch, {"hack.bps", "game.nes"});
#ifndef OSTINATO_PATCH_PATCH_H_
#define OSTINATO_PATCH_PATCH_H_

#include <optional>
#include <string>

#include "absl/status/statusor.h"
#include "absl/strings/string_view.h"
#include "ostinato/patch/bps.h"

namespace ostinato {

enum class PatchFormat { kIps, kBps };

// The format named "ips" or "bps" (any case); nullopt for any other name.
std::optional<PatchFormat> parse_patch_format(absl::string_view name);
// The format that path's extension names, ".ips" or ".bps" (any case); nullopt for
// another extension or none.
std::optional<PatchFormat> patch_format_for_path(absl::string_view path);
// "IPS" or "BPS".
const char* patch_format_name(PatchFormat format);

// The patch of format that turns source into target; an error, saying why, when the
// format cannot express the change (make_ips).
absl::StatusOr<std::string> make_patch(PatchFormat format, absl::string_view source,
                                       absl::string_view target);

// Source with patch applied, the format told by the patch's first bytes. The errors of
// apply_ips and apply_bps, each message starting with names.patch, and one for a patch of
// neither format.
absl::StatusOr<std::string> apply_patch(absl::string_view source, absl::string_view patch,
                                        const BpsNames& names = BpsNames());

}  // namespace ostinato

#endif  // OSTINATO_PATCH_PATCH_H_
