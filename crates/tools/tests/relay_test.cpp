// The local relay through adapter lo: curl and Debian's yt-dlp as its clients, a local server
// behind it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "jvr_platform/unique_fd.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/relay.hpp"
#include "kiln_text/base64.hpp"
#include "support/shell.hpp"

namespace jvr_tools::proc {
namespace {

namespace fs = std::filesystem;
using jvr_engine::net::Route;

Route through_lo() {
  jvr_engine::net::Binding binding;
  binding.label = binding.name = "lo";
  binding.index = ::if_nametoindex("lo");
  binding.ipv4 = jvr_engine::net::Ipv4Addr::parse("127.0.0.1");
  return Route::Bound{std::make_shared<const jvr_engine::net::Binding>(binding)};
}

// A connection to the relay; reads are bounded so that a test never hangs.
jvr_platform::UniqueFd dial(std::uint16_t port) {
  jvr_platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  timeval limit{20, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  return fd;
}

void send_text(int fd, std::string_view text) {
  ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
}

// Reads until the text holds `until`, or to the end (empty `until`).
std::string receive(int fd, std::string_view until = {}) {
  std::string got;
  char chunk[4096];
  while (until.empty() || got.find(until) == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    got.append(chunk, static_cast<std::size_t>(n));
  }
  return got;
}

std::string login(const std::string& password) {
  return "Proxy-Authorization: Basic " + kiln_text::base64_encode("any:" + password) + "\r\n";
}

TEST(Relay, AsksForTheLoginAndForwardsWithIt) {
  jvr_test::HttpServer server;
  server.on("/page", jvr_test::HttpResponse::text(200, "hello"));
  auto relay = relay::Relay::start([] {
    return std::pair(std::optional(through_lo()), std::optional<jvr_engine::dns::DnsChoice>());
  });
  ASSERT_TRUE(relay.has_value());
  const std::string proxy = "http://127.0.0.1:" + std::to_string((*relay)->port());
  const std::string wrong(36, 'f');
  ASSERT_EQ((*relay)->password().size(), 36u);
  for (const std::string& given :
       {proxy, "http://jvr:" + wrong + "@127.0.0.1:" + std::to_string((*relay)->port())}) {
    const auto ran =
        testing::shell("curl -s -i --max-time 20 -x " + given + " " + server.url("/page"));
    EXPECT_TRUE(ran.out.starts_with("HTTP/1.1 407 Proxy Authentication Required\r\n")) << ran.out;
    EXPECT_NE(ran.out.find("Proxy-Authenticate: Basic realm=\"JVR\"\r\n"), std::string::npos);
  }
  const auto ran =
      testing::shell("curl -s --max-time 20 -x " + (*relay)->url() + " " + server.url("/page?q=1"));
  EXPECT_EQ(ran.out, "hello");
  ASSERT_EQ(server.request_count(), 1u);
  const auto request = server.requests().front();
  EXPECT_EQ(request.target, "/page?q=1");
  EXPECT_EQ(request.headers.get("Connection"), "close");
  EXPECT_FALSE(request.headers.has("Proxy-Authorization"));

  struct Case {
    const char* request;
    const char* answer;
  };
  for (const Case c : {Case{"CONNECT 127.0.0.1:0 HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request\r\n"},
                       Case{"CONNECT a@b:80 HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request\r\n"},
                       Case{"GET https://a.org/ HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request\r\n"},
                       Case{"GET http://127.0.0.1:1/ HTTP/1.1\r\n", "HTTP/1.1 502 "}}) {
    SCOPED_TRACE(c.request);
    const auto fd = dial((*relay)->port());
    send_text(fd.get(), std::string(c.request) + login((*relay)->password()) + "\r\n");
    EXPECT_TRUE(receive(fd.get()).starts_with(c.answer));
  }
}

TEST(Relay, AHeadPastItsLimitIsDroppedWithoutAReply) {
  auto relay = relay::Relay::start([] {
    return std::pair(std::optional(through_lo()), std::optional<jvr_engine::dns::DnsChoice>());
  });
  ASSERT_TRUE(relay.has_value());
  const std::string start = "GET https://a.org/ HTTP/1.1\r\n" + login((*relay)->password());
  // Just inside the limit the head is read and answered.
  {
    const auto fd = dial((*relay)->port());
    const std::string filler(65'536 - start.size() - 11, 'a');
    send_text(fd.get(), start + "X: " + filler + "\r\n\r\n");
    EXPECT_TRUE(receive(fd.get()).starts_with("HTTP/1.1 400 Bad Request\r\n"));
  }
  const auto fd = dial((*relay)->port());
  const std::string endless = start + "X: " + std::string(70'000, 'a');
  // The relay may close before it has taken every byte.
  (void)::send(fd.get(), endless.data(), endless.size(), MSG_NOSIGNAL);
  EXPECT_EQ(receive(fd.get()), "");
}

TEST(Relay, ANewAdapterClosesOpenTunnelsAndANewDnsDoesNot) {
  jvr_test::HttpServer server;
  server.on("/page", jvr_test::HttpResponse::text(200, "hello"));
  set_route(through_lo());
  Command command;
  ASSERT_TRUE(through_adapter(command, true, server.url("/page")).has_value());
  const auto url =
      std::ranges::find_if(command.env, [](const auto& c) { return c.first == "https_proxy"; });
  ASSERT_NE(url, command.env.end());
  const std::string text = *url->second;
  const auto port = static_cast<std::uint16_t>(std::stoi(text.substr(text.rfind(':') + 1)));
  const std::string password = text.substr(11, 36);

  const auto fd = dial(port);
  send_text(fd.get(), "CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1\r\n" +
                          login(password) + "\r\n");
  EXPECT_EQ(receive(fd.get(), "\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
  set_dns(jvr_engine::dns::DnsChoice{});
  send_text(fd.get(), "GET /page HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_NE(receive(fd.get(), "hello").find("hello"), std::string::npos);
  set_route(std::nullopt);
  // The relay ends the tunnel: the end of the stream, not the read's limit.
  char byte = 0;
  EXPECT_EQ(::recv(fd.get(), &byte, 1, 0), 0);
}

TEST(Relay, YtDlpFetchesThroughItWithThePasswordOffItsCommandLine) {
  jvr_test::HttpServer server;
  jvr_test::FileResource clip;
  clip.body = std::string(8192, 'c');
  clip.content_type = "video/mp4";
  server.on_file("/clip.mp4", clip);
  jvr_test::TempDir dir;
  set_route(through_lo());
  const auto yt = program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  auto command = ytdlp(*yt, {"-o", (dir / "clip.%(ext)s").string()}, server.url("/clip.mp4"));
  ASSERT_TRUE(command.has_value()) << command.error().message();
  const auto proxy =
      std::ranges::find_if(command->env, [](const auto& c) { return c.first == "HTTP_PROXY"; });
  ASSERT_NE(proxy, command->env.end());
  const std::string password = proxy->second->substr(11, 36);
  auto spawned = spawn(std::move(*command), "yt-dlp");
  ASSERT_TRUE(spawned.has_value());
  const fs::path cmdline = "/proc/" + std::to_string(spawned->child().pid()) + "/cmdline";
  std::string seen;
  for (int tries = 0; tries < 2000 && seen.find("yt-dlp") == std::string::npos; ++tries) {
    seen = jvr_test::read_file(cmdline);
    if (seen.find("yt-dlp") == std::string::npos)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_NE(seen.find(server.url("/clip.mp4")), std::string::npos);
  EXPECT_EQ(seen.find(password), std::string::npos);
  for (int tries = 0; tries < 12000; ++tries) {
    const auto ended = spawned->child().try_wait();
    ASSERT_TRUE(ended.has_value());
    if (*ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(spawned->child().try_wait().value(), std::optional<int>(0))
      << spawned->failure().message();
  set_route(std::nullopt);
  EXPECT_EQ(jvr_test::read_file(dir / "clip.mp4"), std::string(8192, 'c'));
  ASSERT_FALSE(server.requests().empty());
  for (const auto& request : server.requests())
    EXPECT_EQ(request.headers.get("Connection"), "close");
}

}  // namespace
}  // namespace jvr_tools::proc
