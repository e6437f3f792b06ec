/*
 * Keeps the sessions of the accounts and the file hosts each service takes, and finds the account
 * that can fetch an address. Setting the accounts replaces the sessions, refreshing fills the host
 * lists, and the lookup reads both. Where both locks are held, the sessions' lock is taken before
 * the hosts' lock; the reverse order could deadlock. A separate count of hand-overs under way lets
 * coroutines wait until the last one has settled.
 */
#include "jvr_debrid/debrid.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <mutex>
#include <set>

namespace jvr_debrid {
namespace {

// Changes ASCII letters only, independent of the locale; other bytes, such as those of UTF-8 text,
// pass through as they are.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return out;
}

std::string_view without_trailing_dots(std::string_view text) {
  while (!text.empty() && text.back() == '.')
    text.remove_suffix(1);
  return text;
}

std::string entry_form(std::string_view entry) {
  const auto first = entry.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return {};
  entry = entry.substr(first, entry.find_last_not_of(" \t\r\n\f\v") - first + 1);
  std::string out = lowered(without_trailing_dots(entry));
  if (out.starts_with("www.")) out.erase(0, 4);
  return out;
}

}  // namespace

bool host_matches(std::string_view host, const std::vector<std::string>& list) {
  std::string h = lowered(without_trailing_dots(host));
  if (h.size() > 3 && h.starts_with("www.")) h.erase(0, 4);
  for (const std::string& raw : list) {
    const std::string entry = entry_form(raw);
    // An empty entry would equal an empty host, so it is skipped.
    if (entry.empty()) continue;
    if (h == entry) return true;
    // Subdomains match only at a dot. For the entry "example.com" (11 characters),
    // "dl.example.com" (14) has its dot at index 14 - 11 - 1 = 2 and matches; "myexample.com" (13)
    // has "y" at index 1 and does not. The size test comes first so that the index cannot wrap
    // below zero.
    if (h.size() > entry.size() && h.ends_with(entry) && h[h.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

// Shared by the registry, the hand-over tokens and the waiting coroutines; the lock guards both
// other members.
struct Debrid::Waits {
  std::mutex lock;
  std::uint64_t pending = 0;  // hand-overs under way
  // Each waiter's timer, never due: cancelled on its own executor when the last one settles.
  std::vector<std::shared_ptr<asio::steady_timer>> waiters;
};

Debrid::HostsExpected& Debrid::HostsExpected::operator=(HostsExpected&& other) noexcept {
  if (this != &other) {
    // The hand-over held so far counts as settled before the new one is taken over; otherwise its
    // count would never come down and waiters would stay asleep.
    settle();
    waits_ = std::move(other.waits_);
  }
  return *this;
}

Debrid::HostsExpected::~HostsExpected() {
  settle();
}

void Debrid::HostsExpected::settle() {
  // Emptying the token first makes settling count once: a second call, or the destructor of a
  // moved-from token, finds nothing and returns.
  const std::shared_ptr<Waits> waits = std::exchange(waits_, nullptr);
  if (!waits) return;
  std::vector<std::shared_ptr<asio::steady_timer>> woken;
  {
    std::lock_guard guard(waits->lock);
    // Only the last hand-over wakes anyone. With two pending, the first to settle leaves 1 and
    // returns here; the second reaches 0 and takes the waiters.
    if (--waits->pending != 0) return;
    woken.swap(waits->waiters);
  }
  // A timer must not be used from several threads at once, so each is cancelled on its own
  // executor, after the lock is released. The lambda's copy keeps the timer alive until then.
  for (auto& timer : woken)
    asio::post(timer->get_executor(), [timer] { timer->cancel(); });
}

Debrid::Debrid()
    : sessions_(std::make_shared<Sessions>()),
      hosts_(std::make_shared<Hosts>()),
      waits_(std::make_shared<Waits>()) {}

// The count rises here and falls when the returned token settles, so a caller must hold the token
// for as long as its hand-over lasts.
Debrid::HostsExpected Debrid::expect_hosts() const {
  std::lock_guard guard(waits_->lock);
  ++waits_->pending;
  return HostsExpected(waits_);
}

bool Debrid::hosts_pending() const {
  std::lock_guard guard(waits_->lock);
  return waits_->pending != 0;
}

asio::awaitable<void> Debrid::hosts_settled() const {
  // A copy of its own keeps the shared state alive if this Debrid goes away during the wait.
  const std::shared_ptr<Waits> waits = waits_;
  auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor,
                                                    asio::steady_timer::time_point::max());
  {
    // The test and the registration share one lock. Otherwise the last hand-over could settle
    // between them and this waiter would never be woken.
    std::lock_guard guard(waits->lock);
    if (waits->pending == 0) co_return;
    waits->waiters.push_back(timer);
  }
  // Woken by the settling, or by the awaiting coroutine's cancellation.
  std::error_code ec;
  co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
  std::lock_guard guard(waits->lock);
  // Matters after a cancellation, when the timer is still listed; after a settling the list was
  // already swapped out and nothing is found.
  std::erase(waits->waiters, timer);
}

void Debrid::set_accounts(std::vector<Account> accounts, std::shared_ptr<Http> http) const {
  std::unique_lock sessions(sessions_->lock);
  std::vector<std::shared_ptr<Session>> next;
  next.reserve(accounts.size());
  for (Account& account : accounts) {
    // An unchanged account keeps its session, and with it whatever that session has gathered; a
    // changed credential or another client gets a new one. The new list follows the order of the
    // accounts given, which the lookups use as their order of preference.
    auto kept = std::find_if(sessions_->list.begin(), sessions_->list.end(), [&](const auto& s) {
      return s->account().id == account.id && s->account().credential == account.credential &&
             s->http() == http;
    });
    if (kept != sessions_->list.end()) {
      next.push_back(*kept);
    } else {
      next.push_back(std::make_shared<Session>(std::move(account), http));
    }
  }
  std::set<std::uint64_t> ids;
  for (const auto& s : next)
    ids.insert(s->account().id);
  {
    std::unique_lock hosts(hosts_->lock);
    // Only lists of ids that are gone are dropped. An id that stays keeps its hosts even when its
    // session was replaced, until a refresh overwrites them.
    std::erase_if(hosts_->lists, [&](const auto& entry) { return !ids.contains(entry.first); });
  }
  sessions_->list = std::move(next);
}

std::optional<Named> Debrid::account_for(const jvr_engine::url::Url& address) const {
  if ((address.scheme() != "http" && address.scheme() != "https") || address.host().empty()) {
    return std::nullopt;
  }
  std::shared_lock sessions(sessions_->lock);
  std::shared_lock hosts(hosts_->lock);
  for (const auto& s : sessions_->list) {
    auto list = hosts_->lists.find(s->account().id);
    // No list has been stored for this account yet, so it cannot claim the address; the next
    // account is tried.
    if (list == hosts_->lists.end()) continue;
    if (host_matches(address.host_name(), list->second)) {
      return Named{s->account().id, s->account().service};
    }
  }
  return std::nullopt;
}

std::shared_ptr<Session> Debrid::session(std::uint64_t id) const {
  std::shared_lock sessions(sessions_->lock);
  for (const auto& s : sessions_->list) {
    if (s->account().id == id) return s;
  }
  return nullptr;
}

std::optional<Named> Debrid::torrent_account() const {
  std::shared_lock sessions(sessions_->lock);
  for (const auto& s : sessions_->list) {
    if (s->account().service != ServiceKind::MegaDebrid) {
      return Named{s->account().id, s->account().service};
    }
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<Session>> Debrid::sessions() const {
  std::shared_lock sessions(sessions_->lock);
  return sessions_->list;
}

// None means that no list is stored, which differs from a stored list that is empty.
std::optional<std::vector<std::string>> Debrid::hosts_of(std::uint64_t id) const {
  std::shared_lock hosts(hosts_->lock);
  auto found = hosts_->lists.find(id);
  if (found == hosts_->lists.end()) return std::nullopt;
  return found->second;
}

void Debrid::keep_hosts(std::uint64_t id, std::vector<std::string> list) const {
  std::unique_lock hosts(hosts_->lock);
  hosts_->lists[id] = std::move(list);
}

asio::awaitable<std::expected<void, RefreshFailure>> Debrid::refresh_hosts() const {
  return refresh(*this);
}

// Takes the registry by value, so the coroutine works on its own copy of the shared pointers and
// does not depend on the object that started it. The sessions are copied out too, which means no
// lock is held while a service answers. A failure does not stop the rest: that account keeps its
// earlier list, and only the first failure is returned at the end.
asio::awaitable<std::expected<void, RefreshFailure>> Debrid::refresh(Debrid registry) {
  std::optional<RefreshFailure> first;
  for (const std::shared_ptr<Session>& s : registry.sessions()) {
    auto list = co_await host_list(s);
    if (list) {
      registry.keep_hosts(s->account().id, std::move(*list));
    } else if (!first) {
      first.emplace(s->account().service, std::move(list.error()));
    }
  }
  if (first) co_return std::unexpected(std::move(*first));
  co_return std::expected<void, RefreshFailure>();
}

}  // namespace jvr_debrid
