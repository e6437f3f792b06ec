/*
 * Starts the torrent engine, keeps count of the calls inside it and shuts it down in order.
 * Starting turns the configuration into a few switches, builds libtorrent's settings from them,
 * opens the session and reads from its first alerts which ports it got. A remembered port that
 * can't be opened again is given up for a new one. The saved torrents are then restored, and a
 * watch begins that pumps the alerts and reads the state. Stopping first refuses new calls and
 * waits for running ones, because the session they use is destroyed at the end.
 */
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <system_error>

#include <libtorrent/alert_types.hpp>
#include <libtorrent/error_code.hpp>
#include <libtorrent/ip_filter.hpp>
#include <libtorrent/session_params.hpp>
#include <libtorrent/settings_pack.hpp>

#include "files/whole_file.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_torrent/blocklist.hpp"
#include "jvr_torrent/saved.hpp"
#include "session/impl.hpp"
#include "session/resume.hpp"

namespace jvr_torrent {

namespace {

spdlog::logger& session_log() {
  return jvr_crash::logs::logger("jvr_torrent");
}

// libtorrent opens one socket per local address and would give each its own port for port 0:
// the system chooses one here that TCP and UDP both have free on every address.
std::uint16_t free_port() {
  // Each attempt lets the system choose a TCP port and then tries the same number for UDP. If UDP
  // has it in use, both sockets are closed and a new pair is tried. After 20 failures the result
  // is 0, which leaves the choice to whoever binds it.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int tcp = ::socket(AF_INET6, SOCK_STREAM, 0);
    const int udp = ::socket(AF_INET6, SOCK_DGRAM, 0);
    // Turning this option off lets the IPv6 socket cover IPv4 as well, so a port taken on either
    // one makes the bind fail.
    const int off = 0;
    ::setsockopt(tcp, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    ::setsockopt(udp, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    // getsockname overwrites the address with the port the system chose, and the UDP bind after it
    // relies on that. The order of the three calls in the condition therefore matters.
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(tcp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(tcp, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        ::bind(udp, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      port = ntohs(address.sin6_port);
    }
    ::close(tcp);
    ::close(udp);
    if (port != 0) return port;
  }
  return 0;
}

// The configuration reduced to what the network code asks about. start fills it so that a proxy
// turns off both the DHT and incoming connections.
struct Switches {
  bool proxied = false;
  bool ipv4_only = false;
  std::optional<std::string> bind_ip;
  bool dht_on = false;
  bool incoming_on = false;
};

std::string endpoint_text(const std::string& address, int port) {
  if (address.find(':') != std::string::npos) return "[" + address + "]:" + std::to_string(port);
  return address + ":" + std::to_string(port);
}

// Every address is "[::]" with the IPv4 twin libtorrent needs for its own IPv4 socket.
std::string listen_interfaces(const Switches& on, std::uint16_t port) {
  const auto p = std::to_string(port);
  if (on.bind_ip) return endpoint_text(*on.bind_ip, port);
  if (on.ipv4_only) return "0.0.0.0:" + p;
  return "0.0.0.0:" + p + ",[::]:" + p;
}

std::string joined_nodes(const Config& config) {
  std::string out;
  for (const auto& node : bootstrap_nodes(config)) {
    if (!out.empty()) out += ',';
    out += node;
  }
  return out;
}

// Fails in one case: a proxy is configured and its address does not parse. Without a proxy it
// yields a pack, which start counts on when it calls this a second time.
std::expected<lt::settings_pack, TorrentError> settings_for(const Config& config,
                                                            const Switches& on,
                                                            std::uint16_t port) {
  lt::settings_pack pack;
  // Tracker, DHT and peer alerts carry the peers a magnet look-up is shown to have found.
  pack.set_int(lt::settings_pack::alert_mask,
               lt::alert_category::error | lt::alert_category::status |
                   lt::alert_category::storage | lt::alert_category::tracker |
                   lt::alert_category::dht | lt::alert_category::peer);
  pack.set_str(lt::settings_pack::user_agent, kClientName);
  pack.set_str(lt::settings_pack::peer_fingerprint, lt::generate_fingerprint("SK", 1, 0, 0, 0));
  pack.set_bool(lt::settings_pack::enable_dht, on.dht_on);
  if (on.dht_on) pack.set_str(lt::settings_pack::dht_bootstrap_nodes, joined_nodes(config));
  // Local discovery and port mapping are also off when a bind address is set. Port mapping needs
  // incoming connections as well, so a proxy rules it out through that switch.
  pack.set_bool(lt::settings_pack::enable_lsd, !on.proxied && config.lsd && !config.bind);
  const bool upnp = on.incoming_on && config.upnp && !config.bind;
  pack.set_bool(lt::settings_pack::enable_upnp, upnp);
  pack.set_bool(lt::settings_pack::enable_natpmp, upnp);
  pack.set_bool(lt::settings_pack::enable_incoming_tcp, on.incoming_on);
  pack.set_bool(lt::settings_pack::enable_incoming_utp, on.incoming_on);
  // Port 0 is settled to one number before the list is written, so that the IPv4 and IPv6 entries
  // share it. An empty list opens no listen socket, which is the case with incoming connections
  // off.
  pack.set_str(
      lt::settings_pack::listen_interfaces,
      on.incoming_on ? listen_interfaces(on, port == 0 ? free_port() : port) : std::string());
  // A port that is taken fails, rather than one address moving to the next port.
  pack.set_int(lt::settings_pack::max_retry_port_bind, 0);
  // Listening on an address does not decide where outgoing connections leave from, so the bound
  // address is set for them separately.
  if (on.bind_ip) pack.set_str(lt::settings_pack::outgoing_interfaces, *on.bind_ip);
  // Trackers and web seeds on this computer are refused when they are connected to.
  pack.set_bool(lt::settings_pack::ssrf_mitigation, true);
  if (on.proxied) {
    const auto proxy = proxy_address(*config.proxy);
    // The address may hold a password: it never reaches the error.
    if (!proxy) return std::unexpected(engine("the torrent proxy address is not a SOCKS5 address"));
    // SOCKS5 with a password is a type of its own in libtorrent; it is chosen when the proxy
    // address names a user.
    pack.set_int(lt::settings_pack::proxy_type,
                 proxy->user.empty() ? lt::settings_pack::socks5 : lt::settings_pack::socks5_pw);
    pack.set_str(lt::settings_pack::proxy_hostname, proxy->host);
    pack.set_int(lt::settings_pack::proxy_port, proxy->port);
    pack.set_str(lt::settings_pack::proxy_username, proxy->user);
    pack.set_str(lt::settings_pack::proxy_password, proxy->password);
    // Host names are passed to the proxy to resolve, so looking them up does not go through this
    // computer's own DNS.
    pack.set_bool(lt::settings_pack::proxy_hostnames, true);
    pack.set_bool(lt::settings_pack::proxy_peer_connections, true);
    pack.set_bool(lt::settings_pack::proxy_tracker_connections, true);
    // Trackers are told this loopback address in the announce instead of one of the computer's
    // own.
    pack.set_str(lt::settings_pack::announce_ip, "127.0.0.1");
  }
  return pack;
}

// The "jvr:<first>-<last>" ranges of the converted list, which the converter makes of at most
// kMaxInflated bytes of a published list.
std::optional<lt::ip_filter> blocklist_filter(const std::filesystem::path& path) {
  // No result means the list could not be read. A list that was read but held no usable line gives
  // an empty filter instead.
  const auto text = files::whole_file(path, blocklist::kMaxInflated);
  if (!text) return std::nullopt;
  lt::ip_filter filter;
  std::string_view rest = *text;
  while (!rest.empty()) {
    // The last line may lack a newline. For "a\nb" the first turn takes "a" and leaves "b"; the
    // second finds no newline, takes "b" and leaves nothing, which ends the loop.
    const auto end = rest.find('\n');
    const auto line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto range = blocklist::range(line);
    if (!range) continue;
    lt::error_code first_error;
    lt::error_code last_error;
    const auto first = lt::make_address(blocklist::ip_text(range->first), first_error);
    const auto last = lt::make_address(blocklist::ip_text(range->second), last_error);
    // A rule needs both ends in one address family, so a range that mixes them is skipped like one
    // that does not parse, and the lines after it still count.
    if (first_error || last_error || first.is_v4() != last.is_v4()) continue;
    filter.add_rule(first, last, lt::ip_filter::blocked);
  }
  return filter;
}

// What the session's first alerts say about its sockets. A failure and an open TCP socket can both
// be present, for example when one address got its port and the other did not, so start checks
// both.
struct Listening {
  std::optional<lt::tcp::endpoint> tcp;
  std::optional<lt::udp::endpoint> udp;
  // The first TCP failure, as "{error}".
  std::optional<std::string> failed;
};

// The listen sockets are opened before any call the session answers returns, so their alerts
// are all there after one.
Listening listening_of(lt::session& session, std::uint16_t wanted) {
  (void)session.is_listening();
  Listening out;
  std::vector<lt::alert*> alerts;
  // Takes these alerts out of the queue, so a later pump does not see them. It runs before restore
  // adds torrents, so no alert of a restored torrent is lost here.
  session.pop_alerts(&alerts);
  for (const auto* alert : alerts) {
    if (const auto* ok = lt::alert_cast<lt::listen_succeeded_alert>(alert)) {
      const bool tcp = ok->socket_type == lt::socket_type_t::tcp;
      const bool utp = ok->socket_type == lt::socket_type_t::utp;
      // libtorrent moves an address whose port is taken to one the system picks.
      if (tcp && wanted != 0 && ok->port != wanted && !out.failed) {
        out.failed = std::make_error_code(std::errc::address_in_use).message();
      }
      // The socket on every address wins over the IPv4 one.
      if (tcp && (!out.tcp || ok->address.is_v6()))
        out.tcp = lt::tcp::endpoint(ok->address, ok->port);
      if (utp && (!out.udp || ok->address.is_v6()))
        out.udp = lt::udp::endpoint(ok->address, ok->port);
    } else if (const auto* failed = lt::alert_cast<lt::listen_failed_alert>(alert)) {
      // Failures other than a port in use are not kept here; they show as a missing TCP socket.
      if (failed->socket_type == lt::socket_type_t::tcp && !out.failed &&
          failed->error.value() == EADDRINUSE) {
        out.failed = failed->error.message();
      }
    }
  }
  return out;
}

// libtorrent opens a socket per local address; the log names the address they stand for.
std::string every_address(const Switches& on, std::uint16_t port) {
  if (on.bind_ip) return endpoint_text(*on.bind_ip, port);
  return endpoint_text(on.ipv4_only ? "0.0.0.0" : "::", port);
}

// The ports come from the sockets that were opened, not from the configuration, so the log also
// holds after a port was chosen by the system.
void log_network(const Listening& listening, const Switches& on, bool saved_dht) {
  auto& log = session_log();
  if (!listening.tcp) {
    log.info("torrents: not listening for peers (Torrent settings or a proxy)");
  } else {
    const auto port = listening.tcp->port();
    if (!on.bind_ip && !on.ipv4_only) {
      log.info("torrents: listening for peers on TCP port {} (every address, IPv4 and IPv6: {})",
               port, every_address(on, port));
    } else {
      log.info("torrents: listening for peers on TCP {}", every_address(on, port));
    }
  }
  if (on.dht_on && listening.udp) {
    log.info("torrents: DHT on UDP {}, starting from {}", every_address(on, listening.udp->port()),
             saved_dht ? "the nodes the last session saved, and the bootstrap nodes"
                       : "the bootstrap nodes");
  }
}

// The saved state is read first because it replaces the whole object; settings or a filter set
// before it would be lost. Just the DHT part is read, so old settings do not come back.
lt::session_params params_for(lt::settings_pack pack, const std::optional<std::string>& saved_dht,
                              const std::optional<lt::ip_filter>& filter) {
  lt::session_params params;
  if (saved_dht) {
    params = lt::read_session_params(
        lt::span<const char>(saved_dht->data(), static_cast<std::ptrdiff_t>(saved_dht->size())),
        lt::session_handle::save_dht_state);
  }
  params.settings = std::move(pack);
  if (filter) params.ip_filter = *filter;
  return params;
}

struct Created {
  std::unique_ptr<lt::session> session;
  Listening listening;
};

// A constructor that throws becomes an error text, so start can return it as a TorrentError of its
// own.
std::expected<Created, std::string> create(lt::session_params params, std::uint16_t wanted) {
  try {
    auto session = std::make_unique<lt::session>(std::move(params));
    auto listening = listening_of(*session, wanted);
    return Created{std::move(session), std::move(listening)};
  } catch (const std::exception& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace

std::expected<std::shared_ptr<Torrents>, TorrentError> Torrents::start(Config config) {
  std::error_code io;
  std::filesystem::create_directories(config.folder, io);
  if (io) return std::unexpected(engine(io.message()));
  auto impl = std::make_unique<Impl>();
  impl->session_dir = config.folder / "session";
  std::filesystem::create_directories(impl->session_dir, io);
  impl->renames.load_into_memory(impl->session_dir);

  Switches on;
  on.proxied = config.proxy.has_value();
  on.ipv4_only = config.bind && config.bind->v4_only();
  if (config.bind) on.bind_ip = config.bind->address;
  on.dht_on = config.dht && !on.proxied;
  on.incoming_on = config.incoming && !on.proxied;
  // A remembered port is looked up when none is configured and no proxy is in use.
  const auto saved = !on.proxied && !config.port ? saved_port(config.folder) : std::nullopt;

  std::optional<lt::ip_filter> filter;
  if (config.blocklist) filter = blocklist_filter(*config.blocklist);
  prepare_saved(impl->session_dir, on.proxied);
  const auto saved_dht_state = on.dht_on ? saved_dht(config.folder) : std::nullopt;
  std::filesystem::create_directories(config.folder / "unsorted", io);

  const std::uint16_t port = config.port ? *config.port : saved.value_or(0);
  auto pack = settings_for(config, on, port);
  if (!pack) return std::unexpected(pack.error());
  auto created = create(params_for(*pack, saved_dht_state, filter), port);
  // The retry is for a remembered port; a configured one is not exchanged for another.
  if (created && on.incoming_on && saved &&
      (created->listening.failed || !created->listening.tcp)) {
    session_log().warn("torrents: can't listen on port {} again ({}); taking another one", port,
                       created->listening.failed.value_or("no listener opened"));
    // The first session is destroyed before the next is created, so its sockets are closed and the
    // two never run side by side.
    created->session.reset();
    // Reading the result without a check holds here: settings_for fails just for a bad proxy
    // address, and incoming connections are on only without a proxy.
    created = create(params_for(*settings_for(config, on, 0), saved_dht_state, filter), 0);
  }
  if (!created) return std::unexpected(engine(created.error()));
  log_network(created->listening, on, saved_dht_state.has_value());

  if (created->listening.tcp) impl->port = created->listening.tcp->port();
  // The port is written when none was remembered or a different one was opened, so an unchanged
  // port causes no write.
  if (on.incoming_on && !config.port && impl->port && saved != impl->port) {
    files::write_whole(config.folder / kListenPortFile, std::to_string(*impl->port));
  }
  impl->proxied = on.proxied;
  // The configuration is moved away here, so code below has to read it through impl.
  impl->config = std::move(config);
  impl->session = std::move(created->session);
  resume::restore(*impl);

  // The watch callback keeps this plain pointer. Moving the unique_ptr into Torrents leaves the
  // object where it is, and stop closes the watch before it resets the session the callback uses.
  auto* raw = impl.get();
  auto first = read_all(*raw->session, raw->samples, {});
  raw->watch.emplace(watch::Watch::start(
      [raw](const watch::Asked& asked) {
        raw->pump();
        return read_all(*raw->session, raw->samples, asked);
      },
      std::move(first)));
  return std::make_shared<Torrents>(std::move(impl));
}

// Each call that gets true must be matched by one leave, or stop waits without end. A refused call
// was not counted and must not call leave.
bool enter(Torrents::Impl& impl) {
  std::lock_guard guard(impl.uses_lock);
  if (impl.closing) return false;
  ++impl.uses;
  return true;
}

void leave(Torrents::Impl& impl) {
  std::lock_guard guard(impl.uses_lock);
  if (--impl.uses == 0) impl.uses_ended.notify_all();
}

TorrentError thrown_error(const std::exception& error) {
  // A handle whose torrent has left the session throws this libtorrent error, so it is reported as
  // an unknown torrent rather than as a failure of the engine.
  if (const auto* failed = dynamic_cast<const lt::system_error*>(&error);
      failed && failed->code() == lt::error_code(lt::errors::invalid_torrent_handle)) {
    return TorrentError(TorrentError::Unknown{});
  }
  return engine(error.what());
}

TorrentError stopped_error() {
  return engine("the torrent session stopped");
}

Torrents::Torrents(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Torrents::~Torrents() {
  stop();
}

void Torrents::stop() {
  auto& impl = *impl_;
  // The destructor calls stop too, so after an explicit stop this second call has to return before
  // it touches the session that is gone.
  if (impl.stopped) return;
  impl.stopped = true;
  close();
  {
    // The engine goes once no call is in it.
    std::unique_lock guard(impl.uses_lock);
    // close has set the flag already, so no new call can enter and the count can only fall.
    impl.uses_ended.wait(guard, [&] { return impl.uses == 0; });
  }
  if (impl.watch) impl.watch->close();
  // The records, and below them the DHT state, are read from the live session, so both steps come
  // before it is paused and reset.
  resume::save_and_wait(impl);
  if (impl.session->is_dht_running()) {
    const auto state = impl.session->session_state(lt::session_handle::save_dht_state);
    const auto bytes = lt::write_session_params_buf(state, lt::session_handle::save_dht_state);
    files::write_whole(impl.config.folder / kDhtFile, std::string_view(bytes.data(), bytes.size()));
  }
  impl.session->pause();
  impl.session.reset();
}

void Torrents::close() {
  auto& impl = *impl_;
  // Look-ups waiting for peers see `closing` and end.
  std::lock_guard guard(impl.uses_lock);
  // Set under the lock that enter takes, so a call is either counted before this point or refused
  // after it.
  impl.closing = true;
  impl.events.notify_all();
}

const std::filesystem::path& Torrents::session_dir() const {
  return impl_->session_dir;
}
bool Torrents::proxied() const {
  return impl_->proxied;
}
std::optional<std::uint16_t> Torrents::listen_port() const {
  return impl_->port;
}

}  // namespace jvr_torrent
