#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "jvr_engine/http/client_error.hpp"

namespace jvr_engine::fault {

// A small code for what went wrong in an HTTP client failure.
enum class FaultClass : std::uint16_t {
  Dns = 0,  // the host name could not be resolved
  ConnectionRefused = 1,
  Reset = 2,        // the connection was reset or aborted
  Unreachable = 3,  // host or network unreachable; also a failed connect or adapter binding
  Timeout = 4,
  Tls = 5,         // certificates, no trusted roots, TLS errors
  HttpStatus = 6,  // the server answered with an error status
  CutShort = 7,    // the body ended early or could not be decoded
  Other = 8,
};

// The class of a client error, with the status code for HttpStatus.
std::pair<FaultClass, std::optional<std::uint16_t>> of_http(const http::ClientError& error);

// The class of one link of a chain of causes.
FaultClass one(const http::Cause& cause);

}  // namespace jvr_engine::fault
