// The video-server prober against a local server and a port nobody listens on.

#include <gtest/gtest.h>

#include "jvr_test/http_server.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/prober.hpp"

namespace jvr_tools::servers {
namespace {

using jvr_test::HttpRequest;
using jvr_test::HttpResponse;

TEST(VideoServerProbe, AsksForTheFirstKilobyteAndTrustsOnly2xx) {
  jvr_test::HttpServer server;
  // Like a video server: the first 1,024 bytes when the query asks for them.
  server.on("/videoplayback", [](const HttpRequest& request) {
    // A probe that forgot the range would get 400 here, so the cases that expect success also
    // prove that it was sent.
    if (!request.query().ends_with("range=0-1023")) return HttpResponse::text(400, "no range");
    return HttpResponse::text(206, std::string(1024, 'v'));
  });
  server.on("/whole", HttpResponse::text(200, "all"));
  server.on("/forbidden", HttpResponse::text(403, "not here"));
  // The target of the redirect would answer 206. The expected false, with a single request seen,
  // shows that the prober does not follow it.
  server.on("/moved", HttpResponse::redirect(302, "/videoplayback"));
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(jvr_test::free_loopback_port()) + "/videoplayback";
  struct Case {
    std::string address;
    bool serves;
    std::string sent;  // the target the server saw
  };
  // The range is joined with "&" when the address has a query and with "?" when it has none. An
  // empty third field means that no request may reach the server.
  const Case cases[] = {
      {server.url("/videoplayback?id=1&itag=22"), true, "/videoplayback?id=1&itag=22&range=0-1023"},
      {server.url("/videoplayback"), true, "/videoplayback?range=0-1023"},
      {server.url("/whole"), true, "/whole?range=0-1023"},
      {server.url("/forbidden?id=1"), false, "/forbidden?id=1&range=0-1023"},
      {server.url("/moved"), false, "/moved?range=0-1023"},
      {refused, false, ""},
  };
  Prober prober;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    // The server keeps the requests of earlier cases, so each case is measured from the count
    // before it.
    const std::size_t before = server.request_count();
    EXPECT_EQ(
        prober.serves(c.address, {{"User-Agent", "probe"}, {"Referer", "https://page.test/"}}),
        c.serves);
    const auto requests = server.requests();
    if (c.sent.empty()) {
      EXPECT_EQ(requests.size(), before);
      continue;
    }
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().target, c.sent);
    EXPECT_EQ(requests.back().headers.get("Referer"), "https://page.test/");
  }
  // A header HTTP cannot carry fails the probe before anything is sent.
  const std::size_t before = server.request_count();
  EXPECT_FALSE(prober.serves(server.url("/videoplayback"), {{"Bad Name", "x"}}));
  // The unchanged count proves that the header was refused before a request went out, and not by
  // the server.
  EXPECT_EQ(server.request_count(), before);
}

TEST(VideoServerProbe, TestBuildsTakeTheirOwnServersInTheOffScreenMode) {
  jvr_test::ScopedEnv offscreen("JVR_OFFSCREEN", "1");
  jvr_test::ScopedEnv base("JVR_TEST_VIDEO_BASE", "http://127.0.0.1:9");
  jvr_test::ScopedEnv suffix("JVR_TEST_VIDEO_SUFFIX", ".video.test");
  // The variables are set in every build, but only one with the test hooks may heed them;
  // otherwise the addresses stay on https and keep their own suffix.
  if (test_hooks_built()) {
    EXPECT_EQ(video_base(), "http://127.0.0.1:9");
    EXPECT_EQ(video_suffix(), ".video.test");
  } else {
    // With a start position of 0, rfind can only match at the front, so this asks whether the text
    // begins with https.
    EXPECT_EQ(video_base().rfind("https://", 0), 0u);
    EXPECT_NE(video_suffix(), ".video.test");
  }
}

}  // namespace
}  // namespace jvr_tools::servers
