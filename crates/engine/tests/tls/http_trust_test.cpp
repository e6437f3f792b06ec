#include "jvr_engine/tls/http_trust.hpp"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "jvr_engine/tls/refusal.hpp"
#include "tls_servers.hpp"

namespace jvr_engine::tls {
namespace {

using testing::Certificates;
using testing::Leaf;
using testing::SServer;
using testing::Store;
using testing::StoreEnv;

struct Outcome {
  CURLcode result = CURLE_OK;
  std::optional<Refusal> refusal;
};

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

// One GET with libcurl set up as the trust says, the way the HTTP client sets its handles up.
Outcome fetch(const HttpTrust& trust, std::uint16_t port, const std::string& host) {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  const std::string url = "https://" + host + ":" + std::to_string(port) + "/";
  curl_slist* resolve =
      curl_slist_append(nullptr, (host + ":" + std::to_string(port) + ":127.0.0.1").c_str());
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy.get(), CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(easy.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT, 10L);
  curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, 20L);
  curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(easy.get(), CURLOPT_CAINFO, trust.ca_file ? trust.ca_file->c_str() : nullptr);
  curl_easy_setopt(easy.get(), CURLOPT_CAPATH, trust.ca_path ? trust.ca_path->c_str() : nullptr);
  if (!trust.extra_pem.empty()) {
    curl_blob blob{const_cast<char*>(trust.extra_pem.data()), trust.extra_pem.size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(easy.get(), CURLOPT_CAINFO_BLOB, &blob);
  }
  Outcome outcome;
  outcome.result = curl_easy_perform(easy.get());
  if (outcome.result != CURLE_OK) {
    long verify = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_SSL_VERIFYRESULT, &verify);
    outcome.refusal = refusal(verify, error, trust.trusts_any);
  }
  curl_slist_free_all(resolve);
  return outcome;
}

class TlsHttpTrustTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certs_ = std::make_unique<Certificates>(); }
  static void TearDownTestSuite() { certs_.reset(); }
  static std::unique_ptr<Certificates> certs_;
};
std::unique_ptr<Certificates> TlsHttpTrustTest::certs_;

TEST_F(TlsHttpTrustTest, LibcurlTrustsWhatTheTlsSettingsTrust) {
  struct Case {
    const char* what;
    Leaf leaf;
    const char* host;
    Store store;
    bool ca_as_extra_root;
    std::optional<CertProblem> problem;  // none: the answer comes
    bool no_roots;
  };
  const std::vector<Case> cases = {
      {"trusted through SSL_CERT_FILE", Leaf::Good, "localhost", Store::CaFile, false, {}, false},
      {"trusted through SSL_CERT_DIR", Leaf::Good, "localhost", Store::CaDir, false, {}, false},
      {"trusted as an extra root", Leaf::Good, "localhost", Store::Empty, true, {}, false},
      {"expired", Leaf::Expired, "localhost", Store::CaFile, false, CertProblem::Expired, false},
      {"for another host", Leaf::Good, "other.example", Store::CaFile, false,
       CertProblem::WrongName, false},
      {"unknown issuer", Leaf::Stranger, "localhost", Store::CaFile, false, CertProblem::Untrusted,
       false},
      {"self-signed", Leaf::SelfSigned, "localhost", Store::CaFile, false, CertProblem::Untrusted,
       false},
      {"no roots at all", Leaf::Good, "localhost", Store::Empty, false, CertProblem::Untrusted,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoreEnv env(*certs_, c.store);
    std::vector<std::vector<std::uint8_t>> extra;
    if (c.ca_as_extra_root) extra.push_back(certs_->ca.cert().der);
    const auto trust = http_trust(extra);
    ASSERT_TRUE(trust.has_value()) << trust.error().text;
    EXPECT_EQ(trust->trusts_any, !c.no_roots);

    SServer server(certs_->leaf(c.leaf));
    const Outcome outcome = fetch(*trust, server.port(), c.host);
    if (!c.problem) {
      EXPECT_EQ(outcome.result, CURLE_OK) << curl_easy_strerror(outcome.result);
      continue;
    }
    EXPECT_EQ(outcome.result, CURLE_PEER_FAILED_VERIFICATION) << curl_easy_strerror(outcome.result);
    ASSERT_TRUE(outcome.refusal);
    EXPECT_EQ(outcome.refusal->problem, *c.problem) << outcome.refusal->text;
    EXPECT_EQ(outcome.refusal->no_roots, c.no_roots);
  }
}

TEST_F(TlsHttpTrustTest, ExtraRootsBecomePem) {
  StoreEnv env(*certs_, Store::CaFile);
  const std::vector<std::vector<std::uint8_t>> two = {certs_->ca.cert().der,
                                                      certs_->stranger.cert().der};
  const auto trust = http_trust(two);
  ASSERT_TRUE(trust.has_value());
  EXPECT_EQ(trust->ca_file, certs_->ca.cert().cert);
  EXPECT_EQ(trust->extra_pem, jvr_test::read_file(certs_->ca.cert().cert) +
                                  jvr_test::read_file(certs_->stranger.cert().cert));

  const std::vector<std::vector<std::uint8_t>> broken = {{0x30, 0x01}};
  EXPECT_FALSE(http_trust(broken).has_value());
}

}  // namespace
}  // namespace jvr_engine::tls
