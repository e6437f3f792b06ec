#include "skerrydownloadmanager/fileicons/paint.hpp"

#include <gtest/gtest.h>

#include "harness.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/fileicons/cache.hpp"
#include "skerrydownloadmanager/theme/current.hpp"

namespace {

using namespace skerrydownloadmanager::fileicons;

bool given(tk::Images& images, const std::string& uri, std::uint32_t side) {
  return !std::holds_alternative<tk::image::Failed>(images.load(uri, tk::ImageSize{side, side}));
}

TEST(FileIconPaint, WithoutDesktopIconsTheBuiltInPictureAtTheRoundedSize) {
  jvr_test::ScopedEnv off("JVR_SYSTEM_ICONS", "0");
  ASSERT_FALSE(skerrydownloadmanager::theme::current().icon_set);
  tktest::Harness h;
  {
    tk::Images images(h.ctx);
    // 15.6 points at one pixel a point: the edges round to a 16-pixel square.
    h.frame({}, [&](tk::Ui& ui) {
      paint(ui, images, What::file("x.pdf"), {{0.3f, 0}, {15.9f, 16}});
    });
    EXPECT_TRUE(given(images, "bytes://jvr/file-icon/tango/16/x-office-document.png", 16));
    // Whether the lookup thread has answered or not, the built-in picture stands.
    EXPECT_EQ(cache().show(What::file("x.pdf"), 16, {}).uri,
              "bytes://jvr/file-icon/tango/16/x-office-document.png");
    h.frame({}, [&](tk::Ui& ui) { paint_at(ui, images, What::folder(), 4, 0, 24, 200.0f); });
    EXPECT_TRUE(given(images, "bytes://jvr/file-icon/tango/scalable/folder.svg", 24));
  }
  {
    // A loader made after the first one ended, quite possibly at its address.
    tk::Images again(h.ctx);
    h.frame({}, [&](tk::Ui& ui) { paint(ui, again, What::file("y.pdf"), {{0, 0}, {16, 16}}); });
    EXPECT_TRUE(given(again, "bytes://jvr/file-icon/tango/16/x-office-document.png", 16));
  }
  h.ctx.cut_off_waker();
}

}  // namespace
