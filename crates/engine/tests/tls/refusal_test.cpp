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

// The handshake failures that asking again cannot mend, as OpenSSL words them through libcurl,
// beside those a second try may get past.
TEST(TlsRefusal, AProtocolNobodySharesIsToldFromAFailedConnection) {
  struct Case {
    const char* text;
    bool refused;
  };
  const Case cases[] = {
      {"OpenSSL/3.0.19: error:0A00042E:SSL routines::tlsv1 alert protocol version", true},
      {"OpenSSL/3.0.19: error:0A000102:SSL routines::unsupported protocol", true},
      {"OpenSSL/3.0.19: error:0A00014D:SSL routines::legacy sigalg disallowed or unsupported",
       true},
      {"error:0A000410:SSL routines::SSLV3 ALERT HANDSHAKE FAILURE", true},
      {"OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to localhost:443", false},
      {"OpenSSL SSL_connect: Connection reset by peer in connection to localhost:443", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(protocol_refused(c.text), c.refused);
  }
}

}  // namespace
}  // namespace jvr_engine::tls
