// The receiver on a real loopback socket, posted to as a browser posts a form.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "cipher.hpp"
#include "jvr_cnl/cnl.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_http/http.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using Strings = std::vector<std::string>;

class Receiver : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = jvr_cnl::Listener::start(
        runtime_,
        [this](jvr_cnl::Found found) {
          std::lock_guard guard(lock_);
          got_.push_back(std::move(found));
          return take_;
        },
        0);
    ASSERT_TRUE(started) << started.error().message();
    listener_.emplace(std::move(*started));
  }

  std::string exchange(const std::string& method, const std::string& path, const std::string& body,
                       const std::string& headers = "") {
    const std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers +
                                "Content-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    return jvr_test::loopback_exchange(listener_->port(), request);
  }
  // The answer's body of a form post.
  std::string post(const std::string& path,
                   const std::vector<std::pair<std::string, std::string>>& fields,
                   const std::string& headers = "Origin: https://site.example\r\n") {
    std::string body;
    for (const auto& [name, value] : fields) {
      if (!body.empty()) body += '&';
      body += name + "=" + jvr_engine::url::percent_encode(value);
    }
    const std::string answer = exchange("POST", path, body, headers);
    const auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? answer : answer.substr(at + 4);
  }
  std::vector<jvr_cnl::Found> got() {
    std::lock_guard guard(lock_);
    return got_;
  }

  jvr_engine::rt::Runtime runtime_{2, 1};
  std::mutex lock_;
  std::vector<jvr_cnl::Found> got_;
  bool take_ = true;
  std::optional<jvr_cnl::Listener> listener_;
};

TEST_F(Receiver, APlainPostHandsOverItsOutsideLinksOnceWithNameAndPasswords) {
  jvr_test::TempDir data;
  jvr_crash::logs::init(data.path(), "cnl");
  EXPECT_EQ(listener_->addr(), "127.0.0.1:" + std::to_string(listener_->port()));
  const std::string name(250, 'n');
  EXPECT_EQ(post("/flash/add",
                 {{"urls",
                   "https://dl.example/a.zip\r\nhttps://dl.example/a.zip\nhttp://192.168.1.20/x\n"
                   "http://printer/x\nhttp://0x7f.1/\nhttp://[::ffff:10.0.0.1]/"},
                  {"package", "  " + name + " "},
                  {"passwords", "one\r\n\n  two  \nthree"}}),
            "success\r\n");
  jvr_crash::logs::flush(std::chrono::seconds(60));
  const auto found = got();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].package.links, Strings{"https://dl.example/a.zip"});
  EXPECT_EQ(found[0].package.name, std::string(200, 'n'));
  EXPECT_EQ(found[0].package.passwords, (Strings{"one", "two", "three"}));
  EXPECT_EQ(found[0].site, "site.example");
  bool counted = false;
  for (const std::string& line : jvr_crash::logs::tail(data.path(), "cnl", 50))
    counted |= line.find("Click'n'Load: 4 link(s) to this computer or its network left out") !=
               std::string::npos;
  EXPECT_TRUE(counted);
}

TEST_F(Receiver, RefusalsAreAnsweredAsTextAndHandNothingOver) {
  const std::string key = "31323334353637383930616263646566";
  const std::string jk = "function f(){ return '" + key + "'; }";
  const std::string crypted = cnl_test::encrypt("https://dl.example/a.zip", key);
  std::string many;
  for (int i = 0; i < 501; ++i)
    many += "https://dl.example/" + std::to_string(i) + "\n";
  struct Case {
    std::string path;
    std::vector<std::pair<std::string, std::string>> fields;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {"/flash/add", {}, "failed: no links\r\n"},
      {"/flash/add", {{"urls", "http://printer/x\nmagnet:?xt=urn:btih:a"}}, "failed: no links\r\n"},
      {"/flash/add", {{"urls", many}}, "failed: too many links\r\n"},
      {"/flash/addcrypted2", {{"crypted", crypted}}, "failed: crypted and jk are needed\r\n"},
      {"/flash/addcrypted2", {{"jk", jk}}, "failed: crypted and jk are needed\r\n"},
      {"/flash/addcrypted2",
       {{"crypted", crypted}, {"jk", "function f(){ return '" + key.substr(1) + "'; }"}},
       "failed: the links can't be read\r\n"},
      {"/flash/addcrypted2",
       {{"crypted", "@@@@"}, {"jk", jk}},
       "failed: the links can't be read\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(post(c.path, c.fields), c.answer) << c.path;
  EXPECT_TRUE(got().empty());

  EXPECT_EQ(post("/flash/addcrypted2", {{"crypted", crypted}, {"jk", jk}}), "success\r\n");
  std::string five_hundred;
  for (int i = 0; i < 500; ++i)
    five_hundred += "https://dl.example/" + std::to_string(i) + "\n";
  EXPECT_EQ(post("/flash/add", {{"urls", five_hundred}}), "success\r\n");
  const auto found = got();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].package.links, Strings{"https://dl.example/a.zip"});
  EXPECT_EQ(found[1].package.links.size(), 500u);

  take_ = false;
  EXPECT_EQ(post("/flash/add", {{"urls", "https://dl.example/c"}}), "failed: not taken\r\n");
}

