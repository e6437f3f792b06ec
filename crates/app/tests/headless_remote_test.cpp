// The remote control of the real program in headless mode: what it tells, the identity it
// keeps in the data folder and the plain-HTTP answer on its port.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "headless_run.hpp"
#include "jvr_remote/tls.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace tls = jvr_remote::tls;
using namespace headless_run;

// The tests compare the program's output with these two sentences to the letter, the closing blank
// included.
constexpr char kListens[] = "The remote control listens at: ";
constexpr char kPrint[] = "Its certificate's SHA-256 fingerprint: ";

// A loopback listening socket of another program.
struct Held {
  // Holds a port for as long as the object lives, so that the program finds it in use.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  std::uint16_t port = 0;
  Held() {
    // The port is left at 0, which lets the system pick a free one; getsockname then tells which
    // it was, in network byte order.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    ::listen(fd, 1);
    socklen_t size = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    port = ntohs(at.sin_port);
  }
  ~Held() { ::close(fd); }
};

// The answer to one plain request on the port; empty when nothing listens.
std::string plain_answer(std::uint16_t port, const std::string& request) {
  return jvr_test::loopback_exchange(port, request);
}

// The first output line that speaks of the remote control or a port.
std::string remote_line(jvr_test::Child& program) {
  // Lines read on the way are used up, so a later read_line goes on right after the one returned.
  // The result is empty when the output ends or no line comes in time. "port" catches sentences
  // such as "Not a port: 70000", which do not name the remote control.
  while (auto line = program.read_line(kGenerous)) {
    if (line->find("remote control") != std::string::npos ||
        line->find("port") != std::string::npos) {
      return *line;
    }
  }
  return {};
}

struct Started {
  std::string listens;
  std::string fingerprint;
};

// Starts the program on 127.0.0.1 and the port, reads its two remote lines, stops it.
Started run_listening(const fs::path& data, std::uint16_t port) {
  // The blanks around the URL are part of the check: the line the program prints must show it
  // without them.
  auto program =
      start({"--data", data.string()}, clean_env({{"JVR_REMOTE_LISTEN", "127.0.0.1"},
                                                  {"JVR_REMOTE_PORT", std::to_string(port)},
                                                  {"JVR_REMOTE_URL", " https://jvr.example/ "}}));
  // Braces evaluate from left to right, so the address line is read first and the fingerprint must
  // be the very next line.
  Started started{remote_line(*program), program->read_line(kGenerous).value_or("")};
  // Plain HTTP on the TLS port is sent on to https at the root: the path /list is dropped.
  EXPECT_EQ(plain_answer(
                port, "GET /list HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n"),
            "HTTP/1.1 301 Moved Permanently\r\nLocation: https://127.0.0.1:" +
                std::to_string(port) + "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // A peer's TLS client gets the router's answer.
  jvr_test::Child curl("/bin/sh", {"-c",
                                   "exec curl -sk --max-time 60 -o /dev/null -w '%{http_code}' "
                                   "https://127.0.0.1:" +
                                       std::to_string(port) + "/x"});
  // curl runs with -k because the certificate is the program's own. It prints just the status, so
  // "404" proves that the TLS handshake worked and that a router answered the unknown path.
  EXPECT_EQ(curl.read_all(kGenerous), "404");
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  return started;
}

// Four runs on one data folder and one port. Between them the files in "remote" are changed while
// the program is stopped, so that each start has to judge what it finds there.
TEST(HeadlessRemote, ListensOnTheChosenAddressWithAnIdentityItKeepsAndRenews) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path dir = data / "remote";
  const std::uint16_t port = jvr_test::free_loopback_port();

  const Started first = run_listening(data, port);
  EXPECT_EQ(first.listens, kListens + std::string("https://jvr.example/  https://127.0.0.1:") +
                               std::to_string(port) + "/");
  ASSERT_TRUE(first.fingerprint.starts_with(kPrint)) << first.fingerprint;
  const std::string print = first.fingerprint.substr(std::strlen(kPrint));
  // A SHA-256 hash has 32 bytes: 64 hex digits and 31 separators make 95 characters.
  EXPECT_EQ(print.size(), 95u);
  EXPECT_EQ(print, tls::fingerprint(jvr_test::read_file(dir / "cert.der")));
  // The record keeps the day it ends and the fingerprint.
  const auto record = [](const std::string& fingerprint) {
    // Built by hand, so the order of the keys and the lack of blanks count too. The end is 800
    // days from today.
    return "{\"until\":" + std::to_string(tls::today() + 800) + ",\"fingerprint\":\"" +
           fingerprint + "\"}";
  };
  EXPECT_EQ(jvr_test::read_file(dir / "cert.json"), record(print));
  // The folder is open to its owner alone, and the key can be read and written by nobody else.
  EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(dir / "key.der").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // A restart keeps the identity.
  EXPECT_EQ(run_listening(data, port).fingerprint, first.fingerprint);

  // Thirty days before the end it is renewed.
  jvr_test::write_file(dir / "cert.json", "{\"until\":" + std::to_string(tls::today() + 30) + "}");
  const Started renewed = run_listening(data, port);
  EXPECT_NE(renewed.fingerprint, first.fingerprint);
  // The record must be written anew with the full 800 days, or the next start would renew again.
  EXPECT_EQ(jvr_test::read_file(dir / "cert.json"),
            record(renewed.fingerprint.substr(std::strlen(kPrint))));

  // A certificate beside another key is replaced at the next start, and the log says so with
  // the fingerprint that changes.
  const auto other = tls::make({"localhost"}, tls::today());
  ASSERT_TRUE(other);
  // This certificate was made with a key of its own, and that key is not written: key.der still
  // belongs to the renewed identity.
  jvr_test::write_file(dir / "cert.der", other->cert);
  const Started replaced = run_listening(data, port);
  ASSERT_TRUE(replaced.fingerprint.starts_with(kPrint));
  EXPECT_NE(replaced.fingerprint, renewed.fingerprint);
  // The program must make a third identity, neither going back to the one before nor taking up the
  // certificate it found.
  EXPECT_NE(replaced.fingerprint.substr(std::strlen(kPrint)), tls::fingerprint(other->cert));
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  EXPECT_NE(log.find("certificate in " + dir.string() + " could not be used (it does not load"),
            std::string::npos)
      << log;
  // The fingerprint in the log is that of the certificate found on disk, not of the one the run
  // before had used.
  EXPECT_NE(log.find("so its fingerprint changes (it was " + tls::fingerprint(other->cert) + ")."),
            std::string::npos)
      << log;
}

