/*
 * Runs an HTTP proxy on the loopback address that sends traffic out by whatever route its source
 * currently gives. The accept loop gives each client a Tunnel and a strand, and the tunnel's
 * coroutine reads one request head, checks the login, connects to the target and then copies bytes
 * both ways. Running tunnels are kept in a set under a mutex, so a route change can close them
 * from another thread. Everything runs on one io_context served by two threads, which the
 * destructor stops and joins.
 */
#include "jvr_tools/relay.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/dns/lookup.hpp"
#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/random.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/hex.hpp"
#include "relay/http_head.hpp"

namespace jvr_tools::relay {
namespace {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

constexpr std::size_t read_size = 4096;
// Covers the whole request head, not each read, so a client that sends a byte at a time is still
// cut off.
constexpr auto head_limit = std::chrono::seconds(30);
// Applies to each address in turn, so a host with three silent addresses can take 30 seconds to
// fail.
constexpr auto connect_limit = std::chrono::seconds(10);

constexpr std::string_view established = "HTTP/1.1 200 Connection established\r\n\r\n";
constexpr std::string_view refused_login =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
    "realm=\"JVR\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// One client's connection; closed from outside when the route changes.
struct Tunnel {
  // Both sockets share the client's strand. The member is read through this because the parameter
  // of the same name has already been moved from.
  explicit Tunnel(tcp::socket client)
      : client(std::move(client)), upstream(this->client.get_executor()) {}
  // Must stay declared before upstream, whose initializer asks it for the executor.
  tcp::socket client;
  tcp::socket upstream;
  // Errors are dropped, so closing twice does no harm. Pending reads and writes end with an error,
  // which is how the tunnel's coroutine learns of it.
  void close() {
    std::error_code ec;
    client.close(ec);
    upstream.close(ec);
  }
};

// A head, and what came after it; none at the end of the stream or past the size limit.
asio::awaitable<std::optional<std::string>> read_head(tcp::socket& socket, std::string& buffer) {
  while (true) {
    // The whole buffer is searched before each read, so a terminator split over two reads is
    // found, and a head left over from an earlier read is returned without waiting for the socket.
    const auto end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::optional<std::string> head(buffer.substr(0, end + 4));
      buffer.erase(0, end + 4);
      co_return std::move(head);
    }
    // The limit stops further reading rather than measuring the head: at exactly 65536 bytes one
    // more read of up to 4096 is still made.
    if (buffer.size() > head_size_limit) co_return std::nullopt;
    char chunk[read_size];
    std::error_code ec;
    const auto got = co_await socket.async_read_some(asio::buffer(chunk),
                                                     asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    buffer.append(chunk, got);
  }
}

// Holds only a view, so the caller must keep the text alive until this finishes. Errors are
// swallowed; a broken socket shows itself at the next read or write.
asio::awaitable<void> write_text(tcp::socket& socket, std::string_view text) {
  std::error_code ec;
  co_await asio::async_write(socket, asio::buffer(text.data(), text.size()),
                             asio::redirect_error(asio::use_awaitable, ec));
}

// Copies until the end of the stream, then ends the other side's sending.
asio::awaitable<void> copy(tcp::socket& from, tcp::socket& to) {
  char chunk[16384];
  while (true) {
    std::error_code ec;
    const auto got = co_await from.async_read_some(asio::buffer(chunk),
                                                   asio::redirect_error(asio::use_awaitable, ec));
    if (ec) break;
    co_await asio::async_write(to, asio::buffer(chunk, got),
                               asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
  }
  std::error_code ec;
  to.shutdown(tcp::socket::shutdown_send, ec);
}

// The response heads of a plain request, each final one told that the connection closes.
asio::awaitable<void> answer(tcp::socket& upstream, tcp::socket& client) {
  // Kept across heads, because an interim response and the final one may arrive in the same read.
  std::string buffer;
  while (true) {
    const auto head = co_await read_head(upstream, buffer);
    if (!head) co_return;
    const int status = response_status(*head);
    // An interim response such as 100 is followed by another head, so it is passed on and the loop
    // reads again. 101 is final: the protocol changes after it, and its head goes out untouched
    // because it needs its Connection header. A status that does not read counts as 0 and is
    // handled as final.
    if (status >= 100 && status < 200 && status != 101) {
      co_await write_text(client, *head);
      continue;
    }
    const std::string passed = status == 101 ? *head : closing(*head);
    co_await write_text(client, passed);
    break;
  }
  // The start of the body may have come in with the head, and must be sent before the copy
  // continues from the socket.
  if (!buffer.empty()) co_await write_text(client, buffer);
  co_await copy(upstream, client);
}

}  // namespace

struct Relay::Impl {
  asio::io_context context{2};
  // Keeps the threads' run from returning while there is nothing to do.
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::vector<std::jthread> threads;
  tcp::acceptor acceptor{context};
  std::string password;
  std::uint16_t port = 0;
  // Called on the relay's threads, possibly for two tunnels at once, so the callable must allow
  // that.
  RouteSource source;
  // Guards only the set below, and is never held across a co_await.
  std::mutex open_lock;
  std::set<std::shared_ptr<Tunnel>> open;

