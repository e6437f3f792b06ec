#pragma once
// The account registry: the signed-in accounts as shared sessions, each account's host list,
// and which account takes an address. Copies of a registry share its state. Include only in
// asynchronous code: it brings Asio with it.

#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_debrid/account.hpp"
#include "jvr_debrid/account_unlocker.hpp"
#include "jvr_debrid/fault.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/session.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_debrid {

// An account the registry names: its id and service.
struct Named {
  std::uint64_t id = 0;
  ServiceKind service = ServiceKind::RealDebrid;
  bool operator==(const Named&) const = default;
};

// The first failure of a host refresh.
using RefreshFailure = std::pair<ServiceKind, Fault>;

class Debrid {
  struct Waits;

 public:
  // Held while a hand-over of accounts is under way, until their host lists came or failed:
  // meanwhile no address can be told to be an account's or not.
  class HostsExpected {
   public:
    HostsExpected(HostsExpected&& other) noexcept = default;
    HostsExpected& operator=(HostsExpected&& other) noexcept;
    ~HostsExpected();

   private:
    friend class Debrid;
    explicit HostsExpected(std::shared_ptr<Waits> waits) : waits_(std::move(waits)) {}
    void settle();
    std::shared_ptr<Waits> waits_;
  };

  Debrid();

  // Replaces the sessions. An account whose id and credential are unchanged and that is
  // handed the very same client keeps its session (and its tokens); host lists of accounts
  // that stay are kept.
  void set_accounts(std::vector<Account> accounts, std::shared_ptr<Http> http) const;

  // The first account, in account order, whose host list takes the address's host.
  std::optional<Named> account_for(const jvr_engine::url::Url& address) const;
  std::shared_ptr<Session> session(std::uint64_t id) const;
  // The unlocker of the account that takes the address, or none.
  std::shared_ptr<AccountUnlocker> unlocker_for(const jvr_engine::url::Url& address) const;
  // The first account that may take a torrent: any service but Mega-Debrid.
  std::optional<Named> torrent_account() const;
  // The sessions in account order.
  std::vector<std::shared_ptr<Session>> sessions() const;
  // The host list kept for an account.
  std::optional<std::vector<std::string>> hosts_of(std::uint64_t id) const;

  // Deletes the items one download's unlocks made (TorBox's web downloads), each in the account
  // that made it; gives the first failure. The registry may be a copy; it lives in the task.
  asio::awaitable<std::expected<void, Fault>> release(
      std::vector<jvr_engine::unlock::Kept> kept) const;

  // A hand-over that has begun (or is sure to begin): addresses wait for it.
  HostsExpected expect_hosts() const;
  // Whether a hand-over is under way.
  bool hosts_pending() const;
  // Done once no hand-over is under way; ends early when the awaiting coroutine is cancelled.
  asio::awaitable<void> hosts_settled() const;
  // An unlocker that waits for the hand-over under way and then goes through the account that
  // takes the address, if any.
  std::shared_ptr<const jvr_engine::unlock::Unlocker> awaiting_unlocker() const;

  // Asks every session's service for its host list, one after the other, and keeps each list
  // that arrives; gives the first failure. The registry may be a copy; it lives in the task.
  asio::awaitable<std::expected<void, RefreshFailure>> refresh_hosts() const;

 private:
  struct Sessions {
    std::shared_mutex lock;
    std::vector<std::shared_ptr<Session>> list;
  };
  struct Hosts {
    std::shared_mutex lock;
    std::map<std::uint64_t, std::vector<std::string>> lists;
  };
  static asio::awaitable<std::expected<void, RefreshFailure>> refresh(Debrid registry);
  void keep_hosts(std::uint64_t id, std::vector<std::string> list) const;

  std::shared_ptr<Sessions> sessions_;
  std::shared_ptr<Hosts> hosts_;
  std::shared_ptr<Waits> waits_;
};

// Whether a host list takes the host: equal, or a subdomain of an entry, after both lose
// trailing dots, ASCII capitals and one leading "www.".
bool host_matches(std::string_view host, const std::vector<std::string>& list);

// One session's host list from its service.
asio::awaitable<std::expected<std::vector<std::string>, Fault>> host_list(
    std::shared_ptr<Session> session);

}  // namespace jvr_debrid
