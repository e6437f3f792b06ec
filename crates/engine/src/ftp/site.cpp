/*
 * Builds a site from an address and its options, opens logged-in control connections to it and
 * keeps idle ones for reuse. The make function settles login, path, TLS mode and port once;
 * connect then collects the addresses, drops those the route refuses and tries the rest in turn
 * through open. That method takes one connection through TLS, greeting, login and binary mode, in
 * an order the protocol dictates. The idle pool is shared state under a lock: put_back adds at the
 * end and take removes from the end.
 */
#include "jvr_engine/ftp/site.hpp"

#include <algorithm>

#include "client.hpp"
#include "failure.hpp"
#include "jvr_engine/dns/lookup.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/net/connect.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::ftp {
namespace {

using failure::Error;
using failure::NetKind;

// An entry parked for exactly this long already counts as stale in take.
constexpr auto kIdleLife = std::chrono::seconds(30);

}  // namespace

Site::Site() = default;
Site::~Site() = default;

std::expected<std::shared_ptr<Site>, Error> Site::make(const url::Url& address,
                                                       const http::Headers& headers,
                                                       const SiteOptions& options) {
  // The site must be owned by a shared_ptr, because transfers get hold of it through
  // shared_from_this.
  auto site = std::make_shared<Site>();
  if (address.scheme() == "ftps") {
    site->tls = TlsMode::Implicit;
  } else if (address.scheme() == "ftpes") {
    site->tls = TlsMode::Explicit;
  }
  if (address.host().empty())
    return std::unexpected(net(NetKind::Connect, "the address has no server"));
  site->host = std::string(address.host_name());

  std::optional<Login> login;
  // The headers are consulted only when the address carries no password; a login found there
  // replaces the address's user name too.
  if (!address.password()) login = header_login(headers);
  if (login) {
    site->user = std::move(login->user);
    site->password = std::move(login->password);
  } else {
    site->user = kiln_text::lossy_utf8(url::percent_decode(address.username()));
    site->password = kiln_text::lossy_utf8(url::percent_decode(address.password().value_or("")));
  }
  // With no password, an empty name, "ftp" and "anonymous" all become the anonymous login. Another
  // name without a password is sent as it is.
  if (site->password.empty() &&
      (site->user.empty() || site->user == "ftp" || site->user == "anonymous")) {
    site->user = "anonymous";
    site->password = "jvr@";
  }

  std::string_view path = address.path();
  // One slash goes, so the path is relative to the login directory: "/a/b.iso" gives "a/b.iso",
  // while "//a/b.iso" stays absolute as "/a/b.iso".
  if (path.starts_with('/')) path.remove_prefix(1);
  // The type suffix is cut before decoding, so a file name with an encoded semicolon, as in
  // "a%3Btype=x", is kept whole.
  if (auto type = path.rfind(";type="); type != std::string_view::npos) path = path.substr(0, type);
  site->path = kiln_text::lossy_utf8(url::percent_decode(path));

  if (site->tls != TlsMode::Plain) {
    auto config = tls::client_config(options.roots);
    if (!config) return std::unexpected(net(NetKind::Tls, config.error().text));
    site->tls_connector = std::move(*config);
  }
  // An explicit port wins. Only implicit TLS defaults to 990; explicit TLS starts on the plain
  // port 21.
  site->port = address.port().value_or(site->tls == TlsMode::Implicit ? 990 : 21);
  // Assigns the options part of the site alone; the fields set above are not part of the argument.
  static_cast<SiteOptions&>(*site) = options;
  return site;
}

// A literal address needs no look-up, and a pinned host comes before DNS. The name is compared
// with the pins without regard to ASCII case.
asio::awaitable<std::expected<std::vector<net::IpAddr>, Error>> Site::addresses() const {
  if (auto ip = net::IpAddr::parse(host)) co_return std::vector<net::IpAddr>{*ip};
  for (const auto& pin : pins) {
    if (kiln_text::same_ascii(pin.host, host)) co_return pin.addresses;
  }
  // One plain look-up: no connect race, so the server sees no probing connection.
  auto look_up = dns::lookup(host, dns, port, roots, route);
  auto found = co_await rt::with_timeout(std::move(look_up), connect_timeout);
  if (!found) co_return std::unexpected(timed_out());
  if (!*found) co_return std::unexpected(net(NetKind::Connect, found->error().text()));
  std::vector<net::IpAddr> ips = std::move(**found);
  co_return ips;
}

