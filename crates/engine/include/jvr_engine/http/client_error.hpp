#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/dns/dns_error.hpp"
#include "jvr_engine/tls/cert_problem.hpp"

namespace jvr_engine::http {

// The kinds of socket failure that the fault classes tell apart.
enum class IoKind : std::uint8_t {
  ConnectionRefused,
  ConnectionReset,
  ConnectionAborted,
  HostUnreachable,
  NetworkUnreachable,
  AddrNotAvailable,
  NetworkDown,
  TimedOut,
  UnexpectedEof,
  // No descriptor was left for the socket (EMFILE, ENFILE).
  OutOfFiles,
  Other,
};

// One link of the chain of causes under a client error.
class Cause {
 public:
  // A failure of the TLS library.
  struct Tls {
    std::string text;
    bool operator==(const Tls&) const = default;
  };
  // The name resolver's own failure.
  struct Dns {
    dns::DnsError error;
    bool operator==(const Dns&) const = default;
  };
  // An operating-system I/O failure, possibly wrapping the error that caused it.
  struct Io {
    IoKind kind = IoKind::Other;
    std::string text;
    std::shared_ptr<const Cause> inner;
    bool operator==(const Io& other) const;
  };
  struct Other {
    std::string text;
    bool operator==(const Other&) const = default;
  };
  using Variant = std::variant<Tls, Dns, Io, Other>;

  template <class V>
  requires std::is_constructible_v<Variant, V&&> Cause(V&& value)
      : value_(std::forward<V>(value)) {}

  const Variant& value() const { return value_; }
  template <class V>
  const V* get_if() const {
    return std::get_if<V>(&value_);
  }

  std::string text() const;

  bool operator==(const Cause&) const = default;

 private:
  Variant value_;
};

enum class ErrorKind : std::uint8_t {
  Builder,   // the client or the request could not be made
  Request,   // sending the request failed
  Redirect,  // the redirect limit, or a redirect the policy stopped
  Status,    // the answer's status is an error
  Body,      // reading the answer's body failed
  Decode,    // the body could not be decoded
  Other,
};

// A failure of the HTTP client, as the client reports it.
struct ClientError {
  ErrorKind kind = ErrorKind::Other;
  bool timeout = false;
  bool connect = false;                 // connecting to the server (or proxy) failed
  std::optional<std::uint16_t> status;  // for ErrorKind::Status
  std::vector<Cause> causes;            // outermost first
  // The system has no trusted root certificates to check the server with.
  bool no_roots = false;
  // The server's certificate was refused.
  std::optional<tls::CertProblem> certificate;
  // The answer's headers were more than the client takes.
  bool headers_too_large = false;
  // The server and the client share no TLS version or cipher: asking again cannot change that.
  bool tls_refused = false;

  bool operator==(const ClientError&) const = default;
};

}  // namespace jvr_engine::http
