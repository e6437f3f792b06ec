#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/tls/cert_problem.hpp"

namespace jvr_engine::tls {

// Why a server's certificate was refused on one connection.
struct Refusal {
  // Nothing at all was trusted to check it with; the problem is then beside the point.
  bool no_roots = false;
  CertProblem problem = CertProblem::Other;
  // The failure in words: kNoRootsText when no_roots; else "invalid peer certificate: " and
  // OpenSSL's reason, or, for a name libcurl refused itself, libcurl's own words.
  std::string text;

  bool operator==(const Refusal&) const = default;
};

// The refusal that a failed check of a server's certificate amounts to, none when the check did
// not fail. `verify_result` is OpenSSL's X509_V_* code, as SSL_get_verify_result or libcurl's
// CURLINFO_SSL_VERIFYRESULT report it; `failure_text` is the failure's own words (libcurl's
// error text), which alone tell of the name check libcurl makes itself (its verify result is then
// X509_V_ERR_UNSPECIFIED); `trusts_any` says whether the connection trusted any root certificate.
std::optional<Refusal> refusal(long verify_result, std::string_view failure_text, bool trusts_any);

// The problem of an OpenSSL verify result; none for X509_V_OK.
std::optional<CertProblem> problem_of(long verify_result);

// Whether a failed handshake's text says that the two sides share no protocol version or cipher
// or signature algorithm (OpenSSL's "unsupported protocol", an alert "protocol version" or
// "handshake failure" from the server, "no protocols available", "no shared cipher", "legacy
// sigalg disallowed").
bool protocol_refused(std::string_view failure_text);

}  // namespace jvr_engine::tls
