#include <gtest/gtest.h>

#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_test/dns_servers.hpp"
#include "servers.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using failure::NetKind;

// A small FTP server that misbehaves on purpose, in the way its first argument names.
constexpr std::string_view kScript = R"PY(
import socket, struct, sys, threading, time
mode = sys.argv[1]
SIZE = 100000
DATA = bytes((i * 7 + i // 251) & 0xff for i in range(SIZE))

def serve(conn):
    f = conn.makefile('rb')
    say = lambda text: conn.sendall((text + '\r\n').encode())
    say('220 ready')
    listener, offset, retrs = None, 0, 0
    for raw in f:
        line = raw.decode().strip()
        verb = line.split(' ')[0].upper()
        if verb == 'USER': say('331 password please')
        elif verb == 'PASS': say('230 in')
        elif verb == 'TYPE': say('200 binary')
        elif verb == 'FEAT':
            if mode == 'closed-at-feat': break
            if mode == 'closed-during-feat':
                conn.sendall(b'211-Features:\r\n SIZE\r\n'); break
            if mode == 'ended-during-feat':
                conn.sendall(b'211-Features:\r\n SIZE\r\n'); conn.shutdown(socket.SHUT_WR)
                for _ in f: pass
                break
            if mode == 'no-feat': say('500 FEAT unknown'); continue
            say('211-Features:\r\n SIZE\r\n REST stream\r\n211 End')
        elif verb == 'SIZE': say('213 %d' % (accepted if mode == 'count' else SIZE))
        elif verb == 'MDTM':
            if mode == 'stall-mdtm': time.sleep(60)
            if mode == 'iso-mdtm': say('213 2024-03-01T12:00:00Z'); continue
            say('213 20240301120000')
        elif verb == 'PASV':
            listener = socket.socket(); listener.bind(('127.0.0.1', 0)); listener.listen(1)
            p = listener.getsockname()[1]
            say('227 Entering Passive Mode (127,0,0,1,%d,%d)' % (p >> 8, p & 255))
        elif verb == 'PORT':
            n = [int(x) for x in line.split(' ')[1].split(',')]
            active = n[4] * 256 + n[5]; listener = None; say('200 ok')
        elif verb == 'REST': offset = int(line.split(' ')[1]); say('350 ok')
        elif verb == 'RETR':
            retrs += 1
            if mode == 'refuse-second' and retrs > 1:
                say("425 Can't open data connection."); continue
            say('150 here it comes')
            if listener is None:
                if mode == 'intruder':
                    evil = socket.socket(); evil.bind(('127.0.0.2', 0))
                    evil.connect(('127.0.0.1', active)); evil.sendall(b'EVIL' * 1000)
                data = socket.create_connection(('127.0.0.1', active))
            else:
                data, _ = listener.accept(); listener.close()
            if mode == 'drop':
                data.sendall(DATA[offset:offset + 20000])
                data.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                data.close(); continue
            data.sendall(DATA[offset:]); data.close(); offset = 0
            if mode != 'no-final': say('226 done')
        elif verb == 'QUIT': say('221 bye'); break
        else: say('502 no')
    conn.close()

server = socket.socket(); server.bind(('127.0.0.1', 0)); server.listen(8)
print(server.getsockname()[1], flush=True)
accepted = 0
while True:
    c, _ = server.accept()
    accepted += 1
    threading.Thread(target=serve, args=(c,), daemon=True).start()
)PY";

class FtpScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "python3 is not installed";
    jvr_test::write_file(dir_.path() / "server.py", kScript);
  }

  // The server's port, once it listens.
  std::optional<std::string> run_server(const std::string& mode) {
    child_ = std::make_unique<jvr_test::Child>(
        "/usr/bin/python3", std::vector<std::string>{(dir_.path() / "server.py").string(), mode});
    return child_->read_line();
  }

  // Generous limits, for a loaded machine's slow script; the cases about a silent server give
  // their own short one.
  static download::Options options(bool passive = true,
                                   std::chrono::seconds read = std::chrono::seconds(30)) {
    download::Options options;
    options.read_timeout = read;
    options.connect_timeout = std::chrono::seconds(30);
    options.ftp_passive = passive;
    return options;
  }

  std::shared_ptr<Site> start_server(const std::string& mode, bool passive = true,
                                     std::chrono::seconds read = std::chrono::seconds(30)) {
    auto port = run_server(mode);
    if (!port) return nullptr;
    return Site::make(*url::Url::parse("ftp://127.0.0.1:" + *port + "/file.bin"), {},
                      options(passive, read).ftp())
        .value();
  }

  rt::Runtime runtime_{2};
  jvr_test::TempDir dir_;
  std::unique_ptr<jvr_test::Child> child_;
};

TEST_F(FtpScripted, ADroppedDataConnectionIsALostConnection) {
  auto ftp = start_server("drop", true, std::chrono::seconds(5));
  ASSERT_NE(ftp, nullptr);
  auto got = runtime_.block_on(testing::fetch_whole(ftp));
  ASSERT_FALSE(got.has_value());
  const auto* lost = got.error().get_if<Error::Net>();
  ASSERT_NE(lost, nullptr) << got.error().text();
  EXPECT_EQ(lost->kind, NetKind::Lost);
  EXPECT_FALSE(lost->cause.empty());
  EXPECT_TRUE(got.error().transient());
  EXPECT_EQ(testing::pooled(*ftp), 0u);
}

