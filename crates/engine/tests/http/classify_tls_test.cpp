/*
 * Checks that a failed request is recognised as lacking root certificates or as refused over a
 * particular certificate problem. The answer may come from a finding set on the error itself or
 * from the text of a cause, however it is nested or placed in the list.
 */
#include "jvr_engine/http/classify_tls.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace jvr_engine::tls {
namespace {

using http::certificate_problem;
using http::is_no_roots;

// Puts a cause inside an I/O error, so the search has to follow the inner pointer to find it.
http::Cause wrapped(http::Cause inner) {
  return http::Cause::Io{http::IoKind::Other, "connect failed",
                         std::make_shared<const http::Cause>(std::move(inner))};
}

TEST(TlsClassify, FindsTheRefusalAnywhereInTheChain) {
  struct Case {
    const char* what;
    http::ClientError error;
    bool no_roots;
    std::optional<CertProblem> problem;
  };
  // Sets only the causes and neither finding, so the classification has to come from their texts.
  const auto with = [](std::vector<http::Cause> causes) {
    http::ClientError e{.kind = http::ErrorKind::Request, .connect = true};
    e.causes = std::move(causes);
    return e;
  };
  const std::vector<Case> cases = {
      {"the client's finding", http::ClientError{.certificate = CertProblem::Revoked}, false,
       CertProblem::Revoked},
      {"the client's no-roots finding", http::ClientError{.no_roots = true}, true, std::nullopt},
      {"no roots, said inside an I/O error",
       with({wrapped(http::Cause::Tls{"tls: " + std::string(kNoRootsText)})}), true, std::nullopt},
      {"a refusal inside an I/O error",
       with({wrapped(http::Cause::Tls{"SSL certificate problem: certificate has expired"})}), false,
       CertProblem::Expired},
      {"a refusal behind another cause",
       with({http::Cause::Other{"request failed"},
             http::Cause::Tls{"SSL: certificate subject name 'a' does not match target host "
                              "name 'b'"}}),
       false, CertProblem::WrongName},
      {"no certificate error",
       with({wrapped(
                 http::Cause::Io{http::IoKind::ConnectionRefused, "Connection refused", nullptr}),
             http::Cause::Tls{"OpenSSL SSL_connect: SSL_ERROR_SYSCALL"}}),
       false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both questions are asked of each error, because missing roots must not be reported as a
    // certificate problem or the other way round.
    EXPECT_EQ(is_no_roots(c.error), c.no_roots);
    EXPECT_EQ(certificate_problem(c.error), c.problem);
  }
  // The overload for plain text finds the phrase inside a longer message.
  EXPECT_TRUE(is_no_roots("the secure connection failed (" + std::string(kNoRootsText) + ")"));
  EXPECT_FALSE(is_no_roots("the secure connection failed"));
}

}  // namespace
}  // namespace jvr_engine::tls
