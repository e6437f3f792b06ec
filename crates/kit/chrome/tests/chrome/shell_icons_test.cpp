/*
 * Checks the built-in icon images, the squares that icons fill and the picture each icon source
 * asks for. Images are looked up by name and decoded, and squares are compared with and without a
 * mirrored surface. The last test paints icons in a frame and then asks the image loader about the
 * expected addresses; it switches the global theme halfway and puts it back at the end.
 */
#include "skerrydownloadmanager/chrome/shell_icons.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::chrome {
namespace {

// Names must match whole and in case, so "Tick" and "ticks" find nothing. The byte counts pin the
// exact images, and decoding shows that each is 16 by 16.
TEST(Silk, TheFifteenImagesByExactName) {
  struct Case {
    std::string_view name;
    std::optional<std::size_t> bytes;
  } cases[] = {
      {"tick", 537},          {"folder", 537},         {"page_white", 294},
      {"film", 653},          {"folder_go", 694},      {"page_white_zip", 386},
      {"music", 385},         {"folder_page", 688},    {"page_white_stack", 317},
      {"cross", 655},         {"folder_link", 785},    {"application_xp", 426},
      {"arrow_up", 372},      {"folder_delete", 666},  {"arrow_down", 379},
      {"Tick", std::nullopt}, {"ticks", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = silk(c.name);
    ASSERT_EQ(found.has_value(), c.bytes.has_value());
    if (!found) continue;
    EXPECT_EQ(found->uri, "bytes://../assets/icons/silk/" + std::string(c.name) + ".png");
    EXPECT_EQ(found->bytes.size(), *c.bytes);
    const auto image = tk::decode_image(found->bytes);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->width, 16u);
    EXPECT_EQ(image->height, 16u);
  }
}

// Large file icons have sides of 32, the others 16. Mirroring in a width of 200 turns x into 200 -
// x and swaps the ends: 10 to 26 becomes 174 to 190, so min stays left of max.
TEST(ShellIcons, SquaresAndTheirMirrors) {
  struct Case {
    ShellIcons icon;
    bool mirrored;
    tk::Rect want;
  } cases[] = {
      {{ShellIcons::Builtin{"tick"}}, false, {{10, 4}, {26, 20}}},
      {{ShellIcons::Builtin{"tick"}}, true, {{200 - 26, 4}, {200 - 10, 20}}},
      {{ShellIcons::LargeFile{"zip"}}, false, {{10, 4}, {42, 36}}},
      {{ShellIcons::LargeFile{"zip"}}, true, {{200 - 42, 4}, {200 - 10, 36}}},
      {{ShellIcons::SmallFile{""}}, false, {{10, 4}, {26, 20}}},
      {{ShellIcons::Theme{"cat-folder", "folder"}}, true, {{200 - 26, 4}, {200 - 10, 20}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.icon.icon.index() << " " << c.mirrored);
    // Has to live until square() has been called, and ends with the loop body so that mirroring
    // does not carry into the next case.
    auto surface = winui::Surface::enter_if(c.mirrored, 0, 200);
    const tk::Rect got = c.icon.square(10, 4);
    EXPECT_EQ(got.min.x, c.want.min.x);
    EXPECT_EQ(got.max.x, c.want.max.x);
    EXPECT_EQ(got.min.y, c.want.min.y);
    EXPECT_EQ(got.max.y, c.want.max.y);
  }
}

// Any answer but Failed counts as asked for.
bool asked(tk::Images& images, const std::string& uri, std::uint32_t side) {
  return !std::holds_alternative<tk::image::Failed>(images.load(uri, tk::ImageSize{side, side}));
}

TEST(ShellIcons, EachSourceAsksForItsPicture) {
  jvr_test::ScopedEnv off("JVR_SYSTEM_ICONS", "0");
  theme::set(palette::classic());
  tktest::Harness h;
  {
    // Lives in its own block so that it is gone before the waker is cut off below.
    tk::Images images(h.ctx);
    h.frame({}, [&](tk::Ui& ui) {
      ShellIcons::paint_in(ui, images, {ShellIcons::LargeFile{"zip"}}, 0, 0);
      ShellIcons::paint_in(ui, images, {ShellIcons::SmallFile{""}}, 0, 40);
      ShellIcons::paint_in(ui, images, {ShellIcons::Builtin{"cross"}}, 0, 60);
      // The classic theme has no icon set: the fallback image shows.
      ShellIcons::paint_in(ui, images, {ShellIcons::Theme{"cat-folder", "folder_go"}}, 0, 80);
      ShellIcons::paint_in(ui, images, {ShellIcons::Builtin{"no-such-image"}}, 0, 100);
    });
    EXPECT_TRUE(asked(images, "bytes://jvr/file-icon/tango/32/package-x-generic.png", 32));
    EXPECT_TRUE(asked(images, "bytes://jvr/file-icon/tango/16/text-x-generic.png", 16));
    EXPECT_TRUE(asked(images, "bytes://../assets/icons/silk/cross.png", 16));
    EXPECT_TRUE(asked(images, "bytes://../assets/icons/silk/folder_go.png", 16));

    // With a set that has the key, the set's picture shows instead.
    theme::set(*palette::builtin("luna"));
    // The fallback has to be a name not painted before: folder_go was already asked for from the
    // same images, so it could not show that the fallback was skipped.
    h.frame({}, [&](tk::Ui& ui) {
      ShellIcons::paint_in(ui, images, {ShellIcons::Theme{"cat-folder", "folder_delete"}}, 0, 0);
    });
    EXPECT_TRUE(asked(images, "bytes://jvr/icon-set/luna/16/color/cat-folder.png", 16));
    EXPECT_FALSE(asked(images, "bytes://../assets/icons/silk/folder_delete.png", 16));
  }
  // The theme outlives this test, so later tests would otherwise start with luna.
  theme::set(palette::classic());
  h.ctx.cut_off_waker();
}

}  // namespace
}  // namespace skerrydownloadmanager::chrome
