/*
 * Finds in a failed request why TLS refused it. Both questions look first at the field set on the
 * error itself, then walk its causes in order, following nested I/O errors inwards until one
 * answers.
 */
#include "jvr_engine/tls/classify.hpp"

#include <openssl/x509_vfy.h>

#include "jvr_engine/tls/refusal.hpp"

namespace jvr_engine::tls {
namespace {

bool says_no_roots(const http::Cause& cause) {
  if (is_no_roots(cause.text())) return true;
  const auto* io = cause.get_if<http::Cause::Io>();
  return io && io->inner && says_no_roots(*io->inner);
}

std::optional<CertProblem> problem_of_cause(const http::Cause& cause) {
  if (const auto* io = cause.get_if<http::Cause::Io>()) {
    // An I/O cause has no wording of its own that is read here; only the error inside it counts.
    return io->inner ? problem_of_cause(*io->inner) : std::nullopt;
  }
  if (const auto* tls = cause.get_if<http::Cause::Tls>()) {
    // X509_V_OK leaves the decision to the text alone, and `true` keeps the no-roots answer out.
    if (const auto found = refusal(X509_V_OK, tls->text, true)) return found->problem;
  }
  return std::nullopt;
}

}  // namespace

bool is_no_roots(std::string_view failure_text) {
  return failure_text.find(kNoRootsText) != std::string_view::npos;
}

bool is_no_roots(const http::ClientError& error) {
  if (error.no_roots) return true;
  for (const auto& cause : error.causes) {
    if (says_no_roots(cause)) return true;
  }
  return false;
}

std::optional<CertProblem> certificate_problem(const http::ClientError& error) {
  if (error.certificate) return error.certificate;
  for (const auto& cause : error.causes) {
    if (const auto problem = problem_of_cause(cause)) return problem;
  }
  return std::nullopt;
}

}  // namespace jvr_engine::tls