TEST_F(FtpScripted, AStalledExchangeRunsOutOfTime) {
  auto ftp = start_server("stall-mdtm", true, std::chrono::seconds(3));
  ASSERT_NE(ftp, nullptr);
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), (Error::Net{NetKind::Timeout, {}}));
  EXPECT_EQ(checked.error().text(), "the server did not answer in time");
}

TEST_F(FtpScripted, AnUnreadableTimeIsALostConnection) {
  auto ftp = start_server("iso-mdtm");
  ASSERT_NE(ftp, nullptr);
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), (Error::Net{NetKind::Lost, "Response contains an invalid syntax"}))
      << checked.error().text();
}

TEST_F(FtpScripted, APooledConnectionRefusedWithA4xxIsReplaced) {
  auto ftp = start_server("refuse-second");
  ASSERT_NE(ftp, nullptr);
  auto whole = runtime_.block_on(testing::fetch_whole(ftp));
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  EXPECT_FALSE(whole->facts.size == std::nullopt);
  EXPECT_TRUE(whole->facts.rest_stream);
  EXPECT_FALSE(ftp->epsv.load());
  ASSERT_EQ(testing::pooled(*ftp), 1u);
  auto piece = runtime_.block_on(testing::fetch_at(ftp, 777));
  ASSERT_TRUE(piece.has_value()) << piece.error().text();
  EXPECT_TRUE(*piece == testing::pattern(100000).substr(777));
}

TEST_F(FtpScripted, AMissingFinalReplyClosesTheConnection) {
  auto ftp = start_server("no-final", true, std::chrono::seconds(5));
  ASSERT_NE(ftp, nullptr);
  auto whole = runtime_.block_on(testing::fetch_whole(ftp));
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  EXPECT_TRUE(whole->bytes == testing::pattern(100000));
  EXPECT_EQ(testing::pooled(*ftp), 0u);
}

TEST_F(FtpScripted, ActiveModeTakesDataOnlyFromTheServer) {
  auto ftp = start_server("intruder", false);
  ASSERT_NE(ftp, nullptr);
  auto whole = runtime_.block_on(testing::fetch_whole(ftp));
  ASSERT_TRUE(whole.has_value()) << whole.error().text();
  EXPECT_TRUE(whole->bytes == testing::pattern(100000));
}

// A name with two addresses is looked up once and connected to in the order given: the server
// sees the one control connection that logs in, never a connection that only tests the way.
TEST_F(FtpScripted, ANameIsLookedUpOnceAndConnectedOnce) {
  auto port = run_server("count");
  ASSERT_TRUE(port);
  jvr_test::DnsServerOptions names;
  names.names["files.test"] = {"127.0.0.1", "127.0.0.2"};
  jvr_test::TestDnsServer dns(names);
  download::Options o = options();
  o.dns = dns::DnsChoice{dns::DnsKind::Plain{{{"127.0.0.1", dns.port()}}}, "Test DNS"};
  auto ftp =
      Site::make(*url::Url::parse("ftp://files.test:" + *port + "/file.bin"), {}, o.ftp()).value();
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_TRUE(checked.has_value()) << checked.error().text();
  // The server answers SIZE with the number of connections it has accepted.
  EXPECT_EQ(checked->size, 1u);
}

// A DNS that never answers uses up the connect time-out, which is what the user is told.
TEST_F(FtpScripted, ALookUpThatNeverEndsRunsOutAtTheConnectTimeOut) {
  jvr_test::DnsServerOptions silent;
  silent.silent = true;
  jvr_test::TestDnsServer dns(silent);
  download::Options o = options();
  o.connect_timeout = std::chrono::seconds(2);
  o.dns = dns::DnsChoice{dns::DnsKind::Plain{{{"127.0.0.1", dns.port()}}}, "Test DNS"};
  auto ftp = Site::make(*url::Url::parse("ftp://files.test/file.bin"), {}, o.ftp()).value();
  const auto started = std::chrono::steady_clock::now();
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error(), (Error::Net{NetKind::Timeout, {}})) << checked.error().text();
  EXPECT_EQ(checked.error().text(), "the server did not answer in time");
  // The whole limit was given to the look-up.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

// A server that hangs up, or ends its sending but keeps reading, while it lists its features ends
// the check as a lost connection: the facts never go on to wait for a reply that cannot come. A
// server without FEAT is still served.
TEST_F(FtpScripted, TheFeaturesAskedOfAServerThatHangsUpEndTheCheck) {
  struct Case {
    std::string_view mode;
    bool served;
  };
  const Case cases[] = {
      {"closed-at-feat", false},
      {"closed-during-feat", false},
      {"ended-during-feat", false},
      {"no-feat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A check that waited for a reply would end on the read time-out, not as a lost connection.
    auto ftp = start_server(std::string(c.mode), true, std::chrono::seconds(60));
    ASSERT_NE(ftp, nullptr);
    auto checked = runtime_.block_on(ftp->check());
    if (c.served) {
      ASSERT_TRUE(checked.has_value()) << checked.error().text();
      continue;
    }
    ASSERT_FALSE(checked.has_value());
    const auto* lost = checked.error().get_if<Error::Net>();
    ASSERT_NE(lost, nullptr) << checked.error().text();
    EXPECT_EQ(lost->kind, NetKind::Lost) << checked.error().text();
  }
}

}  // namespace
}  // namespace jvr_engine::ftp
