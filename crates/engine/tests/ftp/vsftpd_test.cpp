/*
 * Runs the FTP client against a real vsftpd on the loopback address, over plain, explicit TLS and
 * implicit TLS connections. The fixture writes one patterned file into a temporary directory, each
 * test starts its own server on that directory, and a helper turns the server's port and root
 * certificate into a client. The coroutines are then driven to their end with block_on. Besides
 * the bytes, the tests look at the refusal code and at the number of pooled connections, because a
 * finished or abandoned transfer must leave its connection usable.
 */
#include <gtest/gtest.h>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "servers.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using testing::Vsftpd;
using testing::VsftpdOptions;

constexpr std::size_t kSize = 300'000;

class FtpVsftpd : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from SetUp, so without vsftpd the file is not written and gtest does not
  // run the test body.
  void SetUp() override {
    if (!Vsftpd::installed()) GTEST_SKIP() << "vsftpd is not installed";
    jvr_test::write_file(root_.path() / "file.bin", testing::pattern(kSize));
  }

  // The address and the client are unwrapped without a check, so the scheme and path passed in
  // must form a valid URL.
  std::shared_ptr<Site> site(const Vsftpd& server, std::string scheme, std::string path,
                             bool passive = true) {
    download::Options options;
    options.read_timeout = std::chrono::seconds(10);
    options.connect_timeout = std::chrono::seconds(10);
    options.ftp_passive = passive;
    // Without the server's own root the TLS modes would fail as in
    // AnUntrustedCertificateFailsAsTls. A server that offers no root adds nothing to the list.
    if (auto der = server.root_der(); !der.empty()) options.roots.push_back(der);
    auto address =
        url::Url::parse(scheme + "://127.0.0.1:" + std::to_string(server.port()) + "/" + path);
    return Site::make(*address, {}, options.ftp()).value();
  }

  // Servers and sites are locals of the test bodies, so they are gone before these members are
  // destroyed.
  rt::Runtime runtime_{2};
  jvr_test::TempDir root_;
};

TEST_F(FtpVsftpd, DownloadsWholeFilesInEveryTlsMode) {
  struct Case {
    const char* scheme;
    VsftpdOptions::Tls tls;
    bool passive;
  };
  const Case cases[] = {
      {"ftp", VsftpdOptions::Tls::None, true},       {"ftp", VsftpdOptions::Tls::None, false},
      {"ftpes", VsftpdOptions::Tls::Explicit, true}, {"ftpes", VsftpdOptions::Tls::Explicit, false},
      {"ftps", VsftpdOptions::Tls::Implicit, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + (c.passive ? " passive" : " active"));
    // The TLS mode is fixed when the server is constructed, so each case needs a new one.
    Vsftpd server(root_.path(), {c.tls});
    ASSERT_TRUE(server.ready());
    auto ftp = site(server, c.scheme, "file.bin", c.passive);
    auto got = runtime_.block_on(testing::fetch_whole(ftp));
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_EQ(got->facts.size, kSize);
    EXPECT_TRUE(got->facts.modified.has_value());
    EXPECT_TRUE(got->facts.rest_stream);
    EXPECT_TRUE(got->bytes == testing::pattern(kSize));
    // The transfer has ended, so its connection must be back in the pool and not closed or still
    // counted as busy.
    EXPECT_EQ(testing::pooled(*ftp), 1u);
  }
}

TEST_F(FtpVsftpd, RestartsAtOffsetsOnPooledConnections) {
  for (auto tls : {VsftpdOptions::Tls::None, VsftpdOptions::Tls::Explicit}) {
    Vsftpd server(root_.path(), {tls});
    ASSERT_TRUE(server.ready());
    auto ftp = site(server, tls == VsftpdOptions::Tls::None ? "ftp" : "ftpes", "file.bin");
    // The check leaves one connection in the pool, so even the first fetch below starts with a
    // connection to reuse.
    auto checked = runtime_.block_on(ftp->check());
    ASSERT_TRUE(checked.has_value()) << checked.error().text();
    EXPECT_EQ(testing::pooled(*ftp), 1u);
    const std::string whole = testing::pattern(kSize);
    // The ull terms give every element the same type, which a braced list in a range-for needs.
    // The last offset equals the file size: substr accepts that position and returns an empty
    // string, so a restart at the end must succeed with no bytes.
    for (std::uint64_t offset : {0ull, 1ull, 65'536ull, 123'457ull, kSize - 1ull, kSize + 0ull}) {
      SCOPED_TRACE(offset);
      auto got = runtime_.block_on(testing::fetch_at(ftp, offset));
      ASSERT_TRUE(got.has_value()) << got.error().text();
      EXPECT_TRUE(*got == whole.substr(offset));
      // The finished transfer's connection serves the next piece.
      EXPECT_EQ(testing::pooled(*ftp), 1u);
    }
  }
}

