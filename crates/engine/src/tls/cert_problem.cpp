/*
 * Words each kind of certificate refusal as a sentence for the user.
 */
#include "jvr_engine/tls/cert_problem.hpp"

namespace jvr_engine::tls {

std::string_view text(CertProblem problem) {
  switch (problem) {
    case CertProblem::Expired:
      return "the server's certificate has expired";
    case CertProblem::NotYetValid:
      return "the server's certificate is not valid yet";
    case CertProblem::Untrusted:
      return "the server's certificate is not trusted (self-signed or from an unknown issuer)";
    case CertProblem::WrongName:
      return "the server's certificate is for another name";
    case CertProblem::Revoked:
      return "the server's certificate was revoked";
    case CertProblem::NotForWebsites:
      return "the server's certificate isn't made for websites";
    // Other leaves the switch for the general sentence, which also serves a value outside the
    // enum. Without a default label, compilers can warn when a new kind has no wording.
    case CertProblem::Other:
      break;
  }
  return "the server's certificate was refused";
}

}  // namespace jvr_engine::tls
