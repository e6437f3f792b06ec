/*
 * Turns a host name into socket addresses for one configured port. Pinned addresses come first,
 * then the system's lookup for local names or a system choice, then the library resolver of the
 * chosen DNS; the result passes the route's filter and the connect race. All resolutions of one
 * Resolver share a Chosen block, whose library is built on first need and then kept, success or
 * failure. The coroutines hold that block by shared_ptr, so they may outlive the Resolver.
 */
#include "jvr_engine/dns/resolver.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <mutex>

#include "budget.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/dns/query.hpp"
#include "jvr_engine/dns/rules.hpp"
#include "jvr_engine/dns/system.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "race.hpp"

namespace jvr_engine::dns {

using Built = std::expected<Library, DnsError>;
using Ready = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

// The constructor fills choice, extra_roots and route before any resolution can run, and they are
// only read afterwards, so they need no lock. The mutex guards library and ready alone.
struct Resolver::Chosen {
  DnsChoice choice;
  std::vector<std::vector<std::uint8_t>> extra_roots;
  net::Route route;

  // Filled once, by the first resolution that needs it; the others wait for ready to close.
  std::mutex mutex;
  // Empty until the set-up ends. An error is kept like a success, so a failed set-up is not tried
  // again and later resolutions get the same error.
  std::optional<Built> library;
  // Null until a resolution starts the set-up. Nothing is ever sent through it: closing it is the
  // whole signal, and it reaches every waiter at once.
  std::shared_ptr<Ready> ready;
};

namespace {

// The library resolver of the chosen DNS, set up by exactly one resolution. The set-up runs on
// its own, so that a resolution that gives up waiting leaves it to finish for the others.
asio::awaitable<void> set_up(std::shared_ptr<Resolver::Chosen> chosen) {
  std::optional<Built> built;
  try {
    built = co_await build(chosen->choice, chosen->extra_roots, chosen->route);
  } catch (const std::exception& e) {
    built = std::unexpected(DnsError{DnsError::Setup{chosen->choice.label, e.what()}});
  }
  // The library is stored before the channel closes, so a woken waiter finds it filled. The close
  // itself happens outside the lock, which the waiters take next.
  std::shared_ptr<Ready> ready;
  {
    std::lock_guard lock(chosen->mutex);
    chosen->library = std::move(*built);
    ready = chosen->ready;
  }
  ready->close();
}

// Library and ready are checked under one lock, so just one caller finds both empty and becomes
// the first; the others share its channel. The result is handed out as a copy.
asio::awaitable<Built> library_of(std::shared_ptr<Resolver::Chosen> chosen) {
  const auto executor = co_await asio::this_coro::executor;
  std::shared_ptr<Ready> ready;
  bool first = false;
  {
    std::lock_guard lock(chosen->mutex);
    if (chosen->library) co_return *chosen->library;
    if (!chosen->ready) {
      chosen->ready = std::make_shared<Ready>(executor, 0);
      first = true;
    }
    ready = chosen->ready;
  }
  // The set-up may run inline right here, so it starts outside the lock. One that throws past
  // its own catch fails the set-up all the same, so that no resolution waits for it forever.
  if (first) {
    auto failed = [chosen](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      std::shared_ptr<Ready> waiting;
      {
        std::lock_guard lock(chosen->mutex);
        // A result that set_up already stored stays; only an empty library is filled with the
        // fault.
        if (!chosen->library)
          chosen->library =
              std::unexpected(DnsError{DnsError::Setup{chosen->choice.label, fault.what}});
        waiting = chosen->ready;
      }
      waiting->close();
    };
    kiln_tasks::spawn(executor, "dns set-up", set_up(chosen), std::move(failed));
  }
  // Completes once the channel is closed, at once when it already is.
  co_await ready->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
  std::lock_guard lock(chosen->mutex);
  // as_tuple turns the wait's error into a value that is dropped here, so an empty library is what
  // shows that the wait was cancelled rather than ended by the close.
  if (!chosen->library) throw std::system_error(asio::error::operation_aborted);
  co_return *chosen->library;
}

using Resolved = std::expected<std::vector<net::IpAddr>, ResolveError>;

asio::awaitable<Resolved> look_up(std::shared_ptr<Resolver::Chosen> chosen, std::string host,
                                  std::optional<std::vector<net::IpAddr>> pinned, bool to_system,
                                  std::uint16_t port) {
  // Tests for a pin, not for its addresses: a host pinned to an empty list yields an empty list
  // without asking any DNS.
  if (pinned) co_return std::move(*pinned);
  if (to_system) {
    auto found = co_await system(host, port);
    if (!found) co_return std::unexpected(ResolveError::System{found.error()});
    co_return std::move(*found);
  }
  auto library = co_await library_of(chosen);
  if (!library) co_return std::unexpected(ResolveError(library.error()));
  auto found = co_await ask(*library, host, chosen->choice, port);
  if (!found) co_return std::unexpected(ResolveError(found.error()));
  co_return std::move(*found);
}

asio::awaitable<std::expected<std::vector<net::SocketAddr>, ResolveError>> resolve_with(
    std::shared_ptr<Resolver::Chosen> chosen, std::string host,
    std::optional<std::vector<net::IpAddr>> pinned, std::uint16_t port,
    std::optional<std::chrono::nanoseconds> budget, Attempt* attempt) {
  const auto started = std::chrono::steady_clock::now();
  // A destructor books the time on every way out: success, error, timeout or exception. The
  // connect race below counts as DNS time too.
  struct AddDnsTime {
    Attempt* attempt;
    std::chrono::steady_clock::time_point started;
    ~AddDnsTime() { dns_spent(attempt, std::chrono::steady_clock::now() - started); }
  } add_dns_time{attempt, started};

  const net::Route& route = chosen->route;
  // Checked ahead of the lookup, so even a pinned host fails while the route's adapter is
  // unavailable.
  if (const auto* unavailable = route.get_if<net::Route::Unavailable>()) {
    co_return std::unexpected(
        ResolveError(DnsError{DnsError::Adapter{net::NetError::Down{unavailable->text}}}));
  }
  // A local name goes to the system even when another DNS is chosen: "nas" or "printer.lan" is not
  // sent to the chosen server.
  const bool to_system = chosen->choice.is_system() || local_name(host);

  std::optional<Resolved> found;
  // The budget bounds the lookup alone, including any wait for the set-up; the race further down
  // has its own limit. An empty found means that the time ran out, while a lookup error is a value
  // inside it.
  if (budget) {
    found = co_await rt::with_timeout(
        look_up(chosen, host, pinned, to_system, port),
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(*budget));
    if (!found) {
      const std::string dns = to_system ? "the system's DNS" : chosen->choice.label;
      co_return std::unexpected(
          ResolveError(DnsError{DnsError::Unreachable{dns, host, no_answer_in(*budget)}}));
    }
  } else {
    found = co_await look_up(chosen, host, pinned, to_system, port);
  }
  if (!*found) co_return std::unexpected(found->error());

  // Pinned addresses pass this filter as well, so a pin cannot lead around the route.
  auto usable = reachable(**found, route);
  if (!usable) co_return std::unexpected(ResolveError(usable.error()));
  auto ordered = co_await reachable_first(host, std::move(*usable), route, port);

  std::vector<net::SocketAddr> addresses;
  addresses.reserve(ordered.size());
  for (const auto& ip : ordered)
    addresses.push_back(net::SocketAddr{ip.to_string(), 0});
  co_return addresses;
}

}  // namespace

std::string ResolveError::text() const {
  return std::visit([](const auto& v) { return v.text(); }, value_);
}

Resolver::Resolver(const std::vector<net::Pin>& pins, std::uint16_t port, DnsChoice choice,
                   std::vector<std::vector<std::uint8_t>> extra_roots, net::Route route,
                   std::optional<std::chrono::milliseconds> timeout)
    : port_(port) {
  // Keys are lower-cased to match resolve, which lower-cases the host it looks for. When a host is
  // pinned twice, the later pin replaces the earlier one.
  for (const auto& pin : pins)
    pins_.insert_or_assign(kiln_text::ascii_lower(pin.host), pin.addresses);
  // The lookup gets nine tenths of the timeout: 2000 ms gives a budget of 1.8 s, so it reports its
  // own error before the full time has passed. Without a timeout the lookup is not bounded here.
  if (timeout) {
    budget_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(*timeout) * 0.9);
  }
  chosen_ = std::make_shared<Chosen>();
  chosen_->choice = std::move(choice);
  chosen_->extra_roots = std::move(extra_roots);
  chosen_->route = std::move(route);
}

// Not a coroutine itself: it hands copies and the shared block to resolve_with, so the awaitable
// does not refer to this Resolver. The attempt stays a raw pointer and must live until the
// awaitable has finished.
asio::awaitable<std::expected<std::vector<net::SocketAddr>, ResolveError>> Resolver::resolve(
    std::string host, Attempt* attempt) const {
  host = kiln_text::ascii_lower(host);
  std::optional<std::vector<net::IpAddr>> pinned;
  if (auto it = pins_.find(host); it != pins_.end()) pinned = it->second;
  return resolve_with(chosen_, std::move(host), std::move(pinned), port_, budget_, attempt);
}

std::shared_ptr<const Resolver> client_resolver(DnsChoice choice, net::Route route) {
  return std::make_shared<const Resolver>(std::vector<net::Pin>{}, 443, std::move(choice),
                                          std::vector<std::vector<std::uint8_t>>{},
                                          std::move(route), std::nullopt);
}

}  // namespace jvr_engine::dns
