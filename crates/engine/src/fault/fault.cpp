/*
 * Sorts a failed HTTP request into one FaultClass. of_http judges the client error as a whole and
 * hands its causes to one(), which looks at a single cause, follows an I/O error inward and falls
 * back on of_io_kind for the bare kind. No state is kept; the result rests on the order of the
 * tests.
 */
#include "jvr_engine/fault/fault.hpp"

#include <string_view>

#include "jvr_engine/tls/cert_problem.hpp"

namespace jvr_engine::fault {

namespace {

FaultClass of_io_kind(http::IoKind kind) {
  switch (kind) {
    case http::IoKind::ConnectionRefused:
      return FaultClass::ConnectionRefused;
    case http::IoKind::ConnectionReset:
    case http::IoKind::ConnectionAborted:
      return FaultClass::Reset;
    case http::IoKind::HostUnreachable:
    case http::IoKind::NetworkUnreachable:
    case http::IoKind::AddrNotAvailable:
    case http::IoKind::NetworkDown:
      return FaultClass::Unreachable;
    case http::IoKind::TimedOut:
      return FaultClass::Timeout;
    case http::IoKind::UnexpectedEof:
      return FaultClass::CutShort;
    case http::IoKind::OutOfFiles:
    case http::IoKind::Other:
      break;
  }
  return FaultClass::Other;
}

}  // namespace

FaultClass one(const http::Cause& cause) {
  if (cause.get_if<http::Cause::Tls>()) return FaultClass::Tls;
  const std::string text = cause.text();
  // Missing roots can surface in a cause that is not typed as Tls, so the wording is searched
  // before the DNS and I/O tests can claim it.
  if (text.find(tls::kNoRootsText) != std::string::npos) return FaultClass::Tls;
  if (const auto* dns = cause.get_if<http::Cause::Dns>()) {
    return dns->error.get_if<dns::DnsError::Adapter>() ? FaultClass::Unreachable : FaultClass::Dns;
  }
  if (const auto* io = cause.get_if<http::Cause::Io>()) {
    if (io->inner) {
      const FaultClass inner = one(*io->inner);
      // A definite inner cause wins over its wrapper; otherwise the wrapper's kind decides, so
      // TimedOut around an unclassified cause gives Timeout.
      if (inner != FaultClass::Other) return inner;
    }
    return of_io_kind(io->kind);
  }
  return std::string_view(text).starts_with("dns error") ? FaultClass::Dns : FaultClass::Other;
}

std::pair<FaultClass, std::optional<std::uint16_t>> of_http(const http::ClientError& error) {
  if (error.kind == http::ErrorKind::Status) return {FaultClass::HttpStatus, error.status};
  // The client error itself is the outermost link: its own certificate findings make it TLS.
  if (error.no_roots || error.certificate) return {FaultClass::Tls, std::nullopt};
  // The first definite finding is held, not returned, because a later TLS cause outranks it: Reset
  // then Tls gives Tls, while Reset then Timeout gives Reset.
  std::optional<FaultClass> first;
  for (const auto& cause : error.causes) {
    const FaultClass found = one(cause);
    if (found == FaultClass::Tls) return {FaultClass::Tls, std::nullopt};
    if (found != FaultClass::Other && !first) first = found;
  }
  if (first) return {*first, std::nullopt};
  // The error's own flags count just when no cause gave a definite class.
  if (error.timeout) return {FaultClass::Timeout, std::nullopt};
  if (error.kind == http::ErrorKind::Body || error.kind == http::ErrorKind::Decode) {
    return {FaultClass::CutShort, std::nullopt};
  }
  if (error.connect) return {FaultClass::Unreachable, std::nullopt};
  return {FaultClass::Other, std::nullopt};
}

}  // namespace jvr_engine::fault
