// The listening socket on the loopback address and its accept loop.
#include <asio/dispatch.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <future>

#include "cnl_log.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_tasks/spawn.hpp"
#include "routes.hpp"

namespace jvr_cnl {
namespace {

using asio::ip::tcp;

constexpr auto kIdle = std::chrono::seconds(60);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

// A connection whose reads and writes each end within the idle limit, and whose request ends
// within the request's own time however often its bytes come: a client that stalls or
// trickles gives its socket back.
class IdleStream final : public jvr_http::Stream, public std::enable_shared_from_this<IdleStream> {
 public:
  // The timer is declared before the stream and so is built first, while the socket still has its
  // executor; the other order would ask a socket already moved from.
  explicit IdleStream(tcp::socket socket)
      : timer_(socket.get_executor()), stream_(std::move(socket)) {}

  asio::awaitable<std::size_t> read_some(asio::mutable_buffer buffer) override {
    const auto idle = std::chrono::steady_clock::now() + kIdle;
    // The earlier deadline wins: with 60 seconds of idle time and a request that must end in 20,
    // the timer is set to 20. Each read starts a new idle time but cannot move the request's end.
    arm_at(reading_until_ ? std::min(idle, *reading_until_) : idle);
    auto reading = stream_.read_some(buffer);
    const std::size_t got = co_await std::move(reading);
    timer_.cancel();
    co_return got;
  }
  asio::awaitable<void> write(asio::const_buffer bytes) override {
    // Writes have the idle limit only; the request's deadline does not touch them.
    arm_at(std::chrono::steady_clock::now() + kIdle);
    auto writing = stream_.write(bytes);
    co_await std::move(writing);
    timer_.cancel();
  }
  asio::awaitable<void> shutdown() override {
    auto closing = stream_.shutdown();
    co_await std::move(closing);
  }
  // Takes effect at the next read, as one under way keeps the deadline it was armed with. An empty
  // value leaves the idle limit alone in force.
  void read_by(std::optional<std::chrono::steady_clock::time_point> until) override {
    reading_until_ = until;
  }

 private:
  // Setting a new expiry cancels the wait before it, whose handler then gets an error and returns.
  // The handler holds a weak pointer, so a pending wait does not keep a finished connection alive.
  void arm_at(std::chrono::steady_clock::time_point deadline) {
    timer_.expires_at(deadline);
    timer_.async_wait([weak = weak_from_this()](std::error_code ec) {
      auto self = weak.lock();
      // A wait that had already run out when the timer was set anew can still arrive without an
      // error; the new expiry, which lies ahead, tells it apart from a real timeout.
      if (ec || !self || self->timer_.expiry() > std::chrono::steady_clock::now()) return;
      std::error_code ignored;
      self->stream_.socket().cancel(ignored);
    });
  }

  asio::steady_timer timer_;
  jvr_http::TcpStream stream_;
  std::optional<std::chrono::steady_clock::time_point> reading_until_;
};

// Serves one client from start to end. The stream must be owned by a shared pointer, or the
// timer's weak pointer would be empty and no limit would work; this frame keeps it alive while
// serve uses it by reference. A socket with no remote address left has lost its client and is
// dropped quietly.
asio::awaitable<void> connection(tcp::socket socket,
                                 std::shared_ptr<const jvr_http::Router> router) {
  std::error_code ec;
  const auto peer = socket.remote_endpoint(ec);
  if (ec) co_return;
  auto stream = std::make_shared<IdleStream>(std::move(socket));
  auto serving = jvr_http::serve(*stream, std::move(router), peer);
  co_await std::move(serving);
}

// Errors of one connection or of a passing shortage: the receiver goes on after a pause.
bool passing(const std::error_code& ec) {
  return ec == asio::error::connection_aborted || ec == asio::error::no_descriptors ||
         ec == asio::error::no_buffer_space || ec == asio::error::no_memory;
}

}  // namespace

// What the accept loop and its Listener share. The acceptor and the stop flag are touched on the
// strand once the loop runs, so they need no lock; the address and port are set before that and
// only read afterwards.
struct Listener::Loop : std::enable_shared_from_this<Listener::Loop> {
  Loop(tcp::acceptor open, asio::strand<asio::any_io_executor> home)
      : strand(home), acceptor(std::move(open)) {}

  asio::awaitable<void> run(std::shared_ptr<const jvr_http::Router> router) {
    // Keeps the loop's state alive until the coroutine ends, even when its Listener has gone.
    auto self = shared_from_this();
    while (true) {
      std::error_code ec;
      // Gives the new socket a strand of its own, so that its timer handler and its reads and
      // writes never run at the same time.
      auto accepting = acceptor.async_accept(asio::make_strand(acceptor.get_executor()),
                                             asio::redirect_error(asio::use_awaitable, ec));
      tcp::socket socket = co_await std::move(accepting);
      // Tested before the error: closing the acceptor makes the pending accept fail, and an
      // intended stop would otherwise be logged as a failure.
      if (stopped) co_return;
      if (ec && passing(ec)) {
        // Without the pause a lack of descriptors would fail again at once and keep the loop
        // spinning. If the listener is closed meanwhile, the next accept returns and the stop flag
        // ends the loop.
        asio::steady_timer pause(strand, kAcceptPause);
        std::error_code paused;
        auto pausing = pause.async_wait(asio::redirect_error(asio::use_awaitable, paused));
        co_await std::move(pausing);
        continue;
      }
      if (ec) {
        cnl_log().warn("Click'n'Load stopped: {}", ec.message());
        co_return;
      }
      // Read before the call below, which moves the socket away; the order in which arguments are
      // evaluated is not fixed.
      auto home = socket.get_executor();
      // A connection that throws gives its socket back with its frame; the others go on.
      kiln_tasks::spawn(home, "cnl connection", connection(std::move(socket), router),
                        jvr_crash::logs::log_fault);
    }
  }

  asio::strand<asio::any_io_executor> strand;
  tcp::acceptor acceptor;
  std::string addr;
  std::uint16_t port = 0;
  bool stopped = false;
};

// Opens the socket on the caller's thread, so a port in use is reported here and not from the
// loop. Each step runs only if the one before succeeded, which keeps the first error. With port 0
// the system picks one, and the port read back from the socket is what port() and addr() report.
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
  // An accept loop that throws has stopped, as one the system stopped.
  kiln_tasks::spawn(strand, "cnl listener", loop->run(std::move(routes)),
                    jvr_crash::logs::log_fault);
  cnl_log().info("Click'n'Load listening on {}", loop->addr);
  return Listener(std::move(loop));
}

Listener::Listener(std::shared_ptr<Loop> loop) : loop_(std::move(loop)) {}
Listener::Listener(Listener&&) noexcept = default;
// The old loop moves into a local whose destructor closes its socket at the end of the block, so
// assigning over a running listener waits just as destroying it does.
Listener& Listener::operator=(Listener&& other) noexcept {
  if (this != &other) {
    Listener gone(std::move(*this));
    loop_ = std::move(other.loop_);
  }
  return *this;
}

// A listener that was moved from has no loop and nothing to close. Otherwise the close runs on the
// strand, where it cannot overlap an accept, and this thread waits for it; the wait also keeps the
// promise alive, which the handler holds by reference. The runtime must still be running, or the
// handler never comes.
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
