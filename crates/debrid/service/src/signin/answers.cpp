/*
 * Makes the sign-in calls of Real-Debrid, AllDebrid and TorBox and reads their answers. Each
 * service has a call that starts a sign-in and one that asks whether the user has finished it.
 * Real-Debrid goes through Http::json with its fault mapper, while the other two read the answer
 * with their own read and pass the result to heed. TorBox also needs a date parser, as it gives
 * the end of a code as a timestamp.
 */
#include <date/date.h>

#include <chrono>
#include <sstream>

#include "heed.hpp"
#include "jvr_debrid/alldebrid.hpp"
#include "jvr_debrid/realdebrid.hpp"
#include "jvr_debrid/signin.hpp"
#include "jvr_debrid/torbox.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_debrid {

namespace realdebrid {

answer::Read<DeviceCode> DeviceCode::read(const answer::Value& v) {
  return answer::record<DeviceCode>(
      v, answer::must("device_code", &DeviceCode::device_code),
      answer::must("user_code", &DeviceCode::user_code),
      answer::must("interval", &DeviceCode::interval),
      answer::must("expires_in", &DeviceCode::expires_in),
      answer::must("verification_url", &DeviceCode::verification_url));
}

answer::Read<DeviceCredentials> DeviceCredentials::read(const answer::Value& v) {
  return answer::record<DeviceCredentials>(
      v, answer::must("client_id", &DeviceCredentials::client_id),
      answer::must("client_secret", &DeviceCredentials::client_secret));
}

namespace {

Request oauth_get(const Http& http, std::string_view path, const std::string& query) {
  const auto base = http.services().real_debrid_oauth;
  // If the path cannot be joined, the request goes to the base address itself.
  return http.get(base.join(path).value_or(base).with_query(query));
}

std::string client_query() {
  return "client_id=" + std::string(signin::kRealDebridClientId);
}

}  // namespace

// The new_credentials flag asks for a client id and secret made for this user, which
// device_credentials collects later.
asio::awaitable<std::expected<DeviceCode, Fault>> device_code(const Http& http) {
  co_return co_await http.json<DeviceCode>(
      oauth_get(http, "device/code", client_query() + "&new_credentials=yes"), &fault);
}

// The code goes into a query string, so it is percent-encoded here, unlike in the form calls,
// where post_form does that.
asio::awaitable<std::expected<DeviceCredentials, Fault>> device_credentials(
    const Http& http, std::string device_code) {
  co_return co_await http.json<DeviceCredentials>(
      oauth_get(http, "device/credentials",
                client_query() + "&code=" + jvr_engine::url::percent_encode(device_code)),
      &fault);
}

}  // namespace realdebrid

