/*
 * Runs sign-in with a code that the user confirms on the service's page. First start fetches the
 * code and checks that its page belongs to the service, then poll is called with that same Code
 * until it gives a credential or a fault. The Code carries the service's own answer inside, and
 * its type tells poll which service to ask. An empty result from poll means the user has not
 * finished yet.
 */
#include "jvr_debrid/signin.hpp"

#include <algorithm>

#include "jvr_debrid/ids.hpp"
#include "jvr_debrid/realdebrid.hpp"

namespace jvr_debrid::signin {
namespace {

using jvr_engine::url::Url;

Fault not_own() {
  return Fault(ServiceFault::ServiceDown{});
}

// The code's lifetime from TorBox's end: 600 s when it gives none, none that reads, or a past one.
std::uint64_t torbox_lifetime(const std::optional<std::string>& expires_at) {
  constexpr std::uint64_t kDefault = 600;
  if (!expires_at) return kDefault;
  const auto end = torbox::unix_of(*expires_at);
  if (!end) return kDefault;
  const std::int64_t left = *end - static_cast<std::int64_t>(now_unix());
  // With the end at 1000, a clock at 700 gives 300 s, and a clock at 1000 or later gives the
  // default.
  return left > 0 ? static_cast<std::uint64_t>(left) : kDefault;
}

// Returns the page address just as the service gave it; start does the check.
asio::awaitable<std::expected<Code, Fault>> asked(const Http& http, ServiceKind kind) {
  switch (kind) {
    case ServiceKind::RealDebrid: {
      auto got = co_await realdebrid::device_code(http);
      if (!got) co_return std::unexpected(std::move(got.error()));
      // The whole answer is copied in for poll to use later. The interval is at least 1, so a
      // service that says 0 does not cause polling without a break.
      Code code{got->user_code, got->verification_url, *got,
                std::max<std::uint64_t>(got->interval, 1), got->expires_in};
      co_return code;
    }
    case ServiceKind::AllDebrid: {
      auto got = co_await alldebrid::pin_get(http);
      if (!got) co_return std::unexpected(std::move(got.error()));
      // The Pin answer has no interval, so a fixed 5 is used.
      Code code{got->pin, got->user_url, *got, 5, got->expires_in};
      co_return code;
    }
    case ServiceKind::TorBox: {
      auto got = co_await torbox::device_start(http);
      if (!got) co_return std::unexpected(std::move(got.error()));
      Code code{got->code, got->verification_url, *got, std::max<std::uint64_t>(got->interval, 5),
                torbox_lifetime(got->expires_at)};
      co_return code;
    }
    // These two have no code to confirm, so the caller gets a message that names the service.
    case ServiceKind::Premiumize:
    case ServiceKind::MegaDebrid:
      break;
  }
  co_return std::unexpected(
      Fault(ServiceFault::Other{std::string(display_name(kind)) + " signs in with its API key"}));
}

// Takes two steps: fetch the client id and secret made for this user, then trade the device code
// for tokens with them.
asio::awaitable<std::expected<std::optional<Credential>, Fault>> real_debrid(
    const Http& http, const realdebrid::DeviceCode& code) {
  auto allowed = co_await realdebrid::device_credentials(http, code.device_code);
  if (!allowed) {
    const Fault& fault = allowed.error();
    if (fault.unsupported()) co_return std::unexpected(fault);
    // Both end as a plain ServiceDown, without the wait that TooManyRequests may carry. Faults of
    // other kinds count as the user not having confirmed yet.
    if (fault.get_if<ServiceFault::TooManyRequests>() ||
        fault.get_if<ServiceFault::ServiceDown>()) {
      co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
    }
    co_return std::nullopt;
  }
  auto token = co_await realdebrid::token(http, allowed->client_id, allowed->client_secret,
                                          code.device_code);
  if (!token) co_return std::unexpected(std::move(token.error()));
  // The access token is dropped here. Session::exchange gets its own later by sending the refresh
  // token.
  co_return Credential(Credential::Oauth{std::move(allowed->client_id),
                                         std::move(allowed->client_secret),
                                         std::move(token->refresh_token)});
}

asio::awaitable<std::expected<std::optional<Credential>, Fault>> all_debrid(
    const Http& http, const alldebrid::Pin& pin) {
  auto checked = co_await alldebrid::pin_check(http, pin.check, pin.pin);
  if (!checked) co_return std::unexpected(std::move(checked.error()));
  // An activated pin with a missing or empty key still counts as not finished, so no empty
  // credential is made.
  if (!checked->activated || !checked->apikey || checked->apikey->empty()) co_return std::nullopt;
  co_return Credential(Credential::Token{std::move(*checked->apikey)});
}

asio::awaitable<std::expected<std::optional<Credential>, Fault>> tor_box(
    const Http& http, const torbox::DeviceCode& code) {
  auto token = co_await torbox::device_token(http, code.device_code);
  if (!token) co_return std::unexpected(std::move(token.error()));
  if (!*token) co_return std::nullopt;
  co_return Credential(Credential::Token{std::move(**token)});
}

}  // namespace

asio::awaitable<std::expected<Code, Fault>> start(const Http& http, ServiceKind kind) {
  auto code = co_await asked(http, kind);
  if (!code) co_return code;
  // Checked before the code leaves this function, so no caller receives a page outside the
  // service's own domains.
  if (auto own = own_page(http.services(), kind, code->page); !own) {
    co_return std::unexpected(std::move(own.error()));
  }
  co_return code;
}

asio::awaitable<std::expected<std::optional<Credential>, Fault>> poll(const Http& http,
                                                                      const Code& code) {
  if (const auto* rd = std::get_if<realdebrid::DeviceCode>(&code.inner)) {
    co_return co_await real_debrid(http, *rd);
  }
  if (const auto* ad = std::get_if<alldebrid::Pin>(&code.inner)) {
    co_return co_await all_debrid(http, *ad);
  }
  // A Code that holds none of the three answers makes std::get throw.
  co_return co_await tor_box(http, std::get<torbox::DeviceCode>(code.inner));
}

// Accepts an https address with no user name, password or port, whose host is the service's domain
// or lies below it.
std::expected<void, Fault> own_page(const Services& services, ServiceKind kind,
                                    std::string_view address) {
  const auto url = Url::parse(address);
  if (!url || url->scheme() != "https" || !url->username().empty() || url->password() ||
      url->port() || url->host().empty()) {
    return std::unexpected(not_own());
  }
  std::string_view domain = services.pages[index_of(kind)];
  // A test build's "*.test" stands for every domain below "test".
  if (domain.starts_with("*.")) domain.remove_prefix(2);
  const std::string& host = url->host();
  const bool own = host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                      host[host.size() - domain.size() - 1] == '.');
  // An empty domain must be refused apart, because every host ends with the empty string and one
  // with a trailing dot would pass.
  if (domain.empty() || !own) return std::unexpected(not_own());
  return {};
}

}  // namespace jvr_debrid::signin
