/*
 * Routes a link to the debrid account that can unlock it and holds the helpers the services share.
 * AwaitingUnlocker waits for the host lists, picks an account and delegates to its
 * AccountUnlocker, which calls Session::unlock, where the account's service decides which
 * coroutine runs. An empty optional means the link is not taken and travels up as a success; a
 * Fault is narrowed to its service fault in AccountUnlocker. Both unlockers report a stop as the
 * fault "cancelled".
 */
#include "unlock.hpp"

#include <asio/error.hpp>
#include <asio/system_error.hpp>
#include <asio/this_coro.hpp>
#include <exception>
#include <mutex>

#include "jvr_debrid/account_unlocker.hpp"
#include "jvr_debrid/debrid.hpp"

namespace jvr_debrid {
namespace unlocking {

Fault no_file() {
  return ServiceFault::Other{kNoFile};
}

std::expected<Url, Fault> direct(std::string_view text) {
  auto parsed = Url::parse(text);
  // Only web addresses: a service must not make the engine read a file of this computer.
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https") ||
      parsed->host().empty()) {
    return std::unexpected(no_file());
  }
  return std::move(*parsed);
}

// Only tests for blankness: " a " comes back with its spaces, while "" and " \t" give nothing.
std::optional<std::string> usable_name(std::optional<std::string> text) {
  if (!text || text->find_first_not_of(" \t\r\n\f\v") == std::string::npos) return std::nullopt;
  return text;
}

// "T/a.mkv" gives "a.mkv" and a text without a slash comes back whole. "T/" gives an empty string,
// which usable_name then turns into no name.
std::string last_segment(std::string_view text) {
  const auto slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// For the first request only: a later Unsupported would otherwise look like an address nobody
// takes, though the service had accepted it.
Result untaken_or(Fault fault) {
  if (fault.unsupported()) return std::nullopt;
  return std::unexpected(std::move(fault));
}

}  // namespace unlocking

namespace {

// Goes through the account that takes the address once the hand-over under way has the host
// lists: a link added just after the start is the account's as much as one added later.
class AwaitingUnlocker final : public jvr_engine::unlock::Unlocker {
 public:
  explicit AwaitingUnlocker(Debrid registry) : registry_(std::move(registry)) {}

  std::string debug() const override { return "AwaitingUnlocker(" + name() + ")"; }
  std::string name() const override {
    // unlock_keeping may write the name from another thread while this reads it.
    std::lock_guard guard(lock_);
    return through_.empty() ? std::string("debrid account") : through_;
  }
  asio::awaitable<jvr_engine::unlock::UnlockResult> unlock(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress progress) const override {
    // Named, not a temporary: GCC 12 frees a temporary argument of a coroutine call twice.
    jvr_engine::unlock::Keep none;
    return unlock_keeping(std::move(address), std::move(progress), std::move(none));
  }
  asio::awaitable<jvr_engine::unlock::UnlockResult> unlock_keeping(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress progress,
      jvr_engine::unlock::Keep keep) const override {
    const Debrid registry = registry_;
    co_await registry.hosts_settled();
    // A stop may have come during the wait for the host lists; checking here keeps a stopped run
    // from starting an unlock at the service.
    const auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none)
      co_return std::unexpected(ServiceFault(ServiceFault::Other{"cancelled"}));
    const auto account = registry.unlocker_for(address);
    if (!account) co_return std::optional<jvr_engine::unlock::Unlocked>();
    {
      // The guard's block ends before the next co_await: a mutex held across a suspension would
      // block name() for the whole unlock and might be released on another thread.
      std::lock_guard guard(lock_);
      through_ = account->name();
    }
    co_return co_await account->unlock_keeping(std::move(address), std::move(progress),
                                               std::move(keep));
  }

 private:
  Debrid registry_;
  mutable std::mutex lock_;
  mutable std::string through_;  // the service it went through, under lock_
};

}  // namespace

asio::awaitable<std::expected<std::optional<jvr_engine::unlock::Unlocked>, Fault>> Session::unlock(
    jvr_engine::url::Url address, jvr_engine::unlock::Progress report,
    jvr_engine::unlock::Keep keep) {
  // Progress reaches AllDebrid and TorBox, and `keep` reaches TorBox alone; for the other services
  // both callbacks are dropped uncalled.
  switch (account_.service) {
    case ServiceKind::RealDebrid:
      co_return co_await unlocking::real_debrid(*this, std::move(address));
    case ServiceKind::AllDebrid:
      co_return co_await unlocking::all_debrid(*this, std::move(address), std::move(report));
    case ServiceKind::Premiumize:
      co_return co_await unlocking::premiumize(*this, std::move(address));
    case ServiceKind::TorBox:
      co_return co_await unlocking::torbox(*this, std::move(address), std::move(report),
                                           std::move(keep));
    case ServiceKind::MegaDebrid:
      co_return co_await unlocking::mega_debrid(*this, std::move(address));
  }
  co_return std::optional<jvr_engine::unlock::Unlocked>();
}

std::string AccountUnlocker::debug() const {
  return "AccountUnlocker(" + name() + ")";
}

std::string AccountUnlocker::name() const {
  return std::string(display_name(session_->account().service));
}

// Not a coroutine itself: it moves its arguments into the frame of unlock_keeping and returns that
// awaitable, so nothing here has to outlive the call.
asio::awaitable<jvr_engine::unlock::UnlockResult> AccountUnlocker::unlock(
    jvr_engine::url::Url address, jvr_engine::unlock::Progress progress) const {
  jvr_engine::unlock::Keep none;
  return unlock_keeping(std::move(address), std::move(progress), std::move(none));
}

asio::awaitable<jvr_engine::unlock::UnlockResult> AccountUnlocker::unlock_keeping(
    jvr_engine::url::Url address, jvr_engine::unlock::Progress progress,
    jvr_engine::unlock::Keep keep) const {
  // The session outlives the unlock even when the registry lets it go meanwhile.
  const std::shared_ptr<Session> session = session_;
  std::expected<std::optional<jvr_engine::unlock::Unlocked>, Fault> done;
  // C++ allows no co_await inside a catch block, and telling a stop from a real failure needs one.
  // The exception is therefore stored and judged after the block.
  std::exception_ptr failure;
  try {
    done = co_await session->unlock(std::move(address), std::move(progress), std::move(keep));
  } catch (const asio::system_error&) {
    failure = std::current_exception();
  }
  if (failure) {
    // A wait that the run's stop cut short; anything else is no cancellation.
    const auto state = co_await asio::this_coro::cancellation_state;
    // The same exception type also carries ordinary network errors; without a requested stop it
    // goes on to the caller unchanged.
    if (state.cancelled() == asio::cancellation_type::none) std::rethrow_exception(failure);
    co_return std::unexpected(ServiceFault(ServiceFault::Other{"cancelled"}));
  }
  if (!done) co_return std::unexpected(done.error().service());
  co_return std::move(*done);
}

std::shared_ptr<const jvr_engine::unlock::Unlocker> Debrid::awaiting_unlocker() const {
  return std::make_shared<AwaitingUnlocker>(*this);
}

// Null when no account takes the address, or when the account found has no session by the time it
// is looked up. The unlocker shares ownership of the session.
std::shared_ptr<AccountUnlocker> Debrid::unlocker_for(const jvr_engine::url::Url& address) const {
  const auto named = account_for(address);
  if (!named) return nullptr;
  auto s = session(named->id);
  if (!s) return nullptr;
  return std::make_shared<AccountUnlocker>(std::move(s));
}

}  // namespace jvr_debrid
