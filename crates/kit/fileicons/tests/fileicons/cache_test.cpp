/*
 * Checks the cache with fake shells that run on its real lookup thread, and once with the
 * desktop's own theme. Each test asks for an icon, waits until the thread has requested a given
 * number of repaints, and then looks at the address or the pixels that a second show returns. The
 * address tells where a picture came from: "system" for the desktop, "tango" for the built-in set.
 * The environment variable that turns desktop icons off is set or cleared per test, so the
 * caller's own value has no effect.
 */
#include "skerrydownloadmanager/fileicons/cache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/images.hpp"

namespace {

using namespace skerrydownloadmanager::fileicons;
using jvr_platform::IconImage;

// Counts the repaints the lookup thread asks for, so a test waits for answers, not for time.
class Repaints {
 public:
  Repaints() : waker_(std::make_shared<tk::RepaintHandle::Waker>()) {
    // The waker keeps a pointer to this object, so it must outlive the lookup thread. The tests
    // declare it before the Cache, which is therefore destroyed first and joins its thread.
    waker_->wake = [this](std::chrono::milliseconds) {
      std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  tk::RepaintHandle handle() const { return tk::RepaintHandle(waker_); }
  // The count runs from construction and not from the last wait, so a second answer is awaited
  // with 2.
  void wait_for(int count) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, std::chrono::minutes(2), [&] { return count_ >= count; }));
  }

 private:
  std::shared_ptr<tk::RepaintHandle::Waker> waker_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// One opaque red shade throughout, so a resize must leave the value unchanged.
IconImage filled(std::uint32_t side, std::uint8_t red) {
  IconImage image{side, std::vector<std::uint8_t>(std::size_t(side) * side * 4)};
  for (std::size_t i = 0; i < image.rgba.size(); i += 4)
    image.rgba[i] = red, image.rgba[i + 3] = 255;
  return image;
}

tk::Image decoded(const Source& source) {
  auto image = tk::decode_image(source.bytes);
  EXPECT_TRUE(image);
  return image.value_or(tk::Image{});
}

// 600 points are capped at 512, while 0 and 0.2 are raised to 1.
TEST(FileIconPixels, RoundedAndCapped) {
  struct Case {
    float points, ppp;
    std::uint32_t pixels;
  } cases[] = {{16, 1, 16}, {16, 1.25f, 20}, {600, 1, 512}, {0, 1, 1}, {0.2f, 1, 1}, {20, 2, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points);
    EXPECT_EQ(pixel_size(c.points, c.ppp), c.pixels);
  }
}

TEST(FileIconCache, TheDesktopsIconReplacesTheBuiltInOnceItComes) {
  jvr_test::ScopedEnv on("JVR_SYSTEM_ICONS", nullptr);
  Repaints repaints;
  // Filled on the lookup thread and read here after the second repaint, whose mutex orders the
  // two.
  std::vector<std::uint32_t> asked;
  Cache cache([&](const What&, std::uint32_t pixels) -> std::optional<IconImage> {
    asked.push_back(pixels);
    // A 32-pixel icon for a 20-pixel ask forces the resize.
    return filled(pixels == 20 ? 32 : pixels, 200);  // 20 answered by a bigger icon
  });
  const What pdf = What::file("x.pdf");
  // The first show is certain to give the built-in icon: it holds the cache's lock until it
  // returns, so no answer can be stored before that.
  EXPECT_EQ(cache.show(pdf, 16, repaints.handle()).uri,
            "bytes://jvr/file-icon/tango/16/x-office-document.png");
  repaints.wait_for(1);
  const Source ready = cache.show(pdf, 16, repaints.handle());
  EXPECT_EQ(ready.uri, "bytes://jvr/file-icon/system/File(pdf)/16.png");
  EXPECT_EQ(decoded(ready).rgba[0], 200);

  // Resized to the asked size.
  cache.show(pdf, 20, repaints.handle());
  repaints.wait_for(2);
  const tk::Image twenty = decoded(cache.show(pdf, 20, repaints.handle()));
  EXPECT_EQ(twenty.width, 20u);
  EXPECT_EQ(twenty.rgba[0], 200);
  EXPECT_EQ(twenty.rgba[3], 255);
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{16, 20}));  // each pair asked once
}

