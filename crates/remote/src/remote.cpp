// Restarts, the address watch and what the handle reports.
#include "jvr_remote/remote.hpp"

#include <algorithm>
#include <asio/ip/v6_only.hpp>
#include <asio/ssl/context.hpp>

#include "inner.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/net/adapters.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_remote/addrs.hpp"
#include "jvr_remote/tls.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"
#include "routes.hpp"

namespace jvr_remote {
namespace {

using asio::ip::tcp;
using jvr_engine::net::IpAddr;

constexpr auto kWatchEvery = std::chrono::seconds(10);

spdlog::logger& remote_log() {
  return jvr_crash::logs::logger("jvr_remote");
}

asio::ip::address asio_address(const IpAddr& ip) {
  if (const auto* v4 = ip.v4()) return asio::ip::address_v4(v4->octets);
  return asio::ip::address_v6(ip.v6()->octets);
}

std::string address_list(const std::vector<SocketAddr>& bound) {
  std::string out = "[";
  for (const auto& address : bound) {
    if (out.size() > 1) out += ", ";
    out += address.to_string();
  }
  return out + "]";
}

// Follows the machine's addresses while the listen setting is blank. It holds the state weakly, so
// it does not keep a service alive. Each watch has an ended flag of its own: stop_all() sets it
// and the next watch gets a new one, so an old watch cannot take itself for the current one.
asio::awaitable<void> watch(std::weak_ptr<Inner> weak, std::shared_ptr<std::atomic<bool>> ended) {
  while (true) {
    auto sleeping = jvr_engine::rt::sleep_for(kWatchEvery);
    co_await std::move(sleeping);
    if (ended->load()) co_return;
    if (weak.expired()) co_return;
    // The look at the adapters and a restart (certificate, binding) block: off the runtime.
    auto looking = jvr_engine::rt::blocking([weak, ended] {
      auto inner = weak.lock();
      if (!inner) return true;
      std::vector<IpAddr> now;
      try {
        const auto adapters = jvr_engine::net::adapters();
        now = addrs::chosen("", adapters);
      } catch (const std::exception&) {
        now.clear();
      }
      // Config and flag are read under the lock that restart() and stop_all() need; a stop that
      // came while this waited shows in ended.
      std::lock_guard lock(inner->state_lock);
      const auto& state = inner->state;
      if (ended->load() || !state.config.on ||
          !kiln_text::trim_ascii(state.config.listen).empty() || now == state.chosen) {
        return ended->load();
      }
      // This ends the present watch too, through stop_all(), and starts its successor; the true
      // below makes this one return.
      inner->restart();
      return true;
    });
    const bool restarted = co_await std::move(looking);
    if (restarted) co_return;
  }
}

}  // namespace

// IPv6 goes in brackets, so that its own colons stay apart from the one before the port; urls()
// relies on this form.
std::string SocketAddr::to_string() const {
  if (ip.is_v4()) return ip.to_string() + ":" + std::to_string(port);
  return "[" + ip.to_string() + "]:" + std::to_string(port);
}

// The caller holds state_lock. Resetting the pointer drops only this side's hold: the watch keeps
// its copy of the flag and reads it after its sleep.
void Inner::stop_all() {
  for (auto& task : state.tasks)
    task->stop();
  state.tasks.clear();
  if (state.watch) state.watch->store(true);
  state.watch.reset();
}

// Builds the listeners anew from state.config. Call it with state_lock held and off the runtime's
// threads, from which no listener may be stopped. The old sockets close first, so the same port
// can be bound again. The generation goes up even when the remote control is switched off.
void Inner::restart() {
  stop_all();
  state.chosen.clear();
  ++state.generation;
  const Config& config = state.config;
  if (!config.on) {
    state.status = status::Off{};
    return;
  }

  std::vector<IpAddr> chosen;
  try {
    chosen = addrs::chosen(config.listen, jvr_engine::net::adapters());
  } catch (const std::exception&) {
    chosen.clear();
  }
  // Started before the checks below can return, so a blank setting is still watched when there is
  // no address or no certificate. state.chosen is then empty, and the first look that finds an
  // address restarts.
  if (kiln_text::trim_ascii(config.listen).empty()) {
    state.watch = std::make_shared<std::atomic<bool>>(false);
    // A watch that throws no longer follows the addresses; the listeners it made stay.
    kiln_tasks::spawn(executor, "remote watch", watch(weak_from_this(), state.watch),
                      jvr_crash::logs::log_fault);
  }
  if (chosen.empty()) {
    state.status = status::NoAddress{};
    return;
  }

  // The names handed on for the certificate: each address chosen above, besides the host names.
  std::vector<std::string> names{"localhost"};
  if (auto host = addrs::host_name()) names.push_back(*host);
  for (const auto& ip : chosen)
    names.push_back(ip.to_string());
  auto identity = tls::identity(dir, names);
  if (!identity) {
    remote_log().warn("remote control: no certificate: {}", identity.error());
    state.status = status::Failed{identity.error()};
    return;
  }
  state.fingerprint = identity->fingerprint;

  // The last failure, reported only when no address could be served; one listener that works
  // outweighs the others' errors.
  std::optional<Status> pending;
  std::vector<tcp::acceptor> kept;
  for (const auto& ip : chosen) {
    const tcp::endpoint endpoint(asio_address(ip), config.port);
    tcp::acceptor acceptor(executor);
    std::error_code ec;
    acceptor.open(endpoint.protocol(), ec);
    // Our own connections of a moment ago, in TIME_WAIT, must not hold the port.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    // Keeps the IPv6 socket off IPv4 traffic, so that both can listen at the same port; it has to
    // be set before bind.
    if (!ec && endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
    if (!ec) acceptor.bind(endpoint, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
      if (ec == asio::error::address_in_use) {
        pending = status::PortTaken{config.port};
      } else {
        pending = status::Failed{ec.message()};
      }
      continue;
    }
    kept.push_back(std::move(acceptor));
  }

  std::vector<SocketAddr> bound;
  const http::State requests{config.hosts, weak_from_this(), state.generation};
  for (auto& acceptor : kept) {
    std::error_code ec;
    const auto local = acceptor.local_endpoint(ec);
    if (!ec) acceptor.non_blocking(true, ec);
    if (ec) continue;
    auto check = [hosts = config.hosts](std::string_view host) {
      return addrs::host_allowed(host, hosts);
    };
    state.tasks.push_back(tls::Listener::start(std::move(acceptor), identity->context, check,
                                               http::router(requests)));
    bound.push_back(SocketAddr{http::ip_of(local.address()), local.port()});
  }
  remote_log().info("remote control: listening on {}", address_list(bound));
  // The whole choice, addresses that failed to bind included, since the watch compares it with a
  // fresh choice.
  state.chosen = std::move(chosen);
  if (!bound.empty()) {
    state.status = status::Listening{std::move(bound)};
  } else if (pending) {
    state.status = std::move(*pending);
  } else {
    state.status = status::NoAddress{};
  }
}

// The last handle stops the service: listeners close, the watch ends. Stopping needs the
// runtime's threads, so the runtime lives at least as long.
struct Remote::Owner {
  Owner(std::shared_ptr<jvr_engine::rt::Runtime> runtime, std::shared_ptr<Inner> inner)
      : runtime(std::move(runtime)), inner(std::move(inner)) {}
  Owner(const Owner&) = delete;
  Owner& operator=(const Owner&) = delete;
  ~Owner() {
    std::lock_guard lock(inner->state_lock);
    inner->stop_all();
  }

  // Members are destroyed in reverse order, so inner goes before the runtime.
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  std::shared_ptr<Inner> inner;
};

// Listens nowhere yet: the first apply() does that. The executor is taken before the runtime is
// moved into the owner.
Remote Remote::make(std::filesystem::path dir, jvr_ipc::Sink sink,
                    std::shared_ptr<jvr_engine::rt::Runtime> runtime, TextsProvider texts) {
  auto inner = std::make_shared<Inner>(runtime->executor(), std::move(sink), std::move(dir));
  inner->texts = std::move(texts);
  return Remote(std::make_shared<Owner>(std::move(runtime), std::move(inner)));
}

void Remote::apply(Config config) const {
  Inner& inner = *owner_->inner;
  std::lock_guard lock(inner.state_lock);
  // The same settings again leave the listeners alone. An unset status marks the first call, which
  // has to run even when the config equals the default one.
  if (inner.state.status && inner.state.config == config) return;
  inner.state.config = std::move(config);
  inner.restart();
}

Status Remote::status() const {
  std::lock_guard lock(owner_->inner->state_lock);
  return owner_->inner->state.status.value_or(status::Off{});
}

// Lowest addrs::rank first; equal ranks keep the order in which they were bound. status() has let
// go of the lock by then, so the sort works on a copy.
std::vector<std::string> Remote::urls() const {
  const Status now = status();
  const auto* listening = std::get_if<status::Listening>(&now);
  if (!listening) return {};
  std::vector<SocketAddr> shown = listening->bound;
  std::ranges::stable_sort(shown, {}, [](const SocketAddr& a) { return addrs::rank(a.ip); });
  std::vector<std::string> urls;
  for (const auto& address : shown)
    urls.push_back("https://" + address.to_string() + "/");
  return urls;
}

// restart() sets this once it has a certificate and does not clear it, so it outlasts a switch to
// off.
std::optional<std::string> Remote::fingerprint() const {
  std::lock_guard lock(owner_->inner->state_lock);
  return owner_->inner->state.fingerprint;
}

std::uint64_t Remote::generation() const {
  std::lock_guard lock(owner_->inner->state_lock);
  return owner_->inner->state.generation;
}

std::vector<devices::Device> Remote::devices() const {
  std::lock_guard lock(owner_->inner->devices_lock);
  return owner_->inner->devices.list();
}

void Remote::remove(std::string_view id) const {
  std::lock_guard lock(owner_->inner->devices_lock);
  owner_->inner->devices.remove(id, devices::now_seconds());
}

std::string Remote::start_pairing() const {
  std::lock_guard lock(owner_->inner->pairing_lock);
  return owner_->inner->pairing.start(pairing::Clock::now());
}

void Remote::stop_pairing() const {
  std::lock_guard lock(owner_->inner->pairing_lock);
  owner_->inner->pairing.stop();
}

// Both halves are read under one lock, so the code and the paired phone belong to the same moment.
Remote::Offer Remote::pairing() const {
  std::lock_guard lock(owner_->inner->pairing_lock);
  const auto& pairing = owner_->inner->pairing;
  return Offer{pairing.shown(pairing::Clock::now()), pairing.paired};
}

}  // namespace jvr_remote