  // None once connected, else why not. One exit only: GCC 12 destroys locals twice when a
  // coroutine returns from inside a loop.
  asio::awaitable<std::optional<std::string>> connect(Tunnel& tunnel, const Target& target) {
    // Asked anew for each tunnel, so a connection opened after a route change takes the new route.
    const auto chosen = source();
    const auto through = chosen.first.value_or(jvr_engine::net::Route{});
    // Tasks are named, never temporaries inside a co_await: GCC 12 destroys those twice.
    auto look_up =
        jvr_engine::dns::lookup(target.host, chosen.second.value_or(jvr_engine::dns::DnsChoice{}),
                                target.port, {}, through);
    auto found = co_await std::move(look_up);
    std::optional<std::string> failure;
    if (!found) {
      failure = found.error().text();
    } else if (found->empty()) {
      failure = target.host + " has no address";
    }
    // Addresses are tried in order until one connects. The failure check also keeps found from
    // being read when the lookup gave an error.
    for (std::size_t i = 0; !failure && i < found->size(); ++i) {
      const tcp::endpoint endpoint(jvr_engine::net::to_asio((*found)[i]), target.port);
      auto dialing = jvr_engine::rt::with_timeout(jvr_engine::net::tcp_connect(endpoint, through),
                                                  connect_limit);
      auto connected = co_await std::move(dialing);
      // The outer value is empty when the time ran out; the inner one holds the socket or the
      // connect error.
      if (connected && *connected) {
        tunnel.upstream = std::move(**connected);
        break;
      }
      std::string why;
      if (!connected) {
        std::ostringstream where;
        where << endpoint;
        why = where.str() + " didn't answer";
      } else {
        why = connected->error().text();
      }
      // Only the last address's reason is kept. Setting failure earlier would end the loop before
      // the remaining addresses were tried.
      if (i + 1 == found->size()) failure = std::move(why);
    }
    co_return failure;
  }

  asio::awaitable<void> serve(std::shared_ptr<Tunnel> tunnel) {
    std::error_code ec;
    tunnel->client.set_option(tcp::no_delay(true), ec);
    std::string buffer;
    auto reading = jvr_engine::rt::with_timeout(read_head(tunnel->client, buffer), head_limit);
    const auto head = co_await std::move(reading);
    // Too slow and unreadable both end here, with no answer sent.
    if (!head || !*head) co_return;
    // What to answer before any upstream is opened; none when the request may go on.
    std::optional<std::string> refusal;
    std::optional<Target> target;
    const auto request = parse_request(**head);
    if (!request) {
      refusal = reply_text(400, "Bad Request");
    } else if (!authorized(*request, password)) {
      refusal = std::string(refused_login);
    } else {
      target = target_of(*request);
      if (!target) refusal = reply_text(400, "Bad Request");
    }
    if (!refusal) {
      auto connecting = connect(*tunnel, *target);
      const auto failed = co_await std::move(connecting);
      if (failed) refusal = reply_text(502, *failed);
    }
    if (refusal) {
      co_await write_text(tunnel->client, *refusal);
      tunnel->client.shutdown(tcp::socket::shutdown_send, ec);
      co_return;
    }
    tunnel->upstream.set_option(tcp::no_delay(true), ec);
    // A plain request's rewritten head goes upstream, while CONNECT is answered to the client. The
    // text is a named local because write_text keeps only a view of it.
    const std::string first = target->forward ? *target->forward : std::string(established);
    co_await write_text(target->forward ? tunnel->upstream : tunnel->client, first);
    // What the client sent after its head, a body or the first tunnelled bytes, has to go up
    // before copying starts.
    if (!buffer.empty()) co_await write_text(tunnel->upstream, buffer);
    auto upward = copy(tunnel->client, tunnel->upstream);
    auto downward = target->forward ? answer(tunnel->upstream, tunnel->client)
                                    : copy(tunnel->upstream, tunnel->client);
    // The first direction to finish cancels the other, after which run closes both sockets.
    co_await (std::move(upward) || std::move(downward));
  }

