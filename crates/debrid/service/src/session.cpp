/*
 * Hands out the token that requests for one account carry. A fixed key is returned as it is; OAuth
 * and login accounts go through a cached token that is renewed under token_lock_. A caller whose
 * token was refused passes it back as stale, which forces a renewal unless another caller has
 * already made one. The Mega-Debrid account details learned at sign-in are kept under a lock of
 * their own.
 */
#include "jvr_debrid/session.hpp"

#include <algorithm>

#include "heed.hpp"
#include "jvr_debrid/megadebrid.hpp"
#include "jvr_debrid/realdebrid.hpp"

namespace jvr_debrid {
namespace {

using namespace std::chrono_literals;

// Longer than any token lives; keeps now plus its period representable.
constexpr std::uint64_t kLongestUse = 365ull * 24 * 3600;

}  // namespace

// Counts a token as expired five minutes early, within one minute to one year: 3600 gives 3300,
// and 200 gives 60. Comparing before subtracting keeps the unsigned value from wrapping.
std::chrono::seconds token_use(std::uint64_t expires_in) {
  const std::uint64_t early = expires_in > 300 ? expires_in - 300 : 0;
  return std::chrono::seconds(
      static_cast<std::int64_t>(std::clamp<std::uint64_t>(early, 60, kLongestUse)));
}

MegaDetails Session::mega_details() const {
  std::lock_guard guard(details_lock_);
  return mega_details_;
}

// A fixed key has nothing to be renewed from.
bool Session::renews() const {
  return account_.credential.get_if<Credential::Token>() == nullptr;
}

asio::awaitable<std::expected<std::string, Fault>> Session::token(
    std::optional<std::string> stale) {
  // Answered before the lock, and even when the key equals stale.
  if (const auto* key = account_.credential.get_if<Credential::Token>()) co_return key->token;
  // Held across the exchange: a second caller waits and then takes the token it stored.
  auto guard = co_await token_lock_.lock();
  if (const auto* oauth = account_.credential.get_if<Credential::Oauth>()) {
    co_return co_await exchange(*oauth, stale);
  }
  // The pointer is used unchecked, so a credential that gets this far must hold a Login.
  co_return co_await sign_in(*account_.credential.get_if<Credential::Login>(), stale);
}

asio::awaitable<std::expected<std::string, Fault>> Session::exchange(
    const Credential::Oauth& oauth, const std::optional<std::string>& stale) {
  const auto& clock = http_->clock();
  // An empty stale differs from every token, so it accepts the cached one. After a wait on the
  // lock the cache may hold a newer token than stale, which saves a second exchange.
  if (token_cache_ && token_cache_->token != stale && token_cache_->at > clock->now()) {
    co_return token_cache_->token;
  }
  auto got =
      co_await realdebrid::token(*http_, oauth.client_id, oauth.client_secret, oauth.refresh_token);
  if (!got) co_return std::unexpected(std::move(got.error()));
  token_cache_ = Cached{got->access_token, clock->now() + token_use(got->expires_in)};
  co_return std::move(got->access_token);
}

asio::awaitable<std::expected<std::string, Fault>> Session::sign_in(
    const Credential::Login& login, const std::optional<std::string>& stale) {
  // Unlike exchange, this does not look at the cached time: the token serves until a caller
  // reports it stale.
  if (token_cache_ && token_cache_->token != stale) co_return token_cache_->token;
  Request request = megadebrid::post(*http_, "connectUser",
                                     {{"login", login.user}, {"password", login.password}});
  auto got = co_await http_->send(ServiceKind::MegaDebrid, std::move(request));
  if (!got) co_return std::unexpected(std::move(got.error()));
  auto connected =
      heed(*http_, ServiceKind::MegaDebrid,
           megadebrid::read<megadebrid::Connected>(got->status, got->body, got->retry_after));
  if (!connected) co_return std::unexpected(std::move(connected.error()));
  token_cache_ = Cached{connected->token, http_->clock()->now()};
  {
    // A separate plain lock, so mega_details can read without awaiting a sign-in that is under
    // way. The braces release it before the return.
    std::lock_guard guard(details_lock_);
    mega_details_ = MegaDetails{connected->vip_end.value, connected->email};
  }
  co_return std::move(connected->token);
}

}  // namespace jvr_debrid
