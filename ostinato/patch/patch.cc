// Patch files: the format by name, and by magic.
#include "ostinato/patch/patch.h"

#include "absl/status/status.h"
#include "absl/strings/match.h"
#include "absl/strings/str_cat.h"
#include "ostinato/patch/ips.h"

namespace ostinato {

std::optional<PatchFormat> parse_patch_format(absl::string_view name) {
  if (absl::EqualsIgnoreCase(name, "ips")) return PatchFormat::kIps;
  if (absl::EqualsIgnoreCase(name, "bps")) return PatchFormat::kBps;
  return std::nullopt;
}

std::optional<PatchFormat> patch_format_for_path(absl::string_view path) {
  // The search stops at the last dot or separator, with either slash counting, so a dot in a
  // directory name is never taken for an extension: "a.bps/hack" stops at the '/' and gives
  // nullopt. For "hack.ips.txt" it stops at the second dot and looks up "txt", which names no
  // format.
  const size_t dot = path.find_last_of("./\\");
  if (dot == absl::string_view::npos || path[dot] != '.') return std::nullopt;
  return parse_patch_format(path.substr(dot + 1));
}

const char* patch_format_name(PatchFormat format) {
  return format == PatchFormat::kIps ? "IPS" : "BPS";
}

absl::StatusOr<std::string> make_patch(PatchFormat format, absl::string_view source,
                                       absl::string_view target) {
  if (format == PatchFormat::kIps) return make_ips(source, target);
  return make_bps(source, target);
}

absl::StatusOr<std::string> apply_patch(absl::string_view source, absl::string_view patch,
                                        const BpsNames& names) {
  // Neither magic is a prefix of the other, so the order of the two tests does not matter. A match
  // proves the first bytes only: a patch of just "PATCH" goes to apply_ips, which refuses it.
  if (absl::StartsWith(patch, kBpsMagic)) return apply_bps(source, patch, names);
  if (absl::StartsWith(patch, kIpsMagic)) return apply_ips(source, patch, names.patch);
  return absl::InvalidArgumentError(absl::StrCat(
      names.patch,
      " is neither an IPS nor a BPS patch: it starts with neither \"PATCH\" nor \"BPS1\""));
}

}  // namespace ostinato
