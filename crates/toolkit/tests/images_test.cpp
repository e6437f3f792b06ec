/*
 * Decodes PNG and SVG bytes into RGBA pixels and follows images through the loader from request to
 * texture. The decoder tests call the function directly on bytes built in memory. The loader test
 * needs a context: it waits for wake-ups, then plays the host by emptying the context's texture
 * queue and giving each entry a texture number, and only after that does a load answer ready.
 */
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

#include "harness.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/images.hpp"

namespace {

std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return {s.begin(), s.end()};
}

// A 2×1 PNG: opaque red, then half-transparent green.
std::vector<std::uint8_t> small_png() {
  // Four bytes a pixel, in the order red, green, blue, alpha.
  const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 128};
  std::vector<std::uint8_t> out;
  // The arguments after the target are width 2, height 1, 4 channels and a row stride of 8 bytes
  // (2 pixels × 4).
  stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        // A lambda that captures nothing is needed for a C callback, so the vector comes in
        // through the context pointer. Appending keeps the result right however many pieces the
        // writer sends.
        auto* v = static_cast<std::vector<std::uint8_t>*>(to);
        v->insert(v->end(), static_cast<std::uint8_t*>(data),
                  static_cast<std::uint8_t*>(data) + size);
      },
      &out, 2, 1, 4, pixels, 8);
  return out;
}

// Rows follow each other without padding: x = 1, y = 0 in a 2-wide image starts at byte 4. The
// cast comes before the multiplication so that it is not done in 32 bits. Coordinates are not
// checked, and the pointer lasts only as long as the image's buffer.
const std::uint8_t* pixel(const tk::Image& im, std::uint32_t x, std::uint32_t y) {
  return &im.rgba[(std::size_t(y) * im.width + x) * 4];
}

TEST(DecodeImage, PngAndSvgAsStraightAlpha) {
  auto png = tk::decode_image(small_png());
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ(png->width, 2u);
  EXPECT_EQ(pixel(*png, 1, 0)[1], 255);  // straight: the channel keeps its full value
  EXPECT_EQ(pixel(*png, 1, 0)[3], 128);

  const auto svg =
      bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
               R"(<rect width="10" height="10" fill="#0000ff" fill-opacity="0.5"/></svg>)");
  auto own = tk::decode_image(svg);
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(own->width, 10u);
  // A size asked for replaces the SVG's own 10×10.
  auto big = tk::decode_image(svg, tk::ImageSize{32, 32});
  ASSERT_TRUE(big) << big.error();
  EXPECT_EQ(big->width, 32u);
  const std::uint8_t* mid = pixel(*big, 16, 16);
  // Premultiplied pixels would hold about 128 here instead of 255. The tolerance of 2 leaves room
  // for rounding, as half of 255 is 127.5.
  EXPECT_NEAR(mid[2], 255, 2);
  EXPECT_NEAR(mid[3], 128, 2);
}

TEST(DecodeImage, FaultsAreErrors) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    // None leaves the size to the image. The last case is a well-formed SVG that fails through its
    // zero width alone.
    std::optional<tk::ImageSize> size;
  } cases[] = {
      {"neither", bytes_of("hello"), {}},
      {"cut PNG",
       [] {
         auto b = small_png();
         // 20 bytes keep the 8-byte PNG signature but end inside the header chunk, so the data
         // still looks like a PNG and fails only in decoding.
         b.resize(20);
         return b;
       }(),
       {}},
      {"broken SVG", bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\"><rect"), {}},
      {"SVG at no size",
       bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)"),
       tk::ImageSize{0, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(tk::decode_image(c.bytes, c.size));
  }
}

// A theme's SVG may name any file; read from memory it opens none, so a fifo no one writes
// to never blocks the loader.
TEST(DecodeImage, SvgReferencesToLocalFilesAreNotOpened) {
  jvr_test::TempDir dir;
  const auto fifo = dir.path() / "fifo.png";
  // Opening a fifo for reading waits for a writer, so a loader that did open it would hang here
  // rather than fail an assertion.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The same file as an absolute path, as a file URL and as a bare relative name.
  for (const std::string& href :
       {fifo.string(), "file://" + fifo.string(), std::string("fifo.png")}) {
    SCOPED_TRACE(href);
    const auto svg =
        bytes_of(R"(<svg xmlns="http://www.w3.org/2000/svg" )"
                 R"(xmlns:xlink="http://www.w3.org/1999/xlink" width="8" height="8">)"
                 R"(<rect width="8" height="8" fill="#ff0000"/><image href=")" +
                 href + R"(" xlink:href=")" + href + R"(" width="8" height="8"/></svg>)");
    auto im = tk::decode_image(svg, tk::ImageSize{8, 8});
    ASSERT_TRUE(im) << im.error();
    // The red rectangle under the image still shows: an unresolved reference is left out and does
    // not fail the whole SVG.
    EXPECT_EQ(pixel(*im, 4, 4)[0], 255);
  }
}

TEST(Images, PendingThenReadyOnceUploaded) {
  tktest::Harness h;
  std::mutex m;
  std::condition_variable cv;
  int wakes = 0;
  // The count is kept under the mutex because a wake may come from another thread than the one
  // waiting below.
  h.ctx.set_waker([&](std::chrono::milliseconds) {
    std::lock_guard lock(m);
    ++wakes;
    cv.notify_all();
  });
  {
    // The inner scope ends the loader before the waker is cut off and before the mutex and counter
    // it reaches are gone.
    tk::Images images(h.ctx);
    images.include_bytes("bytes://test/a.png", small_png());
    images.include_bytes("bytes://test/bad", bytes_of("junk"));
    EXPECT_TRUE(std::holds_alternative<tk::image::Pending>(images.load("bytes://test/a.png")));
    EXPECT_TRUE(std::holds_alternative<tk::image::Pending>(images.load("bytes://test/bad")));
    // An address that was never included fails at once, so only the two loads above are waited
    // for.
    EXPECT_TRUE(std::holds_alternative<tk::image::Failed>(images.load("bytes://test/none")));
    {
      std::unique_lock lock(m);
      // The predicate also covers wakes that came before the wait began; the timeout turns a lost
      // wake into a failure instead of a hang.
      ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return wakes >= 2; }));
    }
    // What the host does at the start of the next pass.
    for (auto& [key, image] : h.ctx.texture_queue()->take())
      h.ctx.set_texture(key, 42);
    const auto ready = images.load("bytes://test/a.png");
    ASSERT_TRUE(std::holds_alternative<tk::image::Ready>(ready));
    EXPECT_EQ(std::get<tk::image::Ready>(ready).texture, 42u);
    EXPECT_EQ(std::get<tk::image::Ready>(ready).size, (tk::ImageSize{2, 1}));
    // Bad data is pending at first like good data, and its failure shows only once decoding has
    // run.
    EXPECT_TRUE(std::holds_alternative<tk::image::Failed>(images.load("bytes://test/bad")));
  }
  // The harness was declared first and so outlives the mutex, condition variable and counter that
  // the waker holds by reference; no call may reach them after this.
  h.ctx.cut_off_waker();
}

}  // namespace
