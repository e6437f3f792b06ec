/*
 * Checks the icon sets that come with the program, through the same lookups the drawing code uses.
 * One table fixes the address and tint that source_in gives for chosen keys and sizes; the other
 * tests check that themes name registered sets and that the stored pictures decode and show
 * something. The sets have to be registered before the tests run, as nothing here does it.
 */
#include <gtest/gtest.h>

#include "jvr_toolkit/images.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"

namespace {

namespace palette = skerrydownloadmanager::palette;
using namespace skerrydownloadmanager::themeicons;

// Opaque, so its channels reach the address unchanged as 203040.
constexpr tk::Colour kInk{0x20, 0x30, 0x40, 255};
// A mono SVG carries the colour itself: its tint only keeps the colour's alpha.
constexpr tk::Colour kOpaque{255, 255, 255, 255};

// The number in an address is the size of the file chosen, not the size asked for: 30 gets metro's
// 24, and 100 gets aero's 48. The part after it tells how the file is coloured: digits for a
// recoloured SVG, "white" for a mono PNG that takes the whole colour as tint, "color" for a file
// shown as it is.
TEST(BuiltinSets, WhichFileAKeyGetsInEachSet) {
  struct Case {
    std::string_view set, key;
    float px;
    std::optional<std::string_view> uri;  // none: the caller draws its own picture
    tk::Colour tint;
  } cases[] = {
      {"metro", "tb-stop", 16, "bytes://jvr/icon-set/metro/16/203040/tb-stop.svg", kOpaque},
      {"metro", "cat-folder", 30, "bytes://jvr/icon-set/metro/24/203040/cat-folder.svg", kOpaque},
      // Drawn at 16 only: every size gets the 16.
      {"metro", "tb-start-queue", 24, "bytes://jvr/icon-set/metro/16/203040/tb-start-queue.svg",
       kOpaque},
      {"metro", "ui-to-tray", 32, "bytes://jvr/icon-set/metro/32/white/ui-to-tray.png", kInk},
      {"adwaita", "tb-delete", 24, "bytes://jvr/icon-set/adwaita/24/203040/tb-delete.svg", kOpaque},
      {"adwaita", "ft-pdf", 40, "bytes://jvr/icon-set/adwaita/48/color/ft-pdf.png", kOpaque},
      {"adwaita", "ft-disk-image", 16, "bytes://jvr/icon-set/adwaita/16/203040/ft-disk-image.svg",
       kOpaque},
      {"adwaita", "ui-to-tray", 16, "bytes://jvr/icon-set/adwaita/16/white/ui-to-tray.png", kInk},
      {"breeze", "tb-add-torrent", 16, "bytes://jvr/icon-set/breeze/24/203040/tb-add-torrent.svg",
       kOpaque},
      {"breeze", "ft-video", 16, "bytes://jvr/icon-set/breeze/16/color/ft-video.svg", kOpaque},
      {"breeze", "cat-programs", 24, "bytes://jvr/icon-set/breeze/24/color/cat-programs.svg",
       kOpaque},
      {"luna", "tb-stop", 32, "bytes://jvr/icon-set/luna/32/color/tb-stop.png", kOpaque},
      {"aero", "cat-folder", 100, "bytes://jvr/icon-set/aero/48/color/cat-folder.png", kOpaque},
      {"aqua", "st-error", 17, "bytes://jvr/icon-set/aqua/16/color/st-error.png", kOpaque},
      // The colour looks leave the title bar's buttons to the drawn glyphs.
      {"luna", "ui-close", 16, std::nullopt, {}},
      {"aqua", "ui-minimize", 16, std::nullopt, {}},
      {"metro", "no-such-key", 16, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.key << " " << c.px);
    const auto found = source_in(c.set, c.key, c.px, kInk, true);
    // Both sides must agree before either optional is dereferenced below.
    ASSERT_EQ(found.has_value(), c.uri.has_value());
    if (!found) continue;
    EXPECT_EQ(found->uri, *c.uri);
    EXPECT_EQ(found->tint, c.tint);
  }
}

TEST(BuiltinSets, EveryBuiltinThemeNamesARegisteredSet) {
  for (const auto& theme : palette::builtins()) {
    SCOPED_TRACE(theme.id);
    // A theme may go without a set; one that names a set must name a registered one.
    if (!theme.icon_set) continue;
    EXPECT_TRUE(find_set(*theme.icon_set));
  }
}

TEST(BuiltinSets, EveryPictureDecodesAtItsSize) {
  for (const std::string_view set_name : {"metro", "adwaita", "breeze", "luna", "aero", "aqua"}) {
    const auto set = find_set(set_name);
    ASSERT_TRUE(set) << set_name;
    for (const auto key : KEYS)
      for (const auto size : kSizes) {
        const File* file = set->find(key, size);
        // Sets have gaps, such as a key drawn at 16 only, so a missing file is no failure.
        if (!file) continue;
        SCOPED_TRACE(testing::Message() << set_name << " " << key << " " << size);
        // A copy, because the bytes in the set are shared and const while the recoloured text
        // replaces these.
        std::vector<std::uint8_t> bytes = *file->bytes;
        // Mono SVGs are recoloured before they are shown, so the recoloured text is what has to
        // decode.
        if (file->mono && file->kind == File::Kind::Svg) {
          const std::string svg = recoloured(
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
              "#203040");
          bytes.assign(svg.begin(), svg.end());
        }
        const auto image = tk::decode_image(bytes, tk::ImageSize{size, size});
        ASSERT_TRUE(image) << image.error();
        bool inked = false;
        // Looks at alpha alone and stops at the first pixel that is at least a quarter opaque.
        for (std::size_t i = 3; i < image->rgba.size() && !inked; i += 4)
          inked = image->rgba[i] >= 64;
        EXPECT_TRUE(inked) << "nothing is drawn";
      }
  }
}

}  // namespace
