#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/server/seen.hpp"

namespace jvr_engine::server {
namespace {

http::Head head(http::Headers headers, std::string address = "https://example.com/f",
                std::optional<net::SocketAddr> remote = std::nullopt) {
  http::Head h;
  h.headers = std::move(headers);
  h.url = *url::Url::parse(address);
  h.remote = std::move(remote);
  return h;
}

TEST(CdnRecognition, HeaderTable) {
  struct Case {
    http::Headers headers;
    std::optional<std::string> cdn;
  };
  const Case cases[] = {
      {{{"X-Amz-Cf-Id", "x"}, {"CF-RAY", "8a1"}}, "Cloudflare"},
      {{{"Server", "cloudflare"}}, "Cloudflare"},
      {{{"x-amz-cf-id", "abc"}}, "Amazon CloudFront"},
      {{{"Via", "1.1 abc.cloudfront.net (CloudFront)"}}, "Amazon CloudFront"},
      {{{"X-Served-By", "cache-fra-etou8220141-FRA"}}, "Fastly"},
      {{{"X-Served-By", "origin-7"}}, std::nullopt},
      {{{"x-fastly-request-id", "1"}}, "Fastly"},
      {{{"Server", "AkamaiGHost"}}, "Akamai"},
      {{{"akamai-grn", "0.1"}}, "Akamai"},
      {{{"x-msedge-ref", "Ref A"}}, "Azure Front Door"},
      {{{"Server", "gws"}}, "Google"},
      {{{"Via", "1.1 google"}}, "Google"},
      {{{"x-goog-generation", "17"}}, "Google"},
      {{{"Server", "BunnyCDN-DE1-721"}}, "Bunny CDN"},
      {{{"CDN-RequestId", "ab"}}, "Bunny CDN"},
      {{{"Server", "nginx"}}, std::nullopt},
      // Only the first header of a name counts.
      {{{"Server", "nginx"}, {"Server", "cloudflare"}}, std::nullopt},
      // A value with a byte above 0x7E is not read as text.
      {{{"Server", "cloudflare\xC3\xA9"}}, std::nullopt},
      {{{"Server", "gws\x7F"}}, std::nullopt},
      {{{"Server", "Akamai\tGHost"}}, "Akamai"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers.entries.front().name + ": " + c.headers.entries.front().value);
    Seen seen;
    seen.answer(head(c.headers));
    EXPECT_EQ(seen.cdn, c.cdn);
    EXPECT_TRUE(seen.answered);
  }
}

TEST(CdnRecognition, LaterAnswersKeepWhatTheyDoNotSay) {
  ServerSeen record;
  const ServerSeen shared = record;
  record.answered(
      head({{"cf-ray", "1"}}, "https://a.example/f", net::SocketAddr{"192.0.2.7", 443}));
  Seen seen = shared.seen();
  EXPECT_EQ(seen.cdn, "Cloudflare");
  EXPECT_EQ(seen.address, net::IpAddr::parse("192.0.2.7"));
  EXPECT_TRUE(seen.https);

  // No CDN header and no peer: both stay; the scheme is the new answer's.
  record.answered(head({{"Server", "nginx"}}, "http://a.example/f"));
  seen = shared.seen();
  EXPECT_EQ(seen.cdn, "Cloudflare");
  EXPECT_EQ(seen.address, net::IpAddr::parse("192.0.2.7"));
  EXPECT_FALSE(seen.https);

  record.answered(head({}, "https://a.example/f", net::SocketAddr{"2001:db8::5", 8443}));
  EXPECT_EQ(shared.seen().address, net::IpAddr::parse("2001:db8::5")) << "the port is not kept";
}

}  // namespace
}  // namespace jvr_engine::server
