#include "jvr_engine/http/classify_tls.hpp"

#include <openssl/x509_vfy.h>

#include "jvr_engine/tls/refusal.hpp"

namespace jvr_engine::http {
namespace {

bool says_no_roots(const Cause& cause) {
  if (is_no_roots(cause.text())) return true;
  const auto* io = cause.get_if<Cause::Io>();
  return io && io->inner && says_no_roots(*io->inner);
}

std::optional<tls::CertProblem> problem_of_cause(const Cause& cause) {
  if (const auto* io = cause.get_if<Cause::Io>()) {
    return io->inner ? problem_of_cause(*io->inner) : std::nullopt;
  }
  if (const auto* secure = cause.get_if<Cause::Tls>()) {
    if (const auto found = tls::refusal(X509_V_OK, secure->text, true)) return found->problem;
  }
  return std::nullopt;
}

}  // namespace

bool is_no_roots(std::string_view failure_text) {
  return failure_text.find(tls::kNoRootsText) != std::string_view::npos;
}

bool is_no_roots(const ClientError& error) {
  if (error.no_roots) return true;
  for (const auto& cause : error.causes) {
    if (says_no_roots(cause)) return true;
  }
  return false;
}

std::optional<tls::CertProblem> certificate_problem(const ClientError& error) {
  if (error.certificate) return error.certificate;
  for (const auto& cause : error.causes) {
    if (const auto problem = problem_of_cause(cause)) return problem;
  }
  return std::nullopt;
}

}  // namespace jvr_engine::http
