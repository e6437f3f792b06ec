#include <gtest/gtest.h>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "servers.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using testing::Pyftpdlib;

constexpr std::size_t kFileSize = 200'000;

class FtpPyftpdlib : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Pyftpdlib::installed()) GTEST_SKIP() << "pyftpdlib is not installed";
    jvr_test::write_file(root_.path() / "file.bin", testing::pattern(kFileSize));
    server_ = std::make_unique<Pyftpdlib>(root_.path());
    ASSERT_TRUE(server_->ready());
  }

  std::shared_ptr<Site> site(std::string login, bool passive = true, http::Headers headers = {}) {
    download::Options options;
    options.read_timeout = std::chrono::seconds(10);
    options.connect_timeout = std::chrono::seconds(10);
    options.ftp_passive = passive;
    auto address = url::Url::parse("ftp://" + login +
                                   "127.0.0.1:" + std::to_string(server_->port()) + "/file.bin");
    return Site::make(*address, headers, options.ftp()).value();
  }

  rt::Runtime runtime_{2};
  jvr_test::TempDir root_;
  std::unique_ptr<Pyftpdlib> server_;
};

TEST_F(FtpPyftpdlib, LogsInAndLearnsExtendedPassiveMode) {
  struct Case {
    const char* login;
    bool passive;
    http::Headers headers;
    bool epsv;
  };
  // "user:pass" in Base64.
  const Case cases[] = {
      {"user:pass@", true, {}, true},
      {"user:pa%73s@", false, {}, false},
      {"", true, {{"Authorization", "Basic dXNlcjpwYXNz"}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.login) + (c.passive ? " passive" : " active"));
    auto ftp = site(c.login, c.passive, c.headers);
    auto got = runtime_.block_on(testing::fetch_whole(ftp));
    ASSERT_TRUE(got.has_value()) << got.error().text();
    EXPECT_EQ(got->facts.size, kFileSize);
    EXPECT_TRUE(got->bytes == testing::pattern(kFileSize));
    EXPECT_EQ(ftp->epsv.load(), c.epsv);
    // A later connection opens in the mode the first one learned.
    auto piece = runtime_.block_on(testing::fetch_at(ftp, 4096));
    ASSERT_TRUE(piece.has_value()) << piece.error().text();
    EXPECT_TRUE(*piece == testing::pattern(kFileSize).substr(4096));
  }
}

TEST_F(FtpPyftpdlib, AWrongPasswordIsFinal) {
  auto ftp = site("user:wrong@");
  auto checked = runtime_.block_on(ftp->check());
  ASSERT_FALSE(checked.has_value());
  const auto* refused = checked.error().get_if<Error::FtpReply>();
  ASSERT_NE(refused, nullptr) << checked.error().text();
  EXPECT_EQ(refused->code, 530u);
  EXPECT_FALSE(checked.error().transient());
  EXPECT_EQ(testing::pooled(*ftp), 0u);
}

}  // namespace
}  // namespace jvr_engine::ftp