namespace alldebrid {

answer::Read<Pin> Pin::read(const answer::Value& v) {
  return answer::record<Pin>(v, answer::must("pin", &Pin::pin), answer::must("check", &Pin::check),
                             answer::must("expires_in", &Pin::expires_in),
                             answer::must("user_url", &Pin::user_url));
}

answer::Read<PinCheck> PinCheck::read(const answer::Value& v) {
  return answer::record<PinCheck>(v, answer::may("activated", &PinCheck::activated),
                                  answer::may("apikey", &PinCheck::apikey));
}

namespace {

// A send that fails returns its fault directly, without going through heed; an answer that arrived
// is read as T and then handed to heed with the service kind.
template <class T>
asio::awaitable<std::expected<T, Fault>> sent(const Http& http, Request request) {
  auto got = co_await http.send(ServiceKind::AllDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  co_return heed(http, ServiceKind::AllDebrid, read<T>(got->status, got->body, got->retry_after));
}

}  // namespace

// http is held by reference across the await, so the caller must keep it alive until the result is
// in. The same goes for the other calls here.
asio::awaitable<std::expected<Pin, Fault>> pin_get(const Http& http) {
  const auto& base = http.services().alldebrid;
  co_return co_await sent<Pin>(http, http.get(base.join("v4.1/pin/get").value_or(base)));
}

asio::awaitable<std::expected<PinCheck, Fault>> pin_check(const Http& http, std::string check,
                                                          std::string pin) {
  const auto& base = http.services().alldebrid;
  // Built before the await: GCC 12 can't keep an initializer list across one.
  std::vector<std::pair<std::string, std::string>> form;
  form.emplace_back("check", std::move(check));
  form.emplace_back("pin", std::move(pin));
  Request request = http.post_form(base.join("v4/pin/check").value_or(base), form);
  co_return co_await sent<PinCheck>(http, std::move(request));
}

}  // namespace alldebrid

namespace torbox {

answer::Read<DeviceCode> DeviceCode::read(const answer::Value& v) {
  // The optional fields are made good at sign-in: a short interval is raised to 5 and a missing
  // end becomes a default lifetime.
  return answer::record<DeviceCode>(v, answer::must("device_code", &DeviceCode::device_code),
                                    answer::must("code", &DeviceCode::code),
                                    answer::may("verification_url", &DeviceCode::verification_url),
                                    answer::may("interval", &DeviceCode::interval),
                                    answer::may("expires_at", &DeviceCode::expires_at));
}

answer::Read<DeviceToken> DeviceToken::read(const answer::Value& v) {
  return answer::record<DeviceToken>(v, answer::must("access_token", &DeviceToken::access_token));
}

asio::awaitable<std::expected<DeviceCode, Fault>> device_start(const Http& http) {
  auto data = co_await call(
      http,
      http.get(
          url(http.services(), "user/auth/device/start").with_query("app=SkerryDownloadManager")));
  if (!data) co_return std::unexpected(std::move(data.error()));
  co_return torbox::data<DeviceCode>(*data);
}

// An empty optional means the user has not confirmed the code yet and the caller may ask again; a
// string is the token; a fault ends the attempt.
asio::awaitable<std::expected<std::optional<std::string>, Fault>> device_token(
    const Http& http, std::string device_code) {
  nlohmann::json body = nlohmann::json::object();
  body["device_code"] = std::move(device_code);
  Request request = http.post_json(url(http.services(), "user/auth/device/token"), body);
  // Sent directly, not through call as in device_start, because the raw body is needed for the two
  // codes.
  auto got = co_await http.send(ServiceKind::TorBox, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  // The two sign-in codes count whatever the status.
  if (auto envelope = answer::read_body<Envelope>(got->body); envelope && envelope->error) {
    if (*envelope->error == "DEVICE_CODE_NOT_USED") co_return std::nullopt;
    if (*envelope->error == "ITEM_NOT_FOUND") {
      co_return std::unexpected(Fault(ServiceFault::Other{"the code expired: sign in again"}));
    }
  }
  // Must come after the test for the two codes, so that a code still waiting for the user gives an
  // empty result and not a fault.
  auto data = heed(http, ServiceKind::TorBox, read(got->status, got->body, got->retry_after));
  if (!data) co_return std::unexpected(std::move(data.error()));
  auto token = torbox::data<DeviceToken>(*data);
  if (!token) co_return std::unexpected(std::move(token.error()));
  co_return std::move(token->access_token);
}

// "1970-01-01T00:01:00Z" gives 60, and "1970-01-01T01:00:00+01:00" gives 0. Text that does not fit
// the form gives nothing.
std::optional<std::int64_t> unix_of(std::string_view text) {
  // RFC 3339: a date, "T" (or "t" or a space), a time with an optional fraction, and "Z" or an
  // offset.
  std::string s(text);
  // "1970-01-01T00:00:00Z" is 20 characters, the shortest form there is. The test also makes the
  // accesses to s[10] and s.back() valid.
  if (s.size() < 20) return std::nullopt;
  if (s[10] == 't' || s[10] == ' ') s[10] = 'T';
  if (s.back() == 'z') s.back() = 'Z';
  std::istringstream in(s);
  // Nanoseconds let the seconds field take a fraction of up to nine digits.
  date::sys_time<std::chrono::nanoseconds> at;
  if (s.back() == 'Z') {
    in >> date::parse("%FT%TZ", at);
  } else {
    // The parser already subtracts the offset from the time, so this variable is not used again.
    std::chrono::minutes offset{};
    in >> date::parse("%FT%T%Ez", at, offset);
  }
  // Text left after the timestamp is refused. The failure test comes first because peeking at the
  // end of a stream can itself set the fail bit.
  if (in.fail() || in.peek() != std::char_traits<char>::eof()) return std::nullopt;
  // Floor rounds towards the past, also before 1970: half a second before the epoch gives -1,
  // where a cast would give 0.
  return std::chrono::floor<std::chrono::seconds>(at).time_since_epoch().count();
}

}  // namespace torbox

}  // namespace jvr_debrid
