/*
 * Turns Real-Debrid error answers into faults and trades a code for tokens. The fault function has
 * the shape of a FaultMapper, so it is passed to Http::json along with each request. It trusts the
 * error code in the body first, then the HTTP status, then the error text.
 */
#include "jvr_debrid/realdebrid.hpp"

#include <array>
#include <utility>

namespace jvr_debrid::realdebrid {
namespace {

using F = ServiceFault;

// What each error code means; codes not listed fall back to the text.
std::optional<Fault> coded(std::int64_t code, std::optional<std::uint64_t> retry_after) {
  switch (code) {
    case -1:
    case 25:
      return Fault(F::ServiceDown{});
    case 5:
    case 34:
      // These two codes are where the Retry-After value is used; it travels in the fault and sets
      // the length of the pause.
      return Fault(too_many(retry_after));
    case 8:
      return Fault(F::SignIn{});
    case 9:
    case 14:
    case 15:
      return Fault(F::AccountBlocked{});
    case 16:
      return Fault(Fault::Unsupported{});
    case 17:
    case 19:
      return Fault(F::HostDown{});
    case 18:
    case 23:
    case 36:
      return Fault(F::LimitReached{});
    case 20:
      return Fault(F::NotPremium{});
    case 21:
      return Fault(F::TooManyActive{});
    case 22:
      return Fault(F::IpRefused{});
    case 24:
      return Fault(F::FileUnavailable{});
    case 28:
    case 35:
      return Fault(F::FileRefused{});
    default:
      // Tells the caller to fall back to the error text.
      return std::nullopt;
  }
}

}  // namespace

answer::Read<ErrorBody> ErrorBody::read(const answer::Value& v) {
  return answer::record<ErrorBody>(v, answer::may("error", &ErrorBody::error),
                                   answer::may("error_code", &ErrorBody::error_code));
}

// The body's code outranks the status: a 503 with code 25 is ServiceDown, while a 503 with no code
// is FileUnavailable.
Fault fault(std::uint16_t status, std::string_view body, std::optional<std::uint64_t> retry_after) {
  // A body that does not read as ErrorBody, such as an HTML page, counts as an empty one, so the
  // status still decides.
  ErrorBody error = answer::read_body<ErrorBody>(body).value_or(ErrorBody{});
  // The status tests hang on there being no code at all. A 401 with an unlisted code 99 therefore
  // skips them and ends as Other with the error text.
  if (error.error_code) {
    if (auto f = coded(*error.error_code, retry_after)) return *f;
  } else if (status == 401) {
    return F::SignIn{};
  } else if (status == 403) {
    return F::AccountBlocked{};
  } else if (status == 429) {
    return too_many(retry_after);
  } else if (status == 503) {
    return F::FileUnavailable{};
  } else if (status >= 500) {
    return F::ServiceDown{};
  }
  // Without error text the fault names the status, as in "HTTP 404".
  if (!error.error.empty()) return F::Other{std::move(error.error)};
  return F::Other{"HTTP " + std::to_string(status)};
}

answer::Read<Token> Token::read(const answer::Value& v) {
  return answer::record<Token>(v, answer::must("access_token", &Token::access_token),
                               answer::must("refresh_token", &Token::refresh_token),
                               answer::must("expires_in", &Token::expires_in));
}

// The code argument is the device code at sign-in and the stored refresh token at renewal; both go
// out under the same grant type.
asio::awaitable<std::expected<Token, Fault>> token(const Http& http, std::string client_id,
                                                   std::string client_secret, std::string code) {
  const auto url = http.services().real_debrid_oauth.join("token");
  if (!url) co_return std::unexpected(unreadable());
  Request request = http.post_form(*url, {{"client_id", std::move(client_id)},
                                          {"client_secret", std::move(client_secret)},
                                          {"code", std::move(code)},
                                          {"grant_type", std::string(kDeviceGrant)}});
  co_return co_await http.json<Token>(std::move(request), &fault);
}

}  // namespace jvr_debrid::realdebrid
