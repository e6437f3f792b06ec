#pragma once

#include <cstdint>
#include <string_view>

namespace jvr_engine::tls {

// Why a server certificate was refused.
enum class CertProblem : std::uint8_t {
  Expired,
  NotYetValid,
  Untrusted,
  WrongName,
  Revoked,
  NotForWebsites,
  Other,
};

std::string_view text(CertProblem problem);

// What a failure says when the system has no trusted root certificates at all; it is also how
// such a failure is recognised in a chain of causes.
inline constexpr std::string_view kNoRootsText =
    "this system has no trusted certificates to check the server with (install the "
    "ca-certificates package)";

}  // namespace jvr_engine::tls