// Nothing in the run asks for it: the user's saved choice turns it on, and the list keeps it.
TEST(HeadlessRemote, TheSavedChoiceTurnsItOn) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data);
  const std::uint16_t port = jvr_test::free_loopback_port();
  skerrydownloadmanager::settings::Settings saved;
  // Address and port are saved with the choice, so the run needs no environment variable for any
  // of them.
  saved.remote_on = true;
  saved.remote_listen = "127.0.0.1";
  saved.remote_port = port;
  const auto bytes = store::encode(data / "downloads.json", 1, {}, std::nullopt, saved, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));

  auto program = start({"--data", data.string()});
  EXPECT_EQ(remote_line(*program), kListens + ("https://127.0.0.1:" + std::to_string(port) + "/"));
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  // Read after the program has ended, so anything it saved on the way out is taken into account.
  const auto list = list_of(data);
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->settings.remote_on);
}

TEST(HeadlessRemote, TellsWhyTheRemoteControlDoesNotListen) {
  // Lives through the whole loop, so its port stays in use while the cases run.
  Held taken;
  const std::uint16_t free_port = jvr_test::free_loopback_port();
  const std::string port = std::to_string(free_port);
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::string line;
    int status;  // of the program's own end; 0: stopped by the test
  };
  // JVR_REMOTE=off wins over an address given beside it, and is understood in any mix of capitals
  // as "Off" shows. A port in use leaves the program running without its remote control, while
  // 70000, above the highest port 65535, ends it with status 1.
  const Case cases[] = {
      {"switched off although an address is given",
       {{"JVR_REMOTE", "Off"}, {"JVR_REMOTE_LISTEN", "127.0.0.1"}, {"JVR_REMOTE_PORT", port}},
       "The remote control is off (JVR_REMOTE=off).",
       0},
      {"nothing asked for and nothing saved",
       {{"JVR_REMOTE_PORT", port}},
       "The remote control is off (JVR_REMOTE=on turns it on).",
       0},
      {"the port held by another program",
       {{"JVR_REMOTE_LISTEN", "127.0.0.1"}, {"JVR_REMOTE_PORT", std::to_string(taken.port)}},
       "The port " + std::to_string(taken.port) +
           " is used by another program: choose another with --port.",
       0},
      {"every address",
       {{"JVR_REMOTE_LISTEN", "0.0.0.0"}, {"JVR_REMOTE_PORT", port}},
       "The remote control has no local network address to listen on yet; it starts when one "
       "comes (--listen chooses one).",
       0},
      {"no port", {{"JVR_REMOTE_PORT", "70000"}}, "Not a port: 70000", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new data folder for each case, so that no saved choice reaches the next one.
    jvr_test::TempDir tmp;
    const fs::path data = tmp / "data";
    auto program = start({"--data", data.string()}, clean_env(c.env));
    EXPECT_EQ(remote_line(*program), c.line);
    // A case with another status ends by itself: there is nothing to switch on or to stop.
    if (c.status == 0) {
      // Fully up: then nothing may listen on the free port.
      ASSERT_TRUE(switch_api_on(data).has_value());
      // Checked for the held port as well: the program must not move to another port unasked.
      EXPECT_EQ(plain_answer(free_port, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"), "");
      program->kill(SIGTERM);
    }
    EXPECT_EQ(program->wait(kGenerous), c.status);
  }
}

// True when the command ends with status 0. Its output is dropped, so a caller learns that it
// failed but not why.
bool shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Waits for the text to appear in the program's log.
bool logged(const fs::path& data, const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    // The error code keeps a missing file or folder from throwing: the log may not be there yet
    // when the waiting begins.
    std::error_code ec;
    // The whole log is read at each try, so a text written before the call counts as well.
    if (fs::exists(data / "logs" / "jvr.log", ec) &&
        jvr_test::read_file(data / "logs" / "jvr.log").find(text) != std::string::npos) {
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// The program in a network namespace of the test's own, so that its adapters can change.
class HeadlessRemoteNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp leaves out the test's body, but TearDown still runs.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    const std::string id = std::to_string(::getpid());
    ns_ = "jvr-remote-" + id;
    // The process id keeps runs at the same time apart. The prefix is short because Linux allows
    // 15 characters for an adapter's name.
    adapter_ = "jrw" + id;
    // Kept apart from `ready`, so that TearDown removes the namespace even when a later step has
    // failed.
    made_ = shell("ip netns add " + ns_);
    const bool ready = made_ &&
                       shell(in_ns() + "link add " + adapter_ + " type veth peer name jrp" + id) &&
                       shell(in_ns() + "link set " + adapter_ + " addrgenmode none") &&
                       shell(in_ns() + "addr add 10.79.0.1/24 dev " + adapter_) &&
                       shell(in_ns() + "link set " + adapter_ + " up");
    if (!ready) GTEST_SKIP() << "ip netns is not usable here";
  }
  void TearDown() override {
    // The adapters live in the namespace and go with it.
    if (made_) shell("ip netns del " + ns_);
  }
  std::string in_ns() const { return "ip -n " + ns_ + " "; }

  std::string ns_, adapter_;
  bool made_ = false;
};

TEST_F(HeadlessRemoteNetns, TheAutomaticChoiceFollowsTheAdaptersAddresses) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const std::string port = std::to_string(jvr_test::free_loopback_port());
  // The paths are handed over as $0 to $2 instead of being pasted into the command, so blanks in
  // them do no harm. Through exec the signal below reaches the program and not a shell, and 2>&1
  // lets the test read both of its outputs.
  jvr_test::Child program("/bin/sh",
                          {"-c", "exec ip netns exec \"$0\" \"$1\" --headless --data \"$2\" 2>&1",
                           ns_, JVR_APP_PROGRAM, data.string()},
                          clean_env({{"JVR_REMOTE", "ON"}, {"JVR_REMOTE_PORT", port}}));
  // No address was asked for, so this one comes from the adapter.
  EXPECT_EQ(remote_line(program), kListens + std::string("https://10.79.0.1:") + port + "/");

  // The address comes while the program runs; it has to notice by itself, and the log is where the
  // test sees it.
  ASSERT_TRUE(shell(in_ns() + "addr add 192.168.79.2/24 dev " + adapter_));
  EXPECT_TRUE(logged(
      data, "remote control: listening on [10.79.0.1:" + port + ", 192.168.79.2:" + port + "]"))
      << jvr_test::read_file(data / "logs" / "jvr.log");
  ASSERT_TRUE(shell(in_ns() + "addr del 10.79.0.1/24 dev " + adapter_));
  // The bracket right before the address tells this line from the one above, where the same
  // address stands second.
  EXPECT_TRUE(logged(data, "remote control: listening on [192.168.79.2:" + port + "]"))
      << jvr_test::read_file(data / "logs" / "jvr.log");
  program.kill(SIGTERM);
  EXPECT_EQ(program.wait(kGenerous), 0);
}

}  // namespace
