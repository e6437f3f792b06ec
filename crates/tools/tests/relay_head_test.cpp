// The relay's reading and rewriting of heads.

#include <gtest/gtest.h>

#include <string>

#include "kiln_text/base64.hpp"
#include "relay/http_head.hpp"

namespace jvr_tools::relay {
namespace {

TEST(RelayHead, TargetsAndForwardedHeads) {
  struct Case {
    const char* head;
    std::optional<Target> target;
  };
  const Case cases[] = {
      {"CONNECT [::1]:+443 HTTP/1.1\r\n\r\n", Target{"::1", 443, std::nullopt}},
      {"CONNECT a.org HTTP/1.1\r\n\r\n", std::nullopt},
      {"CONNECT a.org:65536 HTTP/1.1\r\n\r\n", std::nullopt},
      {"CONNECT u@a.org:80 HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET https://a.org/ HTTP/1.1\r\n\r\n", std::nullopt},
      {"GET http://a.org:8080/p?q=1 HTTP/1.1\r\nProxy-Authorization: x\r\nConnection: "
       "keep-alive\r\n"
       "Keep-Alive: 5\r\nProxy-Connection: y\r\nAccept: */*\r\n\r\n",
       Target{
           "a.org", 8080,
           "GET /p?q=1 HTTP/1.1\r\nAccept: */*\r\nHost: a.org:8080\r\nConnection: close\r\n\r\n"}},
      {"GET http://a.org HTTP/1.0\r\nhost: b\r\n\r\n",
       Target{"a.org", 80, "GET / HTTP/1.0\r\nhost: b\r\nConnection: close\r\n\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const auto request = parse_request(c.head);
    ASSERT_TRUE(request.has_value());
    const auto target = target_of(*request);
    ASSERT_EQ(target.has_value(), c.target.has_value());
    if (!target) continue;
    EXPECT_EQ(target->host, c.target->host);
    EXPECT_EQ(target->port, c.target->port);
    EXPECT_EQ(target->forward, c.target->forward);
  }
  for (const char* bad : {"GET  / HTTP/1.1\r\n\r\n", "GET / HTTP/2\r\n\r\n",
                          "GET / HTTP/1.1\r\nNo colon\r\n\r\n", "GET /\xff HTTP/1.1\r\n\r\n"})
    EXPECT_FALSE(parse_request(bad)) << bad;
}

TEST(RelayHead, LoginNeedsThePasswordOnly) {
  const std::string password = "0123456789abcdef0123456789abcdef0123";
  auto with = [](const std::string& value) {
    return *parse_request("GET http://a/ HTTP/1.1\r\nProxy-Authorization: " + value + "\r\n\r\n");
  };
  EXPECT_TRUE(
      authorized(with("BASIC " + kiln_text::base64_encode("anyone:" + password)), password));
  EXPECT_FALSE(authorized(with("Basic " + kiln_text::base64_encode("jvr:" + std::string(36, '0'))),
                          password));
  EXPECT_FALSE(authorized(with("Basic " + kiln_text::base64_encode(password)), password));
  EXPECT_FALSE(authorized(with("Bearer " + kiln_text::base64_encode("jvr:" + password)), password));
  EXPECT_FALSE(authorized(*parse_request("GET http://a/ HTTP/1.1\r\n\r\n"), password));
}

TEST(RelayHead, ResponsesAndReplies) {
  EXPECT_EQ(response_status("HTTP/1.1 100 Continue\r\n\r\n"), 100);
  EXPECT_EQ(response_status("HTTP/1.1 abc\r\n\r\n"), 0);
  EXPECT_EQ(closing("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\nA: b\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nA: b\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(
      reply_text(502, "no\r\nway"),
      "HTTP/1.1 502 no  way\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 7\r\n"
      "Connection: close\r\n\r\nno  way");
  const auto long_reply = reply_text(400, std::string(300, 'x'));
  EXPECT_TRUE(long_reply.ends_with("\r\n\r\n" + std::string(200, 'x')));
}

}  // namespace
}  // namespace jvr_tools::relay