TEST(FileIconCache, APendingSizeShowsAReadyOneOfTheSameType) {
  jvr_test::ScopedEnv on("JVR_SYSTEM_ICONS", nullptr);
  Repaints repaints;
  std::mutex gate;
  // Locked before the cache exists, so the lookup thread can't get past the gate early.
  std::unique_lock held(gate);  // keeps the 20-pixel answer pending
  Cache cache([&](const What&, std::uint32_t pixels) -> std::optional<IconImage> {
    // Blocks until the test unlocks the gate, and gives it back at once.
    if (pixels == 20) std::lock_guard wait(gate);
    return filled(pixels, 100);
  });
  const What zip = What::file("a.zip");
  cache.show(zip, 16, repaints.handle());
  repaints.wait_for(1);
  // 16 is ready and 20 is held at the gate, so the smaller picture stands in.
  EXPECT_EQ(cache.show(zip, 20, repaints.handle()).uri,
            "bytes://jvr/file-icon/system/File(zip)/16.png");
  // No ready picture of that type: the built-in icon at the asked size.
  EXPECT_EQ(cache.show(What::file("b.mp3"), 20, repaints.handle()).uri,
            "bytes://jvr/file-icon/tango/scalable/audio-x-generic.svg");
  held.unlock();
  // Three pairs were asked for: zip at 16, zip at 20 and mp3 at 20. The last waited behind the
  // held one, since a single thread serves the queue in order.
  repaints.wait_for(3);
  EXPECT_EQ(cache.show(zip, 20, repaints.handle()).uri,
            "bytes://jvr/file-icon/system/File(zip)/20.png");
}

TEST(FileIconCache, NoDesktopIconMeansTheBuiltInOne) {
  struct Case {
    const char* env;
    // With "0" the shell is not called even though it has an icon; the other two cases call it
    // twice and get nothing.
    bool shell_has_icon;
    int shell_calls;  // a missing answer is asked for twice
  } cases[] = {{"0", true, 0}, {nullptr, false, 2}, {"1", false, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env ? c.env : "unset");
    jvr_test::ScopedEnv env("JVR_SYSTEM_ICONS", c.env);
    Repaints repaints;
    int calls = 0;
    Cache cache([&](const What&, std::uint32_t pixels) -> std::optional<IconImage> {
      ++calls;
      if (!c.shell_has_icon) return std::nullopt;
      return filled(pixels, 1);
    });
    cache.show(What::file("x.pdf"), 16, repaints.handle());
    // A repaint is requested even when no icon was found, so this wait ends in all three cases.
    repaints.wait_for(1);
    EXPECT_EQ(cache.show(What::file("x.pdf"), 16, repaints.handle()).uri,
              "bytes://jvr/file-icon/tango/16/x-office-document.png");
    EXPECT_EQ(calls, c.shell_calls);
  }
}

TEST(FileIconCache, TheDesktopThemesPdfIcon) {
  jvr_test::ScopedEnv on("JVR_SYSTEM_ICONS", nullptr);
  // The result rests on the icon themes installed under /usr/share, which must offer an icon for
  // pdf.
  jvr_test::ScopedEnv dirs("XDG_DATA_DIRS", "/usr/share");
  Repaints repaints;
  Cache cache(system_shell());
  cache.show(What::file("x.pdf"), 24, repaints.handle());
  repaints.wait_for(1);
  const Source source = cache.show(What::file("x.pdf"), 24, repaints.handle());
  EXPECT_EQ(source.uri, "bytes://jvr/file-icon/system/File(pdf)/24.png");
  EXPECT_EQ(decoded(source).width, 24u);
}

}  // namespace
