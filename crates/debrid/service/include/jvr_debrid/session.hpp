#pragma once
// One signed-in account: its account, the shared client and its access-token cache. Include
// only in asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_debrid/account.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/torrents.hpp"
#include "jvr_engine/rt/async_mutex.hpp"
#include "jvr_engine/unlock/unlocker.hpp"

namespace jvr_debrid {

// What Mega-Debrid's sign-in told of the account.
struct MegaDetails {
  std::int64_t vip_end = 0;  // premium end, seconds since 1970; 0 when unknown
  std::optional<std::string> email;
  bool operator==(const MegaDetails&) const = default;
};

class Session {
 public:
  Session(Account account, std::shared_ptr<Http> http)
      : account_(std::move(account)), http_(std::move(http)) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const Account& account() const { return account_; }
  const std::shared_ptr<Http>& http() const { return http_; }
  MegaDetails mega_details() const;

  // The token to send. `stale`: the token the service just refused, which is never handed
  // out again. One exchange per session runs at a time; callers waiting meanwhile get its
  // token.
  asio::awaitable<std::expected<std::string, Fault>> token(std::optional<std::string> stale);

  // A direct link for the address, or none when the service does not take it. `report` hears
  // what the service is doing while it prepares the file; `keep` hears of each item the
  // service makes in the account for the link (TorBox's web downloads), which only its own
  // download's release deletes: the account may hold the user's own, and other downloads', for
  // the same address. A wait between polls ends when the awaiting coroutine is cancelled.
  asio::awaitable<std::expected<std::optional<jvr_engine::unlock::Unlocked>, Fault>> unlock(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress report,
      jvr_engine::unlock::Keep keep);

  // Hands a torrent (its magnet link or address) to the service; the service's id of it.
  asio::awaitable<std::expected<std::string, Fault>> torrent_add(std::string source);
  // How far the service has come with the torrent of that id.
  asio::awaitable<std::expected<torrents::Status, Fault>> torrent_status(std::string id);
  // Removes the torrent of that id from the account's list.
  asio::awaitable<std::expected<void, Fault>> torrent_delete(std::string id);

  // Runs a token-bearing call; when it is refused with SignIn and the token came from an
  // exchange, runs it once more with a fresh token.
  template <class T>
  asio::awaitable<std::expected<T, Fault>> with_token(
      std::function<asio::awaitable<std::expected<T, Fault>>(std::string token)> call) {
    auto first = co_await token(std::nullopt);
    if (!first) co_return std::unexpected(std::move(first.error()));
    auto done = co_await call(*first);
    if (done || !renews() || !done.error().template get_if<ServiceFault::SignIn>()) co_return done;
    auto fresh = co_await token(*first);
    if (!fresh) co_return std::unexpected(std::move(fresh.error()));
    co_return co_await call(*fresh);
  }

 private:
  struct Cached {
    std::string token;
    jvr_engine::rt::Clock::time_point at;  // end of use (OAuth); sign-in time (login)
  };
  // Whether the credential is exchanged for tokens (not sent as it is).
  bool renews() const;
  asio::awaitable<std::expected<std::string, Fault>> exchange(
      const Credential::Oauth& oauth, const std::optional<std::string>& stale);
  asio::awaitable<std::expected<std::string, Fault>> sign_in(
      const Credential::Login& login, const std::optional<std::string>& stale);

  Account account_;
  std::shared_ptr<Http> http_;
  jvr_engine::rt::AsyncMutex token_lock_;
  std::optional<Cached> token_cache_;  // under token_lock_
  mutable std::mutex details_lock_;
  MegaDetails mega_details_;
};

// The end of use of a Real-Debrid token valid `expires_in` seconds: 5 minutes early, but at
// least 60 s.
std::chrono::seconds token_use(std::uint64_t expires_in);

}  // namespace jvr_debrid
