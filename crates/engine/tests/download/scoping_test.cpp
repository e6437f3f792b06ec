/*
 * Table-driven checks of two pure decisions: which request headers may follow a download from one
 * address to another, and which earlier address a fresh link could be had from again. In the first
 * table every case sends the same header list through scoped_headers and expects it back either
 * untouched or without its credentials. The second gives origin_of a requested address and the one
 * finally reached, and expects an origin or none. The two meet in the page case, where the
 * origin's headers have lost their cookie because the page is on another host.
 */
#include "jvr_engine/download/scoping.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"
#include "url/known_address.hpp"

namespace jvr_engine::download {
namespace {

using url::at;

// Cookie appears twice in different case, so a filter that compares names exactly or stops at the
// first match fails.
const http::Headers kAll = {
    {"Referer", "https://a.test/page"},
    {"cookie", "sid=1"},
    {"Cookie", "more=2"},
    {"Range", "bytes=0-"},
    {"Authorization", "Bearer t"},
    {"Proxy-Authorization", "Basic eA=="},
    {"Accept", "*/*"},
};
const http::Headers kWithoutCredentials = {
    {"Referer", "https://a.test/page"},
    {"Range", "bytes=0-"},
    {"Accept", "*/*"},
};

TEST(ScopedHeaders, CredentialsStayWithTheirHostPortAndScheme) {
  struct Case {
    std::string from;
    std::string to;
    bool kept;
  } cases[] = {
      {"https://a.test/x", "https://a.test/y?z", true},
      {"https://a.test/x", "https://A.TEST:443/y", true},
      {"https://a.test/x", "http://a.test/x", false},
      {"https://a.test/x", "https://a.test:8443/x", false},
      {"https://a.test/x", "https://b.test/x", false},
      {"https://a.test/x", "https://sub.a.test/x", false},
      // Only the address they were meant for decides about https.
      {"http://a.test/x", "https://a.test:80/x", true},
      {"http://a.test/x", "https://a.test/x", false},
      {"http://a.test:8080/x", "http://a.test:8080/y", true},
      {"ftp://a.test/x", "http://a.test:21/x", true},
      {"magnet:?xt=urn:btih:1", "magnet:?xt=urn:btih:2", true},
      {"magnet:?xt=urn:btih:1", "http://a.test/", false},
      // One Drive service on one port is one party.
      {"https://drive.google.com/uc?id=1", "https://drive.usercontent.google.com/download", true},
      {"https://docs.google.com/x", "https://drive.google.com/y", true},
      {"https://drive.google.com/x", "https://drive.usercontent.google.com:8443/y", false},
      {"https://drive.google.com/x", "http://drive.usercontent.google.com/y", false},
      {"https://drive.google.com/x", "https://accounts.google.com/y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(scoped_headers(kAll, at(c.from), at(c.to)), c.kept ? kAll : kWithoutCredentials);
  }
}

TEST(OriginOf, WhereAFreshLinkComesFrom) {
  const http::Headers headers = {{"Cookie", "sid=1"}, {"Referer", "https://r.test/"}};
  // The middle path segment, k1b2c3, is the part that returns in the expected page address; the
  // first segment and the file name do not.
  const std::string mediafire_link = "https://download1234.mediafire.com/abc/k1b2c3/name.zip";
  struct Case {
    std::string address;
    std::string final_address;
    // When true, no origin is expected, even where the same addresses would otherwise give one.
    bool unlocker;
    std::optional<Origin> origin;
  } cases[] = {
      {"https://a.test/get", "https://cdn.test/file", false,
       Origin{at("https://a.test/get"), headers}},
      {"https://a.test/get", "https://cdn.test/file", true, std::nullopt},
      {"https://a.test/file", "https://a.test/file", false, std::nullopt},
      // The page is on another host: the download host's cookie stays behind.
      {mediafire_link, mediafire_link, false,
       Origin{at("https://www.mediafire.com/file/k1b2c3"), {{"Referer", "https://r.test/"}}}},
      {mediafire_link, mediafire_link, true, std::nullopt},
      {"https://www.mediafire.com/file/k1b2c3", "https://www.mediafire.com/file/k1b2c3", false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + " -> " + c.final_address);
    EXPECT_EQ(origin_of(at(c.address), headers, at(c.final_address), c.unlocker), c.origin);
  }
}

}  // namespace
}  // namespace jvr_engine::download
