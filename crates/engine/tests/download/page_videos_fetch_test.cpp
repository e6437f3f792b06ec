/*
 * Runs page_videos against a local HTTP server and checks what comes back for a redirected page, a
 * media file and a missing address. The fetch helper blocks the test thread on a coroutine and
 * flattens its outcome into one struct, so a test looks at the error first and at the other fields
 * only when there is none.
 */
#include <gtest/gtest.h>

#include "jvr_engine/download/page_videos.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/http_server.hpp"

namespace {

using jvr_engine::url::Url;

// After a failure only error is set, and the other two fields keep their empty defaults.
struct Fetched {
  std::optional<std::string> final_address;
  jvr_engine::html::DeclaredVideos videos;
  std::optional<std::string> error;
};

Fetched fetch(jvr_engine::rt::Runtime& runtime, const std::string& address) {
  // The closure is a named local because the coroutine reads its captures through it. It must live
  // until block_on has returned, which it does here.
  auto task = [&]() -> asio::awaitable<Fetched> {
    jvr_engine::download::Options options;
    options.connect_timeout = std::chrono::seconds(5);
    options.read_timeout = std::chrono::seconds(5);
    auto got = co_await jvr_engine::download::page_videos(*Url::parse(address), {}, options);
    Fetched out;
    if (!got) {
      out.error = got.error().text();
    } else {
      out.final_address = got->first.str();
      out.videos = std::move(got->second);
    }
    co_return out;
  };
  return runtime.block_on(task());
}

TEST(PageVideos, FetchesThePageAndReadsItsDeclarations) {
  jvr_test::HttpServer server;
  jvr_test::HttpResponse page = jvr_test::HttpResponse::text(
      200, R"(<html><head><meta property="og:video" content="/media/clip.mp4">)"
           R"(<meta property="og:title" content="A clip"></head><body>hello</body></html>)");
  page.headers.set("Content-Type", "text/html; charset=utf-8");
  server.on("/watch", page);
  server.on("/short", jvr_test::HttpResponse::redirect(302, "/watch"));
  jvr_test::HttpResponse file;
  file.body = jvr_test::Body::pattern(4096);
  file.headers.set("Content-Type", "video/mp4");
  server.on("/file.mp4", file);

  jvr_engine::rt::Runtime runtime(2);
  auto declared = fetch(runtime, server.url("/short"));
  ASSERT_FALSE(declared.error) << *declared.error;
  // The request goes to /short, so this holds only if the address after the redirect is reported.
  // The relative content address is then resolved against that page's host.
  EXPECT_EQ(declared.final_address, server.url("/watch"));
  ASSERT_EQ(declared.videos.open_graph.size(), 1u);
  EXPECT_EQ(declared.videos.open_graph[0].address.str(), server.url("/media/clip.mp4"));

  // Not a web page: nothing is declared and the body is not read.
  auto media = fetch(runtime, server.url("/file.mp4"));
  ASSERT_FALSE(media.error) << *media.error;
  EXPECT_EQ(media.videos, jvr_engine::html::DeclaredVideos{});

  auto missing = fetch(runtime, server.url("/nothing-here"));
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(*missing.error, "server answered 404 Not Found");
}

}  // namespace
