// The listening socket on the loopback address and its accept loop.
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/dispatch.hpp>
#include <asio/redirect_error.hpp>
#include <asio/strand.hpp>
#include <future>

#include "cnl_log.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "routes.hpp"

namespace jvr_cnl {
namespace {

using asio::ip::tcp;

asio::awaitable<void> connection(tcp::socket socket,
                                 std::shared_ptr<const jvr_http::Router> router) {
  std::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) co_return;
  jvr_http::TcpStream stream(std::move(socket));
  auto serving = jvr_http::serve(stream, std::move(router), peer);
  co_await std::move(serving);
}

}  // namespace

struct Listener::Loop : std::enable_shared_from_this<Listener::Loop> {
  Loop(tcp::acceptor open, asio::strand<asio::any_io_executor> home)
      : strand(home), acceptor(std::move(open)) {}

  asio::awaitable<void> run(std::shared_ptr<const jvr_http::Router> router) {
    auto self = shared_from_this();
    while (true) {
      std::error_code ec;
      auto accepting = acceptor.async_accept(asio::make_strand(acceptor.get_executor()),
                                             asio::redirect_error(asio::use_awaitable, ec));
      tcp::socket socket = co_await std::move(accepting);
      if (stopped) co_return;
      if (ec) {
        cnl_log().warn("Click'n'Load stopped: {}", ec.message());
        co_return;
      }
      auto home = socket.get_executor();
      asio::co_spawn(home, connection(std::move(socket), router), asio::detached);
    }
  }

  asio::strand<asio::any_io_executor> strand;
  tcp::acceptor acceptor;
  std::string addr;
  std::uint16_t port = 0;
  bool stopped = false;
};

std::expected<Listener, std::error_code> Listener::start(jvr_engine::rt::Runtime& runtime,
                                                         Callback callback, std::uint16_t port) {
  auto strand = asio::make_strand(runtime.executor());
  tcp::acceptor acceptor(strand);
  const tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  std::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (!ec) acceptor.non_blocking(true, ec);
  const auto local = ec ? tcp::endpoint{} : acceptor.local_endpoint(ec);
  // As the standard library names it, so that callers can test for std::errc values.
  if (ec && ec.category() == asio::system_category())
    return std::unexpected(std::error_code(ec.value(), std::system_category()));
  if (ec) return std::unexpected(ec);

  auto loop = std::make_shared<Loop>(std::move(acceptor), strand);
  loop->port = local.port();
  loop->addr = local.address().to_string() + ":" + std::to_string(local.port());
  auto routes =
      router(std::make_shared<const Callback>(std::move(callback)), std::make_shared<Rate>());
  asio::co_spawn(strand, loop->run(std::move(routes)), asio::detached);
  cnl_log().info("Click'n'Load listening on {}", loop->addr);
  return Listener(std::move(loop));
}

Listener::Listener(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}
Listener::Listener(Listener&&) noexcept = default;
Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    Listener gone(std::move(*this));
    loop_ = std::move(other.loop_);
  }
  return *this;
}

Listener::~Listener() {
  if (!loop_) return;
  std::promise<void> closed;
  auto done = closed.get_future();
  asio::dispatch(loop_->strand, [loop = loop_, &closed] {
    loop->stopped = true;
    std::error_code ignored;
    loop->acceptor.close(ignored);
    closed.set_value();
  });
  done.wait();
}

const std::string& Listener::addr() const {
  return loop_->addr;
}

std::uint16_t Listener::port() const {
  return loop_->port;
}

}  // namespace jvr_cnl
