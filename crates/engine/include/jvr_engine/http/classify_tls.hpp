#pragma once
// What a client error says of TLS: no trusted roots, or the refused certificate's problem.

#include <optional>
#include <string_view>

#include "jvr_engine/http/client_error.hpp"
#include "jvr_engine/tls/cert_problem.hpp"

namespace jvr_engine::http {

// Whether the failure is the system having no trusted root certificates: the client says so, or
// the text of the error or of one of its causes holds tls::kNoRootsText.
bool is_no_roots(const ClientError& error);
bool is_no_roots(std::string_view failure_text);

// The refused server certificate's problem, when the failure is one: the client's own finding,
// else the first cause, looked at through I/O errors to what they wrap, whose text words a
// certificate refusal.
std::optional<tls::CertProblem> certificate_problem(const ClientError& error);

}  // namespace jvr_engine::http