TEST_F(Receiver, ASiteGetsTenPostsAMinuteAndFailedPostsDoNotCount) {
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(post("/flash/add", {}), "failed: no links\r\n");
  const std::string from = "Referer: https://Site.Example/page\r\n";
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(post("/flash/add", {{"urls", "https://dl.example/a"}}, from), "success\r\n") << i;
  EXPECT_EQ(post("/flash/add", {{"urls", "https://dl.example/a"}}, from),
            "failed: too many, try again in a minute\r\n");
  // An origin that is no address hides the site: the referer is not asked then.
  EXPECT_EQ(post("/flash/add", {{"urls", "https://dl.example/a"}},
                 "Origin: null\r\nReferer: https://site.example/page\r\n"),
            "success\r\n");
  const auto found = got();
  ASSERT_EQ(found.size(), 11u);
  EXPECT_EQ(found[0].site, "site.example");
  EXPECT_EQ(found[10].site, std::nullopt);
}

// A request whose bytes keep coming, one a second, is cut off at its time however often they
// come: the idle limit alone would let it hold its connection for ever.
TEST_F(Receiver, ARequestThatTricklesIsCutOffHoweverOftenItsBytesCome) {
  jvr_platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(listener_->port());
  ASSERT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  const std::string head = "GET /jdcheck.js HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: ";
  ASSERT_EQ(::send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(head.size()));
  const auto until = std::chrono::steady_clock::now() + 3 * jvr_http::kRequestTime;
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < until) {
    pollfd p{fd.get(), POLLIN, 0};
    if (::poll(&p, 1, 1000) > 0) {
      char byte = 0;
      closed = ::recv(fd.get(), &byte, 1, 0) <= 0;
    } else {
      closed = ::send(fd.get(), "a", 1, MSG_NOSIGNAL) != 1;
    }
  }
  EXPECT_TRUE(closed);
}

TEST_F(Receiver, EveryAnswerCarriesTheFourHeaders) {
  struct Case {
    std::string method;
    std::string path;
    std::string body;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"OPTIONS", "/", "", "HTTP/1.1 204"},
      {"OPTIONS", "/flash/add", "", "HTTP/1.1 405"},
      {"GET", "/flash/add", "", "HTTP/1.1 405"},
      {"GET", "/jdcheck.js", "", "HTTP/1.1 404"},
      {"POST", "/flash/add", std::string(jvr_cnl::kBodyLimit + 1, 'a'), "HTTP/1.1 413"},
      {"POST", "/flash/add", "urls=https%3A%2F%2Fdl.example%2Fa", "HTTP/1.1 200"},
  };
  const auto lower = [](std::string text) {
    for (char& ch : text)
      ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  };
  for (const Case& c : cases) {
    const std::string answer = exchange(c.method, c.path, c.body);
    EXPECT_TRUE(answer.starts_with(c.status)) << c.method << " " << c.path << "\n" << answer;
    for (const char* header :
         {"access-control-allow-origin: *", "access-control-allow-methods: get, post, options",
          "access-control-allow-headers: content-type",
          "access-control-allow-private-network: true"}) {
      EXPECT_NE(lower(answer).find(header), std::string::npos) << c.path << " " << header;
    }
  }
  const std::string ok = exchange("POST", "/flash/add", "urls=https%3A%2F%2Fdl.example%2Fb");
  EXPECT_NE(lower(ok).find("content-type: text/plain; charset=utf-8"), std::string::npos) << ok;
}

TEST_F(Receiver, ASecondStartOnThePortFailsAndTheDroppedListenerFreesIt) {
  const std::uint16_t port = listener_->port();
  auto second = jvr_cnl::Listener::start(
      runtime_, [](jvr_cnl::Found) { return true; }, port);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), std::errc::address_in_use);
  listener_.reset();
  EXPECT_FALSE(jvr_test::loopback_accepts(port));
  auto again = jvr_cnl::Listener::start(
      runtime_, [](jvr_cnl::Found) { return true; }, port);
  EXPECT_TRUE(again) << again.error().message();
}

}  // namespace
