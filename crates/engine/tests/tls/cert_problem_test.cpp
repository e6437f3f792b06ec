#include "jvr_engine/tls/cert_problem.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace jvr_engine::tls {
namespace {

TEST(CertProblem, EachProblemRendersItsSentence) {
  struct Case {
    CertProblem problem;
    std::string_view sentence;
  };
  const std::vector<Case> cases = {
      {CertProblem::Expired, "the server's certificate has expired"},
      {CertProblem::NotYetValid, "the server's certificate is not valid yet"},
      {CertProblem::Untrusted,
       "the server's certificate is not trusted (self-signed or from an unknown issuer)"},
      {CertProblem::WrongName, "the server's certificate is for another name"},
      {CertProblem::Revoked, "the server's certificate was revoked"},
      {CertProblem::NotForWebsites, "the server's certificate isn't made for websites"},
      {CertProblem::Other, "the server's certificate was refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(text(c.problem), c.sentence);
  }
}

}  // namespace
}  // namespace jvr_engine::tls
