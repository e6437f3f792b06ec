#pragma once
// A small HTTP/1.1 server over any byte stream: requests routed by method and exact path,
// keep-alive, bounded heads and bodies, and the plain answers a client can act on.
// Include only where asynchronous code is written: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <asio/buffer.hpp>
#include <asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_http {

// The longest request head (request line and headers) that is read.
inline constexpr std::size_t kMaxHead = 16 * 1024;
// The body limit of a route that sets none.
inline constexpr std::size_t kDefaultBodyLimit = 64 * 1024;
// From its first byte, a request's head and body must be read within this time, however
// often bytes arrive: a client that trickles cannot hold its connection for long.
inline constexpr auto kRequestTime = std::chrono::seconds(30);

struct Header {
  std::string name;  // lower case
  std::string value;
};

struct Request {
  std::string method;
  std::string target;  // as sent
  std::string path;    // the target without its query
  std::string query;   // after "?", without it
  std::vector<Header> headers;
  std::string body;
  // The body went past the route's limit and was not read.
  bool too_large = false;
  // Set by the server: a handler calls it once the sender proved who he is, so that his
  // connection is kept before those of strangers.
  std::function<void()> vouch;

  // The first header of that name (any letter case).
  const std::string* header(std::string_view name) const;
};

struct Response {
  std::uint16_t status = 200;
  std::vector<Header> headers;
  std::string body;

  // Sets a header, replacing every one of the same name.
  void set(std::string_view name, std::string value);
  const std::string* header(std::string_view name) const;
};

// An answer of the given status with an empty body.
Response plain(std::uint16_t status);
// The body as JSON text: 415 when the request says another content type, 400 when the body
// is no JSON at all; the handler answers 422 itself for JSON of the wrong shape.
std::optional<Response> refuse_json(const Request& request);
// The response as it goes on the wire; `close` adds "Connection: close".
std::string wire(const Response& response, bool close);

using Peer = asio::ip::tcp::endpoint;
using Handler = std::function<asio::awaitable<Response>(Request, Peer)>;
using Next = std::function<asio::awaitable<Response>(Request)>;
// Wraps every request, also those no route takes: it answers itself or calls `next`.
using Layer = std::function<asio::awaitable<Response>(Request, Peer, Next)>;

class Router {
 public:
  // A route for one method and one exact path; `body_limit` replaces the router-wide one.
  Router& route(std::string method, std::string path, Handler handler,
                std::optional<std::size_t> body_limit = std::nullopt);
  // The router-wide body limit.
  Router& body_limit(std::size_t bytes);
  // Layers run outermost first, in the order they were added.
  Router& layer(Layer layer);

  std::size_t limit_for(std::string_view method, std::string_view path) const;
  // The answer: the layers, then the route, or 404 (no such path) or 405 (another method).
  asio::awaitable<Response> handle(Request request, Peer peer) const;

 private:
  struct Route {
    std::string method;
    std::string path;
    Handler handler;
    std::optional<std::size_t> body_limit;
  };
  asio::awaitable<Response> dispatch(Request request, Peer peer) const;
  asio::awaitable<Response> through(std::size_t index, Request request, Peer peer) const;

  std::vector<Route> routes_;
  std::vector<Layer> layers_;
  std::size_t body_limit_ = kDefaultBodyLimit;
};

// The byte stream a connection is served over. Errors are thrown as std::system_error.
class Stream {
 public:
  virtual ~Stream() = default;
  // Some bytes; 0 at the end of the stream.
  virtual asio::awaitable<std::size_t> read_some(asio::mutable_buffer buffer) = 0;
  virtual asio::awaitable<void> write(asio::const_buffer bytes) = 0;
  // Ends the sending direction; errors are swallowed.
  virtual asio::awaitable<void> shutdown() = 0;
  // Reads fail as timed out once `until` has passed; none lifts the limit. A stream that
  // keeps no deadlines ignores it.
  virtual void read_by(std::optional<std::chrono::steady_clock::time_point> until) { (void)until; }
  // The sender proved who he is.
  virtual void vouch() {}
};

// A plain TCP connection as a Stream.
class TcpStream final : public Stream {
 public:
  explicit TcpStream(asio::ip::tcp::socket socket) : socket_(std::move(socket)) {}
  asio::awaitable<std::size_t> read_some(asio::mutable_buffer buffer) override;
  asio::awaitable<void> write(asio::const_buffer bytes) override;
  asio::awaitable<void> shutdown() override;
  asio::ip::tcp::socket& socket() { return socket_; }

 private:
  asio::ip::tcp::socket socket_;
};

// Serves requests on the stream until the client closes it, asks to close, sends what does
// not parse or the stream fails; never throws.
asio::awaitable<void> serve(Stream& stream, std::shared_ptr<const Router> router, Peer peer);

}  // namespace jvr_http
