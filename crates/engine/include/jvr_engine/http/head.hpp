#pragma once

#include <cstdint>
#include <optional>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/net/socket_addr.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::http {

class Response;

// What the first answer of a download said.
struct Head {
  // Known only when the body declares its exact size.
  std::optional<std::uint64_t> len;
  Headers headers;
  // Where the answer came from, after the redirects the client followed.
  url::Url url;
  std::optional<net::SocketAddr> remote;
  std::uint16_t status = 0;

  static Head of(const Response& answer);

  bool operator==(const Head&) const = default;
};

}  // namespace jvr_engine::http
