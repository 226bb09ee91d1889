/*
 * Checks how a patch format is chosen, from a name, from a path's extension and from a patch's
 * first bytes. Patches made in both formats go back through apply_patch, which must rebuild the
 * target, and bad patches must give exact messages that start with the patch's name.
 */
#include "ostinato/patch/patch.h"

#include <string>

#include "gtest/gtest.h"
#include "ostinato/patch/ips.h"

namespace ostinato {
namespace {

TEST(PatchTest, FormatByNameAndExtension) {
  EXPECT_EQ(parse_patch_format("bps"), PatchFormat::kBps);
  EXPECT_EQ(parse_patch_format("IPS"), PatchFormat::kIps);
  EXPECT_EQ(parse_patch_format("ups"), std::nullopt);
  EXPECT_EQ(patch_format_for_path("out/hack.BPS"), PatchFormat::kBps);
  EXPECT_EQ(patch_format_for_path("hack.ips"), PatchFormat::kIps);
  EXPECT_EQ(patch_format_for_path("hack.ips.txt"), std::nullopt);
  EXPECT_EQ(patch_format_for_path("ips"), std::nullopt);
  EXPECT_EQ(patch_format_for_path("a.bps/hack"), std::nullopt);
  EXPECT_EQ(patch_format_for_path("-"), std::nullopt);
}

TEST(PatchTest, AppliesEitherFormatByItsMagic) {
  const std::string source = "ABCDEFGHIJKLMNOP";
  // Byte 4 changes from E to x and QR is appended, so each format must both overwrite and grow the
  // source, from 16 bytes to 18.
  const std::string target = "ABCDxFGHIJKLMNOPQR";
  for (PatchFormat format : {PatchFormat::kIps, PatchFormat::kBps}) {
    SCOPED_TRACE(patch_format_name(format));
    const std::string patch = make_patch(format, source, target).value();
    EXPECT_EQ(apply_patch(source, patch).value(), target);
  }
  // The other way round the result shrinks from 18 bytes to 16, which make_ips refuses.
  EXPECT_FALSE(make_patch(PatchFormat::kIps, target, source).ok());
  EXPECT_EQ(apply_patch(source, "UPS1", {"hack.ups", "game.nes"}).status().message(),
            "hack.ups is neither an IPS nor a BPS patch: it starts with neither \"PATCH\" nor "
            "\"BPS1\"");
  EXPECT_EQ(apply_patch(source, "PATCH", {"hack.ips", "game.nes"}).status().message(),
            "hack.ips is not a valid IPS patch: it ends at byte 5 without the \"EOF\" marker "
            "(truncated)");
}

}  // namespace
}  // namespace ostinato
