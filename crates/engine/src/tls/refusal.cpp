#include "jvr_engine/tls/refusal.hpp"
#include "kiln_text/ascii.hpp"

#include <openssl/x509_vfy.h>

#include <array>

namespace jvr_engine::tls {
namespace {

constexpr std::string_view kOwnPrefix = "invalid peer certificate: ";
// How libcurl words a failed check of OpenSSL's.
constexpr std::string_view kCurlPrefix = "SSL certificate problem: ";
// libcurl checks the server's name itself, after OpenSSL accepted the chain.
constexpr std::array<std::string_view, 3> kCurlNameRefusals = {
    "does not match target host name",
    "no alternative certificate subject name matches target host name",
    "unable to obtain common name from peer certificate",
};
// Past the codes OpenSSL 3 knows.
constexpr long kLastCode = 127;

// The verify result whose reason a text quotes after one of the known openings.
std::optional<long> quoted_code(std::string_view text) {
  for (const auto prefix : {kOwnPrefix, kCurlPrefix}) {
    const auto at = text.find(prefix);
    if (at == std::string_view::npos) continue;
    const auto reason = kiln_text::trim_ascii(text.substr(at + prefix.size()));
    for (long code = 1; code <= kLastCode; ++code) {
      if (reason == X509_verify_cert_error_string(code)) return code;
    }
  }
  return std::nullopt;
}

std::optional<CertProblem> problem_in(std::string_view text) {
  if (const auto code = quoted_code(text)) return problem_of(*code);
  for (const auto words : kCurlNameRefusals) {
    if (text.find(words) != std::string_view::npos) return CertProblem::WrongName;
  }
  return std::nullopt;
}

}  // namespace

std::optional<CertProblem> problem_of(long verify_result) {
  switch (verify_result) {
    case X509_V_OK:
      return std::nullopt;
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return CertProblem::Expired;
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return CertProblem::NotYetValid;
    case X509_V_ERR_CERT_REVOKED:
      return CertProblem::Revoked;
    // No way from the server's certificate to a trusted root.
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return CertProblem::Untrusted;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
    case X509_V_ERR_EMAIL_MISMATCH:
      return CertProblem::WrongName;
    case X509_V_ERR_INVALID_PURPOSE:
      return CertProblem::NotForWebsites;
    default:
      // Bad encoding or signature, unknown critical extensions, revocation data missing or
      // stale, the application's own refusal and the like.
      return CertProblem::Other;
  }
}

std::optional<Refusal> refusal(long verify_result, std::string_view failure_text, bool trusts_any) {
  // libcurl reports a name it refused itself as an unspecified verify error; its words tell more.
  std::optional<CertProblem> problem;
  if (verify_result == X509_V_OK || verify_result == X509_V_ERR_UNSPECIFIED) {
    problem = problem_in(failure_text);
  }
  std::string text(failure_text);
  if (!problem) {
    problem = problem_of(verify_result);
    if (!problem) return std::nullopt;
    text = std::string(kOwnPrefix) + X509_verify_cert_error_string(verify_result);
  }
  // With nothing trusted every certificate fails; the useful answer is why nothing is trusted.
  if (!trusts_any) return Refusal{true, *problem, std::string(kNoRootsText)};
  return Refusal{false, *problem, std::move(text)};
}

bool protocol_refused(std::string_view failure_text) {
  static constexpr std::string_view kReasons[] = {
      "unsupported protocol",
      "alert protocol version",
      "no protocols available",
      "version too low",
      "no shared cipher",
      "no ciphers available",
      "sslv3 alert handshake failure",
      "legacy sigalg disallowed",
      "no suitable signature algorithm",
  };
  const std::string lower = kiln_text::ascii_lower(failure_text);
  for (const std::string_view reason : kReasons) {
    if (lower.find(reason) != std::string::npos) return true;
  }
  return false;
}

}  // namespace jvr_engine::tls