asio::awaitable<std::expected<std::unique_ptr<client::Control>, Error>> Site::connect() const {
  Error last = net(NetKind::Connect, "the server's name has no address");
  auto found = co_await addresses();
  if (!found) co_return std::unexpected(found.error());
  std::vector<net::IpAddr> ips = std::move(*found);
  if (!ips.empty()) {
    // Checked before the erase, since the first address may be gone afterwards and its refusal is
    // what gets reported. If one address is still allowed, the refusals of the others are dropped.
    auto refused = route.check(ips.front());
    std::erase_if(ips, [this](const net::IpAddr& ip) { return !route.check(ip).has_value(); });
    if (ips.empty() && !refused) co_return std::unexpected(Error::Adapter{refused.error()});
  }
  if (const auto* down = route.get_if<net::Route::Unavailable>()) {
    net::NetError error = net::NetError::Down{down->text};
    co_return std::unexpected(Error::Adapter{std::move(error)});
  }
  for (const auto& ip : ips) {
    auto opening = open(ip);
    // The limit covers the whole opening, login included, and starts afresh for each address:
    // three silent addresses take up to three times connect_timeout.
    auto opened = co_await rt::with_timeout(std::move(opening), connect_timeout);
    if (!opened) {
      last = timed_out();
      continue;
    }
    if (*opened) co_return std::move(**opened);
    // Only network errors move on to the next address. A server's own answer, such as 530 to the
    // login, or a refusal by the route ends the loop.
    if (!opened->error().is<Error::Net>()) co_return std::unexpected(opened->error());
    last = opened->error();
  }
  co_return std::unexpected(std::move(last));
}

asio::awaitable<std::expected<std::unique_ptr<client::Control>, Error>> Site::open(
    net::IpAddr address) const {
  const asio::ip::tcp::endpoint target(net::to_asio(address), port);
  // Implicit TLS is turned down on a specific route before a socket is opened.
  if (tls == TlsMode::Implicit && !route.is_any()) {
    net::NetError error = net::NetError::NotSupported{route.label().value_or(""), "ftps://"};
    co_return std::unexpected(Error::Adapter{std::move(error)});
  }
  auto socket = co_await net::tcp_connect(target, route);
  if (!socket) {
    if (socket.error().refusal) co_return std::unexpected(Error::Adapter{*socket.error().refusal});
    co_return std::unexpected(net(NetKind::Connect, socket.error().text()));
  }
  auto control = std::make_unique<client::Control>(client::Stream(std::move(*socket)), host, route,
                                                   tls_connector);
  // With implicit TLS the handshake precedes the greeting, as the server speaks TLS from the first
  // byte. With explicit TLS the greeting arrives in plain text and the upgrade follows it. Either
  // way the login comes after TLS is up, so the password does not travel in the clear.
  if (tls == TlsMode::Implicit) {
    auto shook = co_await control->handshake();
    if (!shook) co_return std::unexpected(failure(shook.error(), NetKind::Connect));
  }
  auto welcomed = co_await control->welcome();
  if (!welcomed) co_return std::unexpected(failure(welcomed.error(), NetKind::Connect));
  if (tls == TlsMode::Explicit) {
    auto upgraded = co_await control->upgrade();
    if (!upgraded) co_return std::unexpected(failure(upgraded.error(), NetKind::Connect));
  }
  if (tls != TlsMode::Plain) {
    auto protected_data = co_await control->protect();
    if (!protected_data)
      co_return std::unexpected(failure(protected_data.error(), NetKind::Connect));
  }
  auto logged_in = co_await control->login(user, password);
  if (!logged_in) co_return std::unexpected(failure(logged_in.error(), NetKind::Connect));
  // Binary type makes the server send the bytes unchanged; in ASCII type line ends may be
  // converted, and sizes and offsets would no longer fit.
  auto typed = co_await control->expect("TYPE I", 200);
  if (!typed) co_return std::unexpected(failure(typed.error(), NetKind::Connect));

  if (!passive) {
    control->set_mode(client::DataMode::Active, read_timeout);
  } else if (epsv.load()) {
    control->set_mode(client::DataMode::Extended, read_timeout);
  } else {
    control->set_mode(client::DataMode::Passive, read_timeout);
  }
  co_return control;
}

std::unique_ptr<client::Control> Site::take() {
  std::vector<Parked> stale;
  std::unique_ptr<client::Control> taken;
  {
    std::lock_guard guard(idle.lock);
    const auto now = Clock::now();
    // Parked in time order: the stale ones are the front.
    auto young = std::ranges::find_if(
        idle.entries, [now](const Parked& parked) { return now - parked.since < kIdleLife; });
    // The stale entries are moved out first, then their emptied places are erased. The vector that
    // receives them is declared outside the locked block, so it outlives the guard.
    stale.assign(std::make_move_iterator(idle.entries.begin()), std::make_move_iterator(young));
    idle.entries.erase(idle.entries.begin(), young);
    if (!idle.entries.empty()) {
      // The newest entry is taken, as it has been idle for the shortest time.
      taken = std::move(idle.entries.back().control);
      idle.entries.pop_back();
    }
  }
  return taken;  // the stale ones close here, outside the lock
}

// A null connection is ignored, and one that finds the pool full is closed instead of parked. The
// time is read under the lock, which keeps the entries in the time order that take depends on.
void Site::put_back(std::unique_ptr<client::Control> control) {
  if (!control) return;
  std::lock_guard guard(idle.lock);
  if (idle.entries.size() < idle_limit)
    idle.entries.push_back(Parked{std::move(control), Clock::now()});
}

}  // namespace jvr_engine::ftp