  // Registers the tunnel before serving it, so a route change can close it even while its head is
  // being read. The pointer taken by value keeps the tunnel alive; if serve throws, the handler
  // given in accept does the closing and erasing instead.
  asio::awaitable<void> run(std::shared_ptr<Tunnel> tunnel) {
    {
      std::lock_guard lock(open_lock);
      open.insert(tunnel);
    }
    co_await serve(tunnel);
    tunnel->close();
    std::lock_guard lock(open_lock);
    open.erase(tunnel);
  }

  asio::awaitable<void> accept() {
    while (true) {
      std::error_code ec;
      // One strand for each connection keeps its handlers from running on both threads at once.
      auto strand = asio::make_strand(context);
      tcp::socket client(strand);
      co_await acceptor.async_accept(client, asio::redirect_error(asio::use_awaitable, ec));
      if (ec == asio::error::operation_aborted) co_return;
      // Other accept errors, such as running out of descriptors, may last a while; the pause keeps
      // the loop from spinning on them.
      if (ec) {
        asio::steady_timer pause(context, std::chrono::milliseconds(50));
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
        continue;
      }
      const auto peer = client.remote_endpoint(ec);
      if (ec || !peer.address().is_loopback()) continue;
      auto tunnel = std::make_shared<Tunnel>(std::move(client));
      // A tunnel that throws is closed and let go as one that ended.
      auto failed = [this, tunnel](const kiln_tasks::Fault& fault) {
        jvr_crash::logs::log_fault(fault);
        tunnel->close();
        std::lock_guard lock(open_lock);
        open.erase(tunnel);
      };
      kiln_tasks::spawn(strand, "relay tunnel", run(tunnel), std::move(failed));
    }
  }
};

std::expected<std::unique_ptr<Relay>, std::error_code> Relay::start(RouteSource source) {
  auto impl = std::make_unique<Impl>();
  std::error_code ec;
  // Port 0 lets the system choose a free port, which is read back once the acceptor is listening.
  const tcp::endpoint local(asio::ip::address_v4::loopback(), 0);
  impl->acceptor.open(local.protocol(), ec);
  if (!ec) impl->acceptor.bind(local, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(ec);
  impl->port = impl->acceptor.local_endpoint(ec).port();
  std::uint8_t random[18];
  if (!jvr_platform::secure_random(random))
    return std::unexpected(std::make_error_code(std::errc::io_error));
  // The password and the source are read later without a lock, so they must be set before the
  // accept loop and the threads start.
  impl->password = kiln_text::hex_from_bytes(random);
  impl->source = std::move(source);
  impl->work.emplace(impl->context.get_executor());
  // An accept loop that throws takes no more tunnels; those open go on.
  kiln_tasks::spawn(impl->context, "relay accept", impl->accept(), jvr_crash::logs::log_fault);
  for (int i = 0; i < 2; ++i)
    impl->threads.push_back(
        kiln_tasks::start_running(impl->context, "jvr-relay", jvr_crash::logs::log_fault));
  return std::unique_ptr<Relay>(new Relay(std::move(impl)));
}

Relay::Relay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Stopping makes the threads return without waiting for open tunnels, and they must be joined
// before the state they use is destroyed. A relay thread must not run this, as it would have to
// join itself.
Relay::~Relay() {
  impl_->work.reset();
  impl_->context.stop();
  impl_->threads.clear();  // joins
}

// Contains the password, so treat the result as a secret. The user name is arbitrary, since
// authorized ignores it.
std::string Relay::url() const {
  return "http://jvr:" + impl_->password + "@127.0.0.1:" + std::to_string(impl_->port);
}

std::uint16_t Relay::port() const {
  return impl_->port;
}
const std::string& Relay::password() const {
  return impl_->password;
}

void Relay::route_changed() {
  std::lock_guard lock(impl_->open_lock);
  // The sockets belong to the tunnel's strand, so the close is posted there rather than done here.
  // The captured pointer keeps the tunnel alive until then.
  for (const auto& tunnel : impl_->open)
    asio::post(tunnel->client.get_executor(), [tunnel] { tunnel->close(); });
}

}  // namespace jvr_tools::relay
