#pragma once
// Real-Debrid: no envelope (a successful answer is the data itself), an error body with a
// code, and the OAuth token exchange.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::realdebrid {

// The device grant that the token exchange names.
inline constexpr std::string_view kDeviceGrant = "http://oauth.net/grant_type/device/1.0";

struct ErrorBody {
  std::string error;
  std::optional<std::int64_t> error_code;
  static answer::Read<ErrorBody> read(const answer::Value& v);
};

// The fault of an answer outside 200-299.
Fault fault(std::uint16_t status, std::string_view body, std::optional<std::uint64_t> retry_after);

struct Token {
  std::string access_token;
  std::string refresh_token;
  std::uint64_t expires_in = 0;  // seconds
  static answer::Read<Token> read(const answer::Value& v);
};

// Exchanges `code` (a refresh token, or the device code at the end of a sign-in) for an
// access token.
asio::awaitable<std::expected<Token, Fault>> token(const Http& http, std::string client_id,
                                                   std::string client_secret, std::string code);

// The answer of "unrestrict/link".
struct Unrestricted {
  std::optional<std::string> download;
  std::optional<std::string> filename;
  std::int64_t filesize = 0;
  std::int64_t chunks = 0;
  static answer::Read<Unrestricted> read(const answer::Value& v);
};

asio::awaitable<std::expected<Unrestricted, Fault>> unrestrict(std::shared_ptr<Http> http,
                                                               std::string token,
                                                               jvr_engine::url::Url address);

}  // namespace jvr_debrid::realdebrid
