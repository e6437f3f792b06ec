#include "jvr_engine/tls/client_config.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "jvr_engine/ftp/client_config.hpp"
#include "jvr_engine/http/classify_tls.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "tls_servers.hpp"

namespace jvr_engine::tls {
namespace {

using http::certificate_problem;
using http::is_no_roots;

using testing::Certificates;
using testing::Leaf;
using testing::SServer;
using testing::Store;
using testing::StoreEnv;

struct HandshakeResult {
  bool connected = false;
  std::optional<Refusal> refusal;
};

// A plain blocking handshake with the config, as FTPS and DNS over TLS make one.
HandshakeResult handshake(const ClientConfig& config, std::uint16_t port, std::string_view name) {
  jvr_platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const timeval limit{10, 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    ADD_FAILURE() << "cannot connect to port " << port;
    return {};
  }
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(config.native()), SSL_free);
  EXPECT_TRUE(expect_server(ssl.get(), name).has_value());
  SSL_set_fd(ssl.get(), fd.get());
  HandshakeResult outcome;
  outcome.connected = SSL_connect(ssl.get()) == 1;
  if (outcome.connected) {
    SSL_shutdown(ssl.get());
  } else {
    outcome.refusal = config.refusal(ssl.get());
  }
  ERR_clear_error();
  return outcome;
}

class TlsClientConfigTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = std::make_unique<Certificates>(); }
  static void TearDownTestSuite() { certs_.reset(); }
  static std::unique_ptr<Certificates> certs_;
};
std::unique_ptr<Certificates> TlsClientConfigTest::certs_;

TEST_F(TlsClientConfigTest, TellsEachRefusalApart) {
  struct Case {
    const char* what;
    Leaf leaf;
    const char* name;
    Store store;
    bool ca_as_extra_root;
    std::optional<CertProblem> problem;  // none: the handshake succeeds
    bool no_roots;
  };
  const std::vector<Case> cases = {
      {"trusted through SSL_CERT_FILE", Leaf::Good, "localhost", Store::CaFile, false, {}, false},
      {"trusted through SSL_CERT_DIR", Leaf::Good, "localhost", Store::CaDir, false, {}, false},
      {"trusted as an extra root", Leaf::Good, "localhost", Store::Empty, true, {}, false},
      {"checked by IP address", Leaf::Good, "127.0.0.1", Store::CaFile, false, {}, false},
      {"expired", Leaf::Expired, "localhost", Store::CaFile, false, CertProblem::Expired, false},
      {"not yet valid", Leaf::NotYetValid, "localhost", Store::CaFile, false,
       CertProblem::NotYetValid, false},
      {"for another host", Leaf::Good, "other.example", Store::CaFile, false,
       CertProblem::WrongName, false},
      {"for another address", Leaf::Good, "127.0.0.2", Store::CaFile, false, CertProblem::WrongName,
       false},
      {"unknown issuer", Leaf::Stranger, "localhost", Store::CaFile, false, CertProblem::Untrusted,
       false},
      {"self-signed", Leaf::SelfSigned, "localhost", Store::CaFile, false, CertProblem::Untrusted,
       false},
      {"made for clients", Leaf::ClientOnly, "localhost", Store::CaFile, false,
       CertProblem::NotForWebsites, false},
      {"no roots at all", Leaf::Good, "localhost", Store::Empty, false, CertProblem::Untrusted,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreEnv env(*certs_, c.store);
    std::vector<std::vector<std::uint8_t>> extra;
    if (c.ca_as_extra_root) extra.push_back(certs_->ca.cert().der);
    const auto config = ftp::client_config(extra);
    ASSERT_TRUE(config.has_value()) << config.error().text;
    EXPECT_EQ(config->trusts_any(), !c.no_roots);

    SServer server(certs_->leaf(c.leaf));
    const HandshakeResult outcome = handshake(*config, server.port(), c.name);
    EXPECT_EQ(outcome.connected, !c.problem);
    if (!c.problem) {
      EXPECT_FALSE(outcome.refusal);
      continue;
    }
    ASSERT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.refusal->problem, *c.problem);
    EXPECT_EQ(outcome.refusal->no_roots, c.no_roots);

    // The refusal's words still tell what it was when they reach the download error as the
    // innermost cause of a connect failure.
    http::ClientError error{.kind = http::ErrorKind::Request, .connect = true};
    error.causes.push_back(http::Cause::Io{
        http::IoKind::Other, "connect failed",
        std::make_shared<const http::Cause>(http::Cause::Tls{outcome.refusal->text})});
    EXPECT_EQ(is_no_roots(error), c.no_roots);
    if (c.no_roots) {
      EXPECT_EQ(outcome.refusal->text, kNoRootsText);
    } else {
      EXPECT_EQ(certificate_problem(error), c.problem) << outcome.refusal->text;
    }
  }
}

TEST_F(TlsClientConfigTest, ExtraRootThatCannotBeReadFailsTheSettings) {
  StoreEnv env(*certs_, Store::CaFile);
  std::vector<std::uint8_t> trailing = certs_->ca.cert().der;
  trailing.push_back(0);
  const std::vector<std::vector<std::uint8_t>> cases[] = {
      {{0x30, 0x03, 0x01, 0x02}},
      {{}},
      {certs_->ca.cert().der, trailing},
  };
  for (const auto& extra : cases) {
    const auto config = client_config(extra);
    ASSERT_FALSE(config.has_value());
    EXPECT_FALSE(config.error().text.empty());
  }
}

TEST_F(TlsClientConfigTest, OneConfigServesConnectionsToDifferentNames) {
  StoreEnv env(*certs_, Store::CaFile);
  const auto config = client_config({});
  ASSERT_TRUE(config.has_value());
  SServer server(certs_->leaf(Leaf::Good));
  EXPECT_TRUE(handshake(*config, server.port(), "localhost").connected);
  const HandshakeResult other = handshake(*config, server.port(), "elsewhere.example");
  ASSERT_TRUE(other.refusal);
  EXPECT_EQ(other.refusal->problem, CertProblem::WrongName);
  EXPECT_TRUE(handshake(*config, server.port(), "127.0.0.1").connected);
}

TEST(TlsExpectServer, RefusesAnEmptyName) {
  const auto config = client_config({});
  ASSERT_TRUE(config.has_value());
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(config->native()), SSL_free);
  EXPECT_FALSE(expect_server(ssl.get(), "").has_value());
}

}  // namespace
}  // namespace jvr_engine::tls
