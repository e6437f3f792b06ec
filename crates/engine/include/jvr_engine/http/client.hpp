#pragma once
// The HTTP client every request of the engine goes through: libcurl transfers driven by one
// multi handle from the asynchronous runtime. Bodies are pulled chunk by chunk; a body nobody
// reads pauses its transfer, so a slow disk slows the server instead of filling memory.
// Include only in asynchronous code: this header brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "jvr_engine/http/client_error.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/net/ip.hpp"
#include "jvr_engine/net/socket_addr.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::http {

struct Request {
  std::string method = "GET";
  url::Url url;
  Headers headers;
  std::optional<std::string> body;
  // Unread body a transfer holds before it pauses; curl's own receive buffer is half of it.
  // Many connections of one download each take less, so that together they hold little.
  std::size_t hold = 512 * 1024;
  // What it holds before its reader first asks, when less than `hold`: a reader that offers a
  // sink on its first ask only copies what landed before into the sink, and the allocator keeps
  // those pages.
  std::size_t early_hold = SIZE_MAX;
  // curl's receive buffer when not half of `hold`.
  std::size_t read_buffer = 0;
};

// Looks a host up for a connection; curl itself never resolves.
using ResolveHook = std::function<asio::awaitable<std::expected<std::vector<net::IpAddr>, Cause>>(
    std::string host)>;
// Prepares every new socket before it connects (binding to an adapter); false refuses it.
using SocketHook = std::function<bool(int fd, int family)>;

struct ClientConfig {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::milliseconds read_timeout{30'000};
  std::chrono::seconds idle_close{15};
  std::size_t max_idle = 8;  // connections kept for reuse
  // A proxy for every request ("http://host:port", "socks5h://…"), with its login.
  std::optional<std::string> proxy;
  std::optional<std::pair<std::string, std::string>> proxy_login;
  // Which requests `proxy` takes, by their address's scheme; the others go out directly.
  bool proxy_http = true;
  bool proxy_https = true;
  // Without `proxy`: asked for each request which proxy takes its address.
  std::function<std::optional<std::string>(const url::Url&)> proxy_of;
  // Extra trusted roots (DER) besides the system's; a CA bundle path overrides the system's.
  std::vector<std::vector<std::uint8_t>> extra_roots;
  ResolveHook resolve;  // none: the system's resolver through getaddrinfo on a blocking worker
  SocketHook prepare_socket;
  // Told how long each new connection took to connect (to the server or to its proxy), its
  // name look-up left out.
  std::function<void(std::chrono::nanoseconds)> connected;
};

class Transfer;

// Where a body's bytes can go straight from curl's buffer, so that they are copied once: the
// reader's own memory instead of the client's. Called on the client's strand; an
// implementation guards what its reader touches meanwhile.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // Copies all of bytes, or none when there is no room now: the transfer then pauses until
  // the reader asks again and room() says yes.
  virtual bool put(std::span<const std::uint8_t> bytes) = 0;
  // The oldest bytes put and not handed out yet, now handed out; empty when none.
  virtual std::span<const std::uint8_t> hand_out() = 0;
  virtual bool room() = 0;
  // False once the reader takes no more bytes: the transfer goes back to its own buffer.
  virtual bool open() = 0;
  // Called, on any thread, when room() may say yes again after a put refused for want of a
  // buffer (starved), and when the sink is stuck.
  virtual void on_room(std::function<void()> wake) { (void)wake; }
  // The last put was refused for want of a buffer, not because the reader is behind: the wait
  // is the sink's, not the server's, and what the transfer holds itself waits with it.
  virtual bool starved() { return false; }
  // Starved while it holds bytes that its reader must move on first: the reader's wait ends as
  // if its time had come.
  virtual bool stuck() { return false; }
};

// An answer whose headers have arrived; its body is read with chunk().
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  std::uint16_t status() const;
  const Headers& headers() const;
  const url::Url& url() const;
  std::optional<net::SocketAddr> remote() const;
  // The body's exact length when the answer declares it.
  std::optional<std::uint64_t> content_length() const;
  // Whether the whole answer has come in without a failure: what the body still gives is in
  // memory already.
  asio::awaitable<bool> arrived() const;

  // The next piece of the body (valid until the next call), an empty span at its end, or the
  // failure. Waits at most the read time-out for data.
  asio::awaitable<std::expected<std::span<const std::uint8_t>, ClientError>> chunk();
  // As chunk, but none when nothing came by `by`; the read time-out still counts from the
  // first call that found no data.
  asio::awaitable<std::expected<std::optional<std::span<const std::uint8_t>>, ClientError>> chunk(
      std::chrono::steady_clock::time_point by);
  // As chunk(by); from the first call that finds none of the client's own buffer left, the
  // body's bytes go to `sink`, and the pieces are the sink's hand-outs. A sink stays for the
  // rest of the body (calls without one keep it).
  asio::awaitable<std::expected<std::optional<std::span<const std::uint8_t>>, ClientError>> chunk(
      std::chrono::steady_clock::time_point by, std::shared_ptr<BodySink> sink);

  explicit Response(std::shared_ptr<Transfer> transfer);

 private:
  std::shared_ptr<Transfer> transfer_;
};

class Driver;
struct Trust;

// How a client follows redirects itself: the policy decides each one; `check` may refuse the
// next address (a route that cannot reach it); `scope` fits the headers to it (credentials stay
// with their host).
struct RedirectRules {
  RedirectPolicy policy;
  std::function<std::optional<ClientError>(const url::Url& next)> check;
  std::function<Headers(const Headers&, const url::Url& from, const url::Url& to)> scope;
};

// One client: its transfers share one connection pool. Thread-safe; cheap to share.
class Client {
 public:
  Client(asio::any_io_executor executor, ClientConfig config);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends one request and waits for the answer's headers; redirects are not followed.
  asio::awaitable<std::expected<Response, ClientError>> send(Request request);

  // Sends the request and follows its redirects as the rules say. A 301, 302 or 303 turns the
  // request into a GET without its body (HEAD stays HEAD); 307 and 308 keep method and body.
  asio::awaitable<std::expected<Response, ClientError>> fetch(Request request, RedirectRules rules);

  const ClientConfig& config() const { return config_; }

 private:
  // The driver of the I/O context the caller runs on.
  std::shared_ptr<Driver> driver_for(const asio::any_io_executor& home);

  ClientConfig config_;
  std::shared_ptr<const Trust> trust_;
  std::shared_ptr<Driver> driver_;
  std::mutex lanes_mutex_;
  std::vector<std::pair<asio::execution_context*, std::shared_ptr<Driver>>> lane_drivers_;
};

}  // namespace jvr_engine::http
