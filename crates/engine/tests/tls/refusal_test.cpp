#include "jvr_engine/tls/refusal.hpp"

#include <openssl/x509_vfy.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace jvr_engine::tls {
namespace {

TEST(TlsRefusal, ComesFromTheVerifyResultOrLibcurlsWords) {
  struct Case {
    const char* what;
    long result;
    std::string_view text;
    bool trusts_any;
    std::optional<Refusal> expected;
  };
  const std::string curl_name =
      "SSL: no alternative certificate subject name matches target host name 'a.example'";
  const std::string curl_early = "SSL certificate problem: certificate is not yet valid";
  const std::vector<Case> cases = {
      {"expired", X509_V_ERR_CERT_HAS_EXPIRED, "", true,
       Refusal{false, CertProblem::Expired, "invalid peer certificate: certificate has expired"}},
      {"revoked", X509_V_ERR_CERT_REVOKED, "", true,
       Refusal{false, CertProblem::Revoked, "invalid peer certificate: certificate revoked"}},
      {"a bad signature", X509_V_ERR_CERT_SIGNATURE_FAILURE, "", true,
       Refusal{false, CertProblem::Other,
               "invalid peer certificate: certificate signature failure"}},
      {"stale revocation data", X509_V_ERR_CRL_HAS_EXPIRED, "", true,
       Refusal{false, CertProblem::Other, "invalid peer certificate: CRL has expired"}},
      {"nothing trusted", X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, "", false,
       Refusal{true, CertProblem::Untrusted, std::string(kNoRootsText)}},
      {"libcurl's own name check", X509_V_ERR_UNSPECIFIED, curl_name, true,
       Refusal{false, CertProblem::WrongName, curl_name}},
      {"an unspecified refusal", X509_V_ERR_UNSPECIFIED, "SSL: something else", true,
       Refusal{false, CertProblem::Other,
               "invalid peer certificate: unspecified certificate verification error"}},
      {"libcurl quoting OpenSSL", X509_V_OK, curl_early, true,
       Refusal{false, CertProblem::NotYetValid, curl_early}},
      {"a check that did not fail", X509_V_OK, "", true, std::nullopt},
      {"another TLS failure", X509_V_OK,
       "OpenSSL SSL_connect: Connection reset by peer in connection to a.example:443", true,
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(refusal(c.result, c.text, c.trusts_any), c.expected);
  }
}

}  // namespace
}  // namespace jvr_engine::tls
