#pragma once

#include <optional>
#include <string>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::ftp {

// Scheme "ftp", "ftps" or "ftpes".
bool is_ftp(const url::Url& address);

// The address without its password; the user name stays. Write this wherever an address is kept
// or shown.
url::Url without_password(const url::Url& address);

struct Login {
  std::string user;
  std::string password;
  bool operator==(const Login&) const = default;
};

// The user name and password of a Basic Authorization header.
std::optional<Login> header_login(const http::Headers& headers);

}  // namespace jvr_engine::ftp