// Takes the site by value so that the coroutine shares ownership of it across its suspensions.
// Problems come back as errors because ASSERT macros use a plain return, which a coroutine may not
// contain.
asio::awaitable<std::expected<std::string, Error>> stop_early_then_fetch(
    std::shared_ptr<Site> site) {
  auto opened = co_await site->open_at(1000, 2000);
  if (!opened) co_return std::unexpected(opened.error());
  Transfer transfer = std::move(*opened);
  // The end of the range is exclusive: 2000 - 1000 leaves 1000 bytes.
  if (transfer.remaining != 1000u) co_return std::unexpected(Error::BadState{"remaining"});
  auto piece = co_await transfer.chunk();
  if (!piece) co_return std::unexpected(piece.error());
  // Passing false ends the transfer before it has been read to its end. The connection must still
  // go back to the pool, which the next line checks before the second fetch reuses it.
  co_await transfer.done(false);
  if (testing::pooled(*site) != 1) co_return std::unexpected(Error::BadState{"not pooled"});
  // The abandoned transfer's final reply is not taken for this one's answer.
  co_return co_await testing::fetch_at(site, 5);
}

TEST_F(FtpVsftpd, AStoppedTransferLeavesAUsableConnection) {
  Vsftpd server(root_.path());
  ASSERT_TRUE(server.ready());
  auto ftp = site(server, "ftp", "file.bin");
  auto got = runtime_.block_on(stop_early_then_fetch(ftp));
  ASSERT_TRUE(got.has_value()) << got.error().text();
  EXPECT_TRUE(*got == testing::pattern(kSize).substr(5));
}

TEST_F(FtpVsftpd, AMissingFileIsTheServersRefusal) {
  Vsftpd server(root_.path());
  ASSERT_TRUE(server.ready());
  auto ftp = site(server, "ftp", "missing.bin");
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  const auto* refused = checked.error().get_if<Error::FtpReply>();
  ASSERT_NE(refused, nullptr) << checked.error().text();
  EXPECT_EQ(refused->code, 550u);
  // A 550 must not count as transient, which would make a missing file look worth another try.
  EXPECT_FALSE(checked.error().transient());

  // The same refusal on RETR through a pooled connection: no second connection is tried.
  auto present = site(server, "ftp", "file.bin");
  ASSERT_TRUE(runtime_.block_on(present->check()).has_value());
  // Changing the path only after a good check keeps that check's connection in the pool, so the
  // refusal has to come from open_at.
  present->path = "missing.bin";
  auto opened = runtime_.block_on(present->open_at(0, std::nullopt));
  ASSERT_FALSE(opened.has_value());
  ASSERT_NE(opened.error().get_if<Error::FtpReply>(), nullptr) << opened.error().text();
  EXPECT_EQ(opened.error().get_if<Error::FtpReply>()->code, 550u);
}

TEST_F(FtpVsftpd, AnUntrustedCertificateFailsAsTls) {
  Vsftpd server(root_.path(), {VsftpdOptions::Tls::Explicit});
  ASSERT_TRUE(server.ready());
  // The options are built here and not through site(), which would add the server's root and make
  // the handshake succeed.
  download::Options options;
  options.connect_timeout = std::chrono::seconds(10);
  auto address =
      url::Url::parse("ftpes://127.0.0.1:" + std::to_string(server.port()) + "/file.bin");
  auto ftp = Site::make(*address, {}, options.ftp()).value();
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  const auto* failed = checked.error().get_if<Error::Net>();
  ASSERT_NE(failed, nullptr) << checked.error().text();
  EXPECT_EQ(failed->kind, failure::NetKind::Tls);
}

}  // namespace
}  // namespace jvr_engine::ftp
