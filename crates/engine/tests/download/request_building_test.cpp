#include "jvr_engine/download/request_building.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/redirect_policy.hpp"
#include "jvr_engine/http/client.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/url/url.hpp"
#include "url/known_address.hpp"

namespace jvr_engine::download {
namespace {

using url::at;

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(Build, MethodBodyAndHeaders) {
  const http::Headers headers = {{"Referer", "https://r.test/"}, {"Cookie", "a=1"}};
  const auto get = build(at("https://a.test/f"), std::nullopt, headers, true);
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.url.str(), "https://a.test/f");
  EXPECT_EQ(get.headers, headers);
  EXPECT_FALSE(get.body);

  const auto post = build(at("https://a.test/f"), bytes(std::string("k=v\0x", 5)), headers, false);
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, std::string("k=v\0x", 5));
  EXPECT_EQ(post.headers, headers);
}

TEST(Build, DriveGetsTheDesktopAgentOnlyWithSiteAgents) {
  const std::string drive = "https://drive.usercontent.google.com/download?id=1";
  struct Case {
    std::string address;
    bool site_agent;
    http::Headers headers;
    std::optional<std::string> agent;
  } cases[] = {
      {drive, true, {}, std::string(kDesktopAgent)},
      {"https://docs.google.com/x", true, {{"Referer", "r"}}, std::string(kDesktopAgent)},
      {drive, true, {{"user-agent", "Mine/1"}}, "Mine/1"},
      {drive, false, {}, std::nullopt},
      {"https://a.test/f", true, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address + (c.site_agent ? " site" : ""));
    const auto request = build(at(c.address), std::nullopt, c.headers, c.site_agent);
    const auto agent = request.headers.get("User-Agent");
    EXPECT_EQ(agent ? std::optional<std::string>(*agent) : std::nullopt, c.agent);
    EXPECT_EQ(request.headers.get_all("User-Agent").size(), c.agent ? 1u : 0u);
  }
}

TEST(PostFor, AddressesARedirectTurnedIntoGetLoseTheBody) {
  Options options;
  options.post = bytes("q=1");
  auto as_get = std::make_shared<AsGet>();
  const std::vector<url::Url> asked = {at("https://a.test/form")};
  AsGet::policy(as_get)(http::Redirect{303, at("https://a.test/result"), asked});

  const http::Headers body_headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                      {"Content-Length", "3"},
                                      {"Content-Encoding", "identity"},
                                      {"Referer", "https://a.test/form"},
                                      {"Cookie", "s=1"}};
  struct Case {
    std::string address;
    bool with_body;
  } cases[] = {{"https://a.test/result", false}, {"https://a.test/form", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    http::Headers headers = body_headers;
    const auto body = post_for(options, as_get->contains(at(c.address)), headers);
    if (c.with_body) {
      EXPECT_EQ(body, options.post);
      EXPECT_EQ(headers, body_headers);
    } else {
      EXPECT_FALSE(body);
      EXPECT_EQ(headers, (http::Headers{{"Referer", "https://a.test/form"}, {"Cookie", "s=1"}}));
    }
  }

  // Without a body there is nothing to send and nothing to remove.
  Options plain;
  http::Headers headers = body_headers;
  EXPECT_FALSE(post_for(plain, true, headers));
  EXPECT_EQ(headers, body_headers);
}

TEST(Supported, HttpAndFtpSchemes) {
  struct Case {
    std::string address;
    bool supported;
  } cases[] = {
      {"http://a.test/", true},  {"HTTPS://a.test/", true},        {"ftp://a.test/f", true},
      {"ftps://a.test/f", true}, {"ftpes://a.test/f", true},       {"sftp://a.test/f", false},
      {"file:///tmp/f", false},  {"magnet:?xt=urn:btih:1", false}, {"ws://a.test/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(supported(at(c.address)), c.supported);
  }
}

}  // namespace
}  // namespace jvr_engine::download
