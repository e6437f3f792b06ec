#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/pacfetch/fetch.hpp"
#include "skerrydownloadmanager/pacfetch/file_path.hpp"
#include "skerrydownloadmanager/pacfetch/refresh.hpp"
#include "skerrydownloadmanager/pacfetch/table.hpp"

namespace skerrydownloadmanager::pacfetch {
namespace {

using namespace std::chrono_literals;
using jvr_engine::net::Route;

constexpr std::string_view kScript = "function FindProxyForURL(url, host) { return \"DIRECT\"; }";

class PacFetch : public ::testing::Test {
 protected:
  std::expected<std::string, std::string> fetch(std::string address, Route route = {}) {
    return runtime_.block_on(fetch_script(std::move(address), std::move(route)));
  }

  jvr_engine::rt::Runtime runtime_{2, 2};
};

TEST_F(PacFetch, PlainPathsAndFileAddressesReadTheSameFile) {
  const jvr_test::TempDir dir;
  const auto file = dir / "company proxy.pac";
  jvr_test::write_file(file, kScript);
  const std::string encoded = dir.path().string() + "/company%20proxy.pac";
  for (const std::string& address :
       {file.string(), "file://" + encoded, "file://localhost" + encoded}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(fetch(address), std::string(kScript));
  }
}

TEST_F(PacFetch, UnreadableFilesFail) {
  const jvr_test::TempDir dir;
  jvr_test::write_file(dir / "latin.pac", "caf\xE9");
  EXPECT_FALSE(fetch((dir / "latin.pac").string()));
  EXPECT_FALSE(fetch((dir / "missing.pac").string()));
  EXPECT_FALSE(fetch("file://" + dir.path().string() + "/missing.pac"));
}

TEST(PacFilePath, FileAddressesBecomePaths) {
  struct Case {
    std::string address;
    std::optional<std::string> path;
  };
  const Case cases[] = {
      {"file:///etc/proxy/company.pac", "/etc/proxy/company.pac"},
      {"file://localhost/etc/proxy.pac", "/etc/proxy.pac"},
      // Decoding must not add folders or cut the name.
      {"file:///etc/..%2Fshadow", std::nullopt},
      {"file:///etc/proxy%00.pac", std::nullopt},
      {"file:///etc/caf%E9.pac", std::nullopt},
      {"http://10.0.0.1/proxy.pac", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto parsed = jvr_engine::url::Url::parse(c.address);
    ASSERT_TRUE(parsed) << jvr_engine::url::message(parsed.error());
    const auto path = file_path(*parsed);
    EXPECT_EQ(path ? std::optional(path->string()) : std::nullopt, c.path);
  }
}

TEST_F(PacFetch, ServerScriptsAreDecodedByTheirCharset) {
  jvr_test::HttpServer server;
  jvr_test::HttpResponse latin = jvr_test::HttpResponse::text(200, "// caf\xE9\n");
  latin.headers.set("Content-Type", "application/x-ns-proxy-autoconfig; charset=\"ISO-8859-1\"");
  server.on("/latin.pac", latin);
  jvr_test::HttpResponse plain = jvr_test::HttpResponse::text(200, "// caf\xC3\xA9\n");
  plain.headers.set("Content-Type", "application/x-ns-proxy-autoconfig");
  server.on("/plain.pac", plain);
  EXPECT_EQ(fetch(server.url("/latin.pac")), "// caf\xC3\xA9\n");
  EXPECT_EQ(fetch(server.url("/plain.pac")), "// caf\xC3\xA9\n");
}

TEST_F(PacFetch, ErrorStatusesFail) {
  jvr_test::HttpServer server;
  server.on("/gone.pac", jvr_test::HttpResponse::text(404, "not here"));
  const auto result = fetch(server.url("/gone.pac"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "server answered 404");
}

TEST_F(PacFetch, ThisComputerIsAskedUnboundThroughAChosenAdapter) {
  jvr_test::HttpServer server;
  server.on("/proxy.pac", jvr_test::HttpResponse::text(200, std::string(kScript)));
  // An adapter that does not exist here: binding a socket to it would fail.
  auto binding = std::make_shared<jvr_engine::net::Binding>();
  binding->label = "jvr-absent0";
  binding->name = "jvr-absent0";
  binding->index = 999'999;
  binding->ipv4 = jvr_engine::net::Ipv4Addr::parse("10.99.0.1");
  const Route bound = Route::Bound{binding};
  EXPECT_EQ(fetch(server.url("/proxy.pac"), bound), std::string(kScript));
  EXPECT_FALSE(fetch(server.url("/proxy.pac"), Route::Unavailable{"jvr-absent0"}));
}

TEST_F(PacFetch, RefreshStoresTheScriptUnderTheTrimmedAddress) {
  jvr_test::HttpServer server;
  server.on("/refresh.pac", jvr_test::HttpResponse::text(200, std::string(kScript)));
  const std::string address = server.url("/refresh.pac");
  store(address, "old");
  refresh("  " + address + "\n", Route{}, runtime_);
  std::shared_ptr<const std::string> script;
  for (int i = 0; i < 200; ++i) {
    script = script_for(address);
    if (script && *script != "old") break;
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(script);
  EXPECT_EQ(*script, kScript);
  EXPECT_EQ(script_for(" " + address + " "), script);
}

}  // namespace
}  // namespace skerrydownloadmanager::pacfetch
