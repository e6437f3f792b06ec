// The command line in the networks a new user has: an FTP server that refuses REST, a proxy
// named by the environment, and the signals a script or a supervisor sends.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/peers.hpp"
#include "jvr_test/temp_dir.hpp"
#include "run_program.hpp"

namespace jvr_cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Ran;
using testing::Started;

// No proxy from the test's own environment unless a case names one.
jvr_test::Child::Options no_proxy_env(std::map<std::string, std::string> env = {}) {
  jvr_test::Child::Options options;
  options.env = std::move(env);
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                           "no_proxy", "NO_PROXY"}) {
    if (!options.env.contains(name)) options.unset_env.emplace_back(name);
  }
  return options;
}

// Waits until the run has saved a state file and written bytes beside it.
bool saved_some(const fs::path& state, const fs::path& part) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  std::error_code error;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(state, error) && fs::exists(part, error)) {
      const auto saved = nlohmann::json::parse(jvr_test::read_file(state), nullptr, false);
      std::uint64_t written = 0;
      if (saved.is_object() && saved.contains("segments") && saved["segments"].is_array()) {
        for (const auto& segment : saved["segments"])
          written +=
              segment.value("cursor", std::uint64_t{0}) - segment.value("start", std::uint64_t{0});
      }
      if (written > 0) return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Starts the launcher with the arguments and sends it alone the signal once the run has saved
// bytes to resume from; none when it never did.
std::optional<Ran> stopped_by(int signal, const std::vector<std::string>& args,
                              const fs::path& state, const fs::path& part) {
  Started started(testing::launcher_program(), args, false, no_proxy_env());
  if (!saved_some(state, part)) return std::nullopt;
  started.signal_program(signal);
  return started.finish();
}

// A stop signal sent to the launcher alone (as kill, timeout or a supervisor send it) pauses the
// download the way Ctrl+C does; the resume finishes the file, its speed counting only what
// arrives after the bytes already on disk.
TEST(Signals, EachStopSignalToTheLauncherPausesAndResumeFinishes) {
  const std::uint64_t size = 3 << 20;
  const std::uint64_t pace = 256 << 10;  // per connection
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(size);
  file.etag = "\"v1\"";
  file.delivery.bytes_per_second = pace;
  server.on_file("/file.bin", file);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    jvr_test::TempDir dir;
    const fs::path state = dir / "file.bin.jvr.json";
    auto stopped =
        stopped_by(signal, {"get", server.url("/file.bin"), "-o", dir.path().string(), "-c", "2"},
                   state, dir / "file.bin.jvr.part");
    ASSERT_TRUE(stopped.has_value());
    const Ran& paused = *stopped;
    ASSERT_EQ(paused.status, 0) << paused.out << paused.err;
    EXPECT_NE(paused.out.find("\npausing…\n"), std::string::npos) << paused.out;
    const auto lines = testing::lines_of(paused.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "paused. continue with:");
    EXPECT_EQ(lines.back(), "  skerrydownloadmanager-cli resume \"" + state.string() + "\"");
    ASSERT_TRUE(fs::exists(state));

    Ran resumed = testing::run(testing::launcher_program(),
                               {"--json", "resume", state.string(), "-c", "2"}, no_proxy_env());
    ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
    const auto objects = testing::lines_of(resumed.out);
    ASSERT_FALSE(objects.empty());
    for (const auto& line : objects) {
      const auto object = nlohmann::json::parse(line);
      if (object.value("event", "") != "progress") continue;
      // Two connections at the server's pace, with room for a loaded machine's uneven
      // samples; the bytes on disk are no speed.
      EXPECT_LT(object.value("speed", std::uint64_t{0}), 4 * 2 * pace) << line;
    }
    EXPECT_EQ(nlohmann::json::parse(objects.back()).value("event", ""), "done") << objects.back();
    EXPECT_TRUE(jvr_test::read_file(dir / "file.bin") == jvr_test::pattern_bytes(0, size));
    EXPECT_FALSE(fs::exists(state));
  }
}

