#include "jvr_engine/ftp/site.hpp"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

#include "ftp/client.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/ftp/errors.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using failure::NetKind;

url::Url parse(std::string_view text) {
  return url::Url::parse(text).value();
}

TEST(FtpSite, ParsesAddresses) {
  struct Case {
    std::string address;
    TlsMode tls;
    std::uint16_t port;
    std::string host, user, password, path;
  };
  const Case cases[] = {
      {"ftp://example.com/dir/file.iso", TlsMode::Plain, 21, "example.com", "anonymous", "jvr@",
       "dir/file.iso"},
      {"ftps://example.com/f", TlsMode::Implicit, 990, "example.com", "anonymous", "jvr@", "f"},
      {"ftpes://example.com:2121/f", TlsMode::Explicit, 2121, "example.com", "anonymous", "jvr@",
       "f"},
      {"ftp://ftp@example.com/f", TlsMode::Plain, 21, "example.com", "anonymous", "jvr@", "f"},
      {"ftp://:@example.com/f", TlsMode::Plain, 21, "example.com", "anonymous", "jvr@", "f"},
      {"ftp://Anonymous@example.com/f", TlsMode::Plain, 21, "example.com", "Anonymous", "", "f"},
      {"ftp://:secret@example.com/f", TlsMode::Plain, 21, "example.com", "", "secret", "f"},
      {"ftp://us%40er:p%3Ass@example.com/f", TlsMode::Plain, 21, "example.com", "us@er", "p:ss",
       "f"},
      {"ftp://example.com/a%20b.txt;type=i", TlsMode::Plain, 21, "example.com", "anonymous", "jvr@",
       "a b.txt"},
      {"ftp://example.com//abs/x", TlsMode::Plain, 21, "example.com", "anonymous", "jvr@",
       "/abs/x"},
      {"ftp://[::1]:2100/x", TlsMode::Plain, 2100, "::1", "anonymous", "jvr@", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto site = Site::make(parse(c.address), {}, SiteOptions{});
    ASSERT_TRUE(site.has_value()) << site.error().text();
    EXPECT_EQ((*site)->tls, c.tls);
    EXPECT_EQ((*site)->port, c.port);
    EXPECT_EQ((*site)->host, c.host);
    EXPECT_EQ((*site)->user, c.user);
    EXPECT_EQ((*site)->password, c.password);
    EXPECT_EQ((*site)->path, c.path);
    EXPECT_EQ((*site)->tls_connector.has_value(), c.tls != TlsMode::Plain);
    EXPECT_FALSE((*site)->epsv.load());
  }
}

TEST(FtpSite, TakesTheLoginFromABasicHeaderOnlyWithoutAPassword) {
  struct Case {
    std::string address;
    std::string header;
    std::string user, password;
  };
  // "user:pa:ss" and "nocolon" in Base64.
  const Case cases[] = {
      {"ftp://other@h/f", "Basic dXNlcjpwYTpzcw==", "user", "pa:ss"},
      {"ftp://h/f", "basic dXNlcjpwYTpzcw==  ", "user", "pa:ss"},
      {"ftp://a:b@h/f", "Basic dXNlcjpwYTpzcw==", "a", "b"},
      {"ftp://h/f", "Basic bm9jb2xvbg==", "anonymous", "jvr@"},
      {"ftp://h/f", "BASIC dXNlcjpwYTpzcw==", "anonymous", "jvr@"},
      {"ftp://h/f", "Basic dXNlcjpwYTpzcw==\xc3\xa9", "anonymous", "jvr@"},
      {"ftp://h/f", "Basic dXNlcjpwYTpzcw", "anonymous", "jvr@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    http::Headers headers{{"Authorization", c.header}};
    auto site = Site::make(parse(c.address), headers, SiteOptions{});
    ASSERT_TRUE(site.has_value());
    EXPECT_EQ((*site)->user, c.user);
    EXPECT_EQ((*site)->password, c.password);
  }
}

TEST(FtpSite, RecognisesItsSchemesAndHidesPasswords) {
  EXPECT_TRUE(is_ftp(parse("ftp://h/f")));
  EXPECT_TRUE(is_ftp(parse("ftps://h/f")));
  EXPECT_TRUE(is_ftp(parse("ftpes://h/f")));
  EXPECT_FALSE(is_ftp(parse("http://h/f")));
  EXPECT_FALSE(is_ftp(parse("sftp://h/f")));
  EXPECT_EQ(without_password(parse("ftp://user:secret@h:2121/f?x")).str(), "ftp://user@h:2121/f?x");
  EXPECT_EQ(without_password(parse("ftp://user@h/f")).str(), "ftp://user@h/f");
  EXPECT_EQ(without_password(parse("ftp://:secret@h/f")).str().find("secret"), std::string::npos);
}

TEST(FtpErrors, MapsRepliesAndNetworkTexts) {
  EXPECT_EQ(reply(550, "550 No such file.\r\n"), (Error::FtpReply{550, "No such file."}));
  EXPECT_EQ(reply(530, "530-Login incorrect\n530 bye"), (Error::FtpReply{530, "Login incorrect"}));
  EXPECT_EQ(reply(421, "421"), (Error::FtpReply{421, ""}));
  EXPECT_EQ(reply(550, "550 bad \xff name"), (Error::FtpReply{550, "bad \xef\xbf\xbd name"}));
  EXPECT_EQ(reply(550, "550 x").text(), "the FTP server answered 550 x");
  EXPECT_EQ(net(NetKind::Lost, "Connection reset by peer (os error 104)"),
            (Error::Net{NetKind::Lost, "Connection reset by peer"}));
  EXPECT_EQ(net(NetKind::Tls, std::string(tls::kNoRootsText)), Error::NoCertificates{});
}

TEST(FtpFacts, ReadsModificationTimes) {
  using namespace std::chrono;
  using Read = std::expected<std::optional<sys_seconds>, BadTime>;
  const Read unreadable = std::unexpected(BadTime{});
  struct Case {
    std::string text;
    Read read;
  };
  const Case cases[] = {
      {"20240301120000", sys_days(2024y / 3 / 1) + 12h},
      {"20240301120000.123", sys_days(2024y / 3 / 1) + 12h},
      {"19700101000000", sys_seconds{}},
      {"19691231235959", std::nullopt},
      {"2024030112000", unreadable},
      {"20241301120000", unreadable},
      {"2024-03-01T12:00:00Z", unreadable},
      {"-0240301120000", unreadable},
      {"20240301120000Z", unreadable},
      {"20240301120000.", unreadable},
      {"", unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(mdtm_time(c.text), c.read);
  }
}

TEST(FtpClient, ReadsPassivePortsButNeverAddresses) {
  EXPECT_EQ(client::pasv_port("227 Entering Passive Mode (10,0,0,9,195,80)."), 50000);
  EXPECT_EQ(client::pasv_port("227 =127,0,0,1,4,1"), 1025);
  EXPECT_EQ(client::pasv_port("227 Entering Passive Mode (1,2,3,4,5)"), std::nullopt);
  EXPECT_EQ(client::pasv_port("227 Entering Passive Mode (1,2,3,4,300,1)"), std::nullopt);
  EXPECT_EQ(client::epsv_port("229 Entering Extended Passive Mode (|||6446|)"), 6446);
  EXPECT_EQ(client::epsv_port("229 Entering Extended Passive Mode (!!!6446!)"), 6446);
  EXPECT_EQ(client::epsv_port("229 Entering Extended Passive Mode (|1|6446|)"), std::nullopt);
}

class FtpPool : public ::testing::Test {
 protected:
  std::unique_ptr<client::Control> connection() {
    return std::make_unique<client::Control>(client::Stream(asio::ip::tcp::socket(context_)), "h",
                                             net::Route{}, std::nullopt);
  }
  std::shared_ptr<Site> site(std::uint32_t connections) {
    download::Options options;
    options.connection_count = connections;
    return Site::make(parse("ftp://h/f"), {}, options.ftp()).value();
  }
  asio::io_context context_;
};

TEST_F(FtpPool, HoldsAtMostTheConnectionCount) {
  struct Case {
    std::uint32_t connections;
    std::size_t held;
  };
  for (const Case c : {Case{200, 128}, Case{0, 1}, Case{3, 3}}) {
    SCOPED_TRACE(c.connections);
    auto pool = site(c.connections);
    for (int i = 0; i < 130; ++i)
      pool->put_back(connection());
    EXPECT_EQ(pool->idle.entries.size(), c.held);
  }
}

TEST_F(FtpPool, GivesTheNewestYoungConnectionAndClosesOldOnes) {
  auto pool = site(8);
  auto old = connection();
  auto young = connection();
  auto newest = connection();
  const auto* newest_seen = newest.get();
  const auto* young_seen = young.get();
  pool->put_back(std::move(old));
  pool->put_back(std::move(young));
  pool->put_back(std::move(newest));
  pool->idle.entries[0].since -= std::chrono::seconds(30);
  EXPECT_EQ(pool->take().get(), newest_seen);
  EXPECT_EQ(pool->idle.entries.size(), 1u);
  EXPECT_EQ(pool->take().get(), young_seen);
  EXPECT_EQ(pool->take(), nullptr);
}

}  // namespace
}  // namespace jvr_engine::ftp
