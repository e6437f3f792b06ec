/*
 * Declares, per service, the records read from the JSON answers of a browser sign-in and the
 * coroutines that fetch them. The first answer is kept in the `inner` variant of signin::Code,
 * because its codes go back to the service when polling. Two of the kept types are named
 * DeviceCode, so only the namespace tells them apart.
 */
#pragma once
// The services' answers of the browser sign-in, and their requests.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_debrid/answer.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"

namespace jvr_debrid::realdebrid {

struct DeviceCode {
  std::string device_code;
  std::string user_code;
  std::uint64_t interval = 0;
  std::uint64_t expires_in = 0;
  std::string verification_url;
  static answer::Read<DeviceCode> read(const answer::Value& v);
};

struct DeviceCredentials {
  std::string client_id;
  std::string client_secret;
  static answer::Read<DeviceCredentials> read(const answer::Value& v);
};

asio::awaitable<std::expected<DeviceCode, Fault>> device_code(const Http& http);
// The id and secret then go with the same device code into token(). The code is passed by value so
// the coroutine owns it while suspended; `http` is a reference and must outlive the await.
asio::awaitable<std::expected<DeviceCredentials, Fault>> device_credentials(
    const Http& http, std::string device_code);

}  // namespace jvr_debrid::realdebrid

namespace jvr_debrid::alldebrid {

struct Pin {
  std::string pin;
  std::string check;
  std::uint64_t expires_in = 0;
  std::string user_url;
  static answer::Read<Pin> read(const answer::Value& v);
};

struct PinCheck {
  bool activated = false;
  // May be absent even when `activated` is true, so test it before use.
  std::optional<std::string> apikey;
  static answer::Read<PinCheck> read(const answer::Value& v);
};

asio::awaitable<std::expected<Pin, Fault>> pin_get(const Http& http);
asio::awaitable<std::expected<PinCheck, Fault>> pin_check(const Http& http, std::string check,
                                                          std::string pin);

}  // namespace jvr_debrid::alldebrid

namespace jvr_debrid::torbox {

struct DeviceCode {
  std::string device_code;
  std::string code;
  std::string verification_url;
  std::uint64_t interval = 0;
  // A date as text, not seconds left as in the other two services; unix_of turns
  // "1970-01-01T00:01:30.9Z" into 90.
  std::optional<std::string> expires_at;
  static answer::Read<DeviceCode> read(const answer::Value& v);
};

struct DeviceToken {
  std::string access_token;
  static answer::Read<DeviceToken> read(const answer::Value& v);
};

asio::awaitable<std::expected<DeviceCode, Fault>> device_start(const Http& http);
// The access token once the user allowed the program; none while not yet.
asio::awaitable<std::expected<std::optional<std::string>, Fault>> device_token(
    const Http& http, std::string device_code);

// An RFC 3339 date and time as whole seconds since 1970, the fraction dropped.
std::optional<std::int64_t> unix_of(std::string_view text);

}  // namespace jvr_debrid::torbox