// pyftpdlib with REST turned off in its handler still lists REST STREAM: every connection past
// the first is refused its offset, and the file comes whole over the first one.
TEST(Ftp, AServerThatRefusesRestGivesTheFileOverOneConnection) {
  if (!jvr_test::PyFtp::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
  const std::uint64_t size = 3 << 20;
  jvr_test::TempDir root;
  jvr_test::write_file(root / "r.bin", jvr_test::pattern_bytes(0, size));

  jvr_test::PyFtp fast(root.path(), jvr_test::PyFtp::Rest::Refused);
  ASSERT_TRUE(fast.ready());
  jvr_test::TempDir whole;
  Ran got = testing::run(testing::launcher_program(),
                         {"get", fast.url("r.bin"), "-o", whole.path().string(), "-c", "8"},
                         no_proxy_env());
  ASSERT_EQ(got.status, 0) << got.out << got.err;
  EXPECT_TRUE(jvr_test::read_file(whole / "r.bin") == jvr_test::pattern_bytes(0, size));

  // Paused part-way, the download cannot go on from its bytes on disk: the resume says so and
  // fetches the file again over one connection. Two connections, so that the first is still
  // on its half when the second is refused its offset and the run keeps its state file.
  jvr_test::PyFtp slow(root.path(), jvr_test::PyFtp::Rest::Refused, 512 << 10);
  ASSERT_TRUE(slow.ready());
  jvr_test::TempDir dir;
  const fs::path state = dir / "r.bin.jvr.json";
  auto paused = stopped_by(SIGINT, {"get", slow.url("r.bin"), "-o", dir.path().string(), "-c", "2"},
                           state, dir / "r.bin.jvr.part");
  ASSERT_TRUE(paused.has_value());
  ASSERT_EQ(paused->status, 0) << paused->out << paused->err;
  ASSERT_TRUE(fs::exists(state)) << paused->out;

  Ran resumed =
      testing::run(testing::launcher_program(), {"resume", state.string()}, no_proxy_env());
  ASSERT_EQ(resumed.status, 0) << resumed.out << resumed.err;
  EXPECT_NE(resumed.err.find("note: The server sends no parts of the file: starting over from the "
                             "first byte on one connection"),
            std::string::npos)
      << resumed.err;
  EXPECT_TRUE(jvr_test::read_file(dir / "r.bin") == jvr_test::pattern_bytes(0, size));
  EXPECT_FALSE(fs::exists(state));
}

// With no proxy of the program's own, the environment's decides, as for curl; a login the proxy
// refuses ends the download with the proxy's answer.
TEST(Proxy, TheEnvironmentsProxyCarriesTheDownload) {
  if (!jvr_test::Tinyproxy::installed()) GTEST_SKIP() << "tinyproxy is not installed";
  const std::uint64_t size = 1 << 20;
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  file.body = jvr_test::Body::pattern(size);
  server.on_file("/file.bin", file);
  jvr_test::Tinyproxy open_proxy;
  jvr_test::Tinyproxy guarded(std::pair<std::string, std::string>{"user", "secret"});
  ASSERT_TRUE(open_proxy.ready());
  ASSERT_TRUE(guarded.ready());

  struct Case {
    const char* name;
    std::string proxy;
    const jvr_test::Tinyproxy* logs;
    std::optional<std::string> error;
  };
  const Case cases[] = {
      {"an open proxy", "http://" + open_proxy.hostport(), &open_proxy, std::nullopt},
      {"a login the proxy refuses", "http://user:wrong@" + guarded.hostport(), nullptr,
       // tinyproxy answers a refused login with 401, others with 407: the proxy's own answer.
       "Error: server answered 401 Unauthorized"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    const std::size_t asked = server.request_count();
    Ran ran = testing::run(testing::launcher_program(),
                           {"get", server.url("/file.bin"), "-o", dir.path().string()},
                           no_proxy_env({{"http_proxy", c.proxy}}));
    if (c.error) {
      EXPECT_EQ(ran.status, 1) << ran.out;
      EXPECT_TRUE(ran.err.starts_with(*c.error)) << ran.err;
      EXPECT_FALSE(fs::exists(dir / "file.bin"));
      // Refused at the proxy: the server never saw the request.
      EXPECT_EQ(server.request_count(), asked);
      continue;
    }
    ASSERT_EQ(ran.status, 0) << ran.out << ran.err;
    EXPECT_TRUE(jvr_test::read_file(dir / "file.bin") == jvr_test::pattern_bytes(0, size));
    EXPECT_TRUE(c.logs->logged("/file.bin")) << c.logs->log();
  }
}

}  // namespace
}  // namespace jvr_cli
