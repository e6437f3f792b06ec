// The accept loop, the first-byte choice between TLS and plain HTTP, and the deadlines that
// keep stalled connections from holding their places.
#include "listener.hpp"

#include <algorithm>
#include <asio/dispatch.hpp>
#include <asio/redirect_error.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <cmath>
#include <future>
#include <map>
#include <optional>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_remote/addrs.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_remote::tls {
namespace {

using asio::ip::tcp;
using Strand = asio::strand<asio::any_io_executor>;

constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr auto kCloseNotify = std::chrono::seconds(2);
constexpr std::size_t kWriteChunk = 64 * 1024;
// How long a stranger may linger in one step before it counts as slow.
constexpr auto kFresh = std::chrono::seconds(1);

// Connections from one address, or one IPv6 /64, count as one sender's.
std::string sender_of(const asio::ip::address& address) {
  if (address.is_v4()) return address.to_string();
  const auto bytes = address.to_v6().to_bytes();
  return std::string(bytes.begin(), bytes.begin() + 8);
}

// The places for live connections, kept on the accept loop's strand. A connection on which a
// paired device showed itself keeps its place, and some places are kept for such connections
// alone. Strangers compete among themselves: one is fresh for a moment after it arrives and
// after each step it completes (handshake, request); one that lingers in a step is slow, and a
// sender keeps only a few slow strangers. When the strangers' places are all held, a
// newcomer takes a slow stranger's, else the place of the stalest stranger of the sender that
// has been arriving most often: strangers that reconnect the moment they are dropped push out
// each other, not a phone that is still shaking hands or sending its token.
struct Places : std::enable_shared_from_this<Places> {
  using Clock = std::chrono::steady_clock;
  struct Seat {
    std::uint64_t id = 0;
    std::string sender;
    std::function<void()> drop;  // closes the connection from any thread
    Clock::time_point stepped;   // when it arrived or last completed a step
    bool known = false;
    bool dropped = false;
  };
  // A sender's arrivals, each counted at one and halved every second since.
  struct Arrivals {
    double count = 0;
    Clock::time_point at;
    double now(Clock::time_point t) const {
      return count * std::exp2(-std::chrono::duration<double>(t - at).count());
    }
  };

  explicit Places(Strand strand) : strand(strand), wake(strand) {}

  static bool stranger(const Seat& seat) { return !seat.known && !seat.dropped; }
  static bool slow(const Seat& seat, Clock::time_point now) {
    return stranger(seat) && seat.stepped + kFresh <= now;
  }
  std::size_t held() const {
    return static_cast<std::size_t>(
        std::ranges::count_if(seats, [](const Seat& seat) { return !seat.dropped; }));
  }
  std::size_t strangers() const {
    return static_cast<std::size_t>(std::ranges::count_if(seats, stranger));
  }
  bool full() const { return held() >= kMaxLive || strangers() >= kMaxLive - kKeptForKnown; }
  // A newcomer can be let in: a place is free or a stranger can give his up.
  bool room() const { return !full() || std::ranges::any_of(seats, stranger); }

  void drop_seat(Seat& seat) {
    seat.dropped = true;
    seat.drop();
  }

  void count_arrival(const std::string& sender, Clock::time_point now) {
    Arrivals& own = arrivals[sender];
    own.count = own.now(now) + 1;
    own.at = now;
    // Senders long quiet and holding no place are forgotten, so that many senders cannot
    // grow the record without end.
    if (arrivals.size() > 4 * kMaxLive) {
      std::erase_if(arrivals, [&](const auto& one) {
        return one.second.now(now) < 0.5 && std::ranges::none_of(seats, [&](const Seat& seat) {
                 return !seat.dropped && seat.sender == one.first;
               });
      });
    }
  }

  // Among the strangers `which` picks, the one that gives way: of the sender weighing most,
  // the one longest without a step.
  Seat* giving_way(const std::function<bool(const Seat&)>& which,
                   const std::function<double(const std::string&)>& weight) {
    Seat* chosen = nullptr;
    double most = -1;
    for (Seat& seat : seats) {
      if (!which(seat)) continue;
      const double w = weight(seat.sender);
      if (w > most || (w == most && seat.stepped < chosen->stepped)) {
        most = w;
        chosen = &seat;
      }
    }
    return chosen;
  }

  // On the strand: a place for a newcomer, or none when every place is a known device's.
  std::optional<std::uint64_t> take(std::string sender, std::function<void()> drop) {
    const auto now = Clock::now();
    count_arrival(sender, now);
    const auto slow_of = [&](const std::string& who) {
      return [&, who](const Seat& seat) { return slow(seat, now) && seat.sender == who; };
    };
    while (static_cast<std::size_t>(std::ranges::count_if(seats, slow_of(sender))) >
           kStrangersPerAddress) {
      drop_seat(*std::ranges::find_if(seats, slow_of(sender)));
    }
    if (full()) {
      Seat* out = giving_way([&](const Seat& seat) { return slow(seat, now); },
                             [&](const std::string& who) {
                               return double(std::ranges::count_if(seats, slow_of(who)));
                             });
      if (!out) {
        out = giving_way(stranger, [&](const std::string& who) {
          const auto known = arrivals.find(who);
          return known == arrivals.end() ? 0.0 : known->second.now(now);
        });
      }
      if (out) drop_seat(*out);
      if (full()) return std::nullopt;
    }
    seats.push_back(Seat{++last, std::move(sender), std::move(drop), now});
    return last;
  }

  void give_back(std::uint64_t id) {
    asio::post(strand, [self = shared_from_this(), id] {
      std::erase_if(self->seats, [id](const Seat& seat) { return seat.id == id; });
      self->wake.cancel();
    });
  }
  void vouch(std::uint64_t id) {
    asio::post(strand, [self = shared_from_this(), id] {
      for (Seat& seat : self->seats)
        if (seat.id == id) seat.known = true;
      self->wake.cancel();
    });
  }
  void progress(std::uint64_t id) {
    asio::post(strand, [self = shared_from_this(), id] {
      for (Seat& seat : self->seats)
        if (seat.id == id) seat.stepped = Clock::now();
    });
  }

  Strand strand;
  asio::steady_timer wake;
  std::vector<Seat> seats;  // in order of arrival
  std::map<std::string, Arrivals> arrivals;
  std::uint64_t last = 0;
};

// One place, held by a connection for its whole life.
class Place {
 public:
  Place(std::shared_ptr<Places> places, std::uint64_t id) : places_(std::move(places)), id_(id) {}
  Place(Place&& other) noexcept = default;
  Place& operator=(Place&&) = delete;
  ~Place() {
    if (places_) places_->give_back(id_);
  }
  void vouch() {
    if (places_) places_->vouch(id_);
  }
  void progress() {
    if (places_) places_->progress(id_);
  }

 private:
  std::shared_ptr<Places> places_;
  std::uint64_t id_ = 0;
};

// A connection's streams and its deadline: when the deadline passes, the pending operation
// is cancelled and the connection counts as timed out.
class Conn final : public jvr_http::Stream, public std::enable_shared_from_this<Conn> {
 public:
  Conn(tcp::socket socket, asio::ssl::context& context)
      : timer_(socket.get_executor()), tls_(std::move(socket), context) {}

  tcp::socket& tcp_socket() { return tls_.next_layer(); }
  asio::ssl::stream<tcp::socket>& tls() { return tls_; }
  bool timed_out() const { return timed_out_; }
  void hold(Place place) { place_.emplace(std::move(place)); }

  // From any thread: the connection ends at its next step, or at once when it waits.
  void drop() {
    asio::post(timer_.get_executor(), [self = shared_from_this()] {
      self->timed_out_ = true;
      std::error_code ignored;
      self->tcp_socket().close(ignored);
    });
  }

  void arm(std::chrono::steady_clock::duration limit) {
    arm_at(std::chrono::steady_clock::now() + limit);
  }
  void arm_at(std::chrono::steady_clock::time_point deadline) {
    timer_.expires_at(deadline);
    timer_.async_wait([weak = weak_from_this()](std::error_code ec) {
      auto self = weak.lock();
      // A wait that ended when the deadline had just moved on is stale.
      if (ec || !self || self->timer_.expiry() > std::chrono::steady_clock::now()) return;
      self->timed_out_ = true;
      std::error_code ignored;
      self->tcp_socket().cancel(ignored);
    });
  }
  void disarm() { timer_.cancel(); }

  void read_by(std::optional<std::chrono::steady_clock::time_point> until) override {
    // The limit is lifted once a request has been read whole: a step done.
    if (!until && reading_until_) progressed();
    reading_until_ = until;
  }
  void progressed() {
    if (place_) place_->progress();
  }
  void vouch() override {
    if (place_ && !vouched_) place_->vouch();
    vouched_ = true;
  }

  asio::awaitable<std::size_t> read_some(asio::mutable_buffer buffer) override {
    std::error_code ec;
    if (timed_out_) throw_idle();
    const auto idle = std::chrono::steady_clock::now() + kIdle;
    arm_at(reading_until_ ? std::min(idle, *reading_until_) : idle);
    auto reading = tls_.async_read_some(buffer, asio::redirect_error(asio::use_awaitable, ec));
    const std::size_t got = co_await std::move(reading);
    disarm();
    if (timed_out_) throw_idle();
    if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) co_return 0;
    if (ec) throw std::system_error(ec);
    co_return got;
  }

  asio::awaitable<void> write(asio::const_buffer bytes) override {
    // In pieces, each with its own deadline: an answer that keeps moving is never cut.
    while (bytes.size() > 0) {
      const std::size_t piece = std::min(bytes.size(), kWriteChunk);
      std::error_code ec;
      if (timed_out_) throw_idle();
      arm(kIdle);
      auto writing = asio::async_write(tls_, asio::buffer(bytes.data(), piece),
                                       asio::redirect_error(asio::use_awaitable, ec));
      co_await std::move(writing);
      disarm();
      if (timed_out_) throw_idle();
      if (ec) throw std::system_error(ec);
      bytes += piece;
    }
  }

  asio::awaitable<void> shutdown() override {
    std::error_code ec;
    arm(kCloseNotify);
    auto closing = tls_.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
    co_await std::move(closing);
    disarm();
    tcp_socket().shutdown(tcp::socket::shutdown_send, ec);
  }

 private:
  [[noreturn]] static void throw_idle() {
    throw std::system_error(std::make_error_code(std::errc::timed_out),
                            "the connection was idle too long");
  }

  asio::steady_timer timer_;
  asio::ssl::stream<tcp::socket> tls_;
  std::optional<Place> place_;
  std::optional<std::chrono::steady_clock::time_point> reading_until_;
  bool timed_out_ = false;
  bool vouched_ = false;
};

asio::awaitable<void> answer_plain(std::shared_ptr<Conn> conn, const HostCheck& check,
                                   std::uint16_t port) {
  std::string head;
  char buffer[1024];
  conn->arm(kFirstStep);
  while (head.size() < kPlainHead && head.find("\r\n\r\n") == std::string::npos) {
    std::error_code ec;
    auto reading = conn->tcp_socket().async_read_some(
        asio::buffer(buffer), asio::redirect_error(asio::use_awaitable, ec));
    const std::size_t got = co_await std::move(reading);
    if (conn->timed_out()) co_return;  // no answer to a head that never ends
    if (ec || got == 0) break;
    head.append(buffer, got);
  }
  conn->disarm();
  const std::string answer = redirect_answer(head, check, port);
  std::error_code ec;
  auto writing = asio::async_write(conn->tcp_socket(), asio::buffer(answer),
                                   asio::redirect_error(asio::use_awaitable, ec));
  co_await std::move(writing);
  conn->tcp_socket().shutdown(tcp::socket::shutdown_send, ec);
}

asio::awaitable<void> connection(std::shared_ptr<Conn> conn, tcp::endpoint peer, HostCheck check,
                                 std::uint16_t port,
                                 std::shared_ptr<const jvr_http::Router> router) {
  std::error_code ec;

  // Peeked, not read: the handshake and the plain reader both see the stream from its start.
  unsigned char first = 0;
  conn->arm(kFirstStep);
  auto peeking =
      conn->tcp_socket().async_receive(asio::buffer(&first, 1), tcp::socket::message_peek,
                                       asio::redirect_error(asio::use_awaitable, ec));
  const std::size_t got = co_await std::move(peeking);
  conn->disarm();
  if (ec || got == 0 || conn->timed_out()) co_return;

  if (first != kHandshake) {
    auto answering = answer_plain(conn, check, port);
    co_await std::move(answering);
    co_return;
  }
  conn->arm(kFirstStep);
  auto shaking = conn->tls().async_handshake(asio::ssl::stream_base::server,
                                             asio::redirect_error(asio::use_awaitable, ec));
  co_await std::move(shaking);
  conn->disarm();
  if (ec || conn->timed_out()) co_return;
  conn->progressed();
  auto serving = jvr_http::serve(*conn, router, peer);
  co_await std::move(serving);
}

}  // namespace

std::string redirect_answer(std::string_view head, const HostCheck& check, std::uint16_t port) {
  std::optional<std::string> host;
  std::size_t at = 0;
  while (at < head.size()) {
    auto end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (kiln_text::same_ascii(kiln_text::trim_ascii(line.substr(0, colon)), "host")) {
      host = std::string(kiln_text::trim_ascii(line.substr(colon + 1)));
      break;
    }
  }
  if (host) {
    const std::string part = addrs::host_of(*host);
    if (check(part)) {
      return "HTTP/1.1 301 Moved Permanently\r\nLocation: https://" + part + ":" +
             std::to_string(port) + "/\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
  }
  return "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

struct Listener::Loop : std::enable_shared_from_this<Listener::Loop> {
  Loop(tcp::acceptor acceptor, Strand strand)
      : strand(strand), acceptor(std::move(acceptor)), places(std::make_shared<Places>(strand)) {}

  asio::awaitable<void> run(std::shared_ptr<asio::ssl::context> context, HostCheck check,
                            std::shared_ptr<const jvr_http::Router> router) {
    auto self = shared_from_this();
    std::error_code ec;
    const std::uint16_t port = acceptor.local_endpoint(ec).port();
    if (ec) co_return;
    while (!stopped) {
      while (!places->room() && !stopped) {
        places->wake.expires_at(asio::steady_timer::time_point::max());
        std::error_code woken;
        auto waiting = places->wake.async_wait(asio::redirect_error(asio::use_awaitable, woken));
        co_await std::move(waiting);
      }
      if (stopped) break;
      std::error_code accept_error;
      auto accepting =
          acceptor.async_accept(asio::make_strand(acceptor.get_executor()),
                                asio::redirect_error(asio::use_awaitable, accept_error));
      tcp::socket socket = co_await std::move(accepting);
      if (stopped) break;
      if (accept_error) {
        asio::steady_timer pause(strand, kAcceptPause);
        std::error_code paused;
        auto pausing = pause.async_wait(asio::redirect_error(asio::use_awaitable, paused));
        co_await std::move(pausing);
        continue;
      }
      std::error_code unset;
      socket.set_option(tcp::no_delay(true), unset);
      std::error_code no_peer;
      const auto peer = socket.remote_endpoint(no_peer);
      if (no_peer) continue;
      auto home = socket.get_executor();
      auto conn = std::make_shared<Conn>(std::move(socket), *context);
      const auto seat = places->take(sender_of(peer.address()), [weak = std::weak_ptr<Conn>(conn)] {
        if (auto live = weak.lock()) live->drop();
      });
      if (!seat) continue;  // every place is a known device's: the newcomer is closed
      conn->hold(Place(places, *seat));
      // A connection that throws gives its place back with its frame; the others go on.
      kiln_tasks::spawn(home, "remote conn", connection(std::move(conn), peer, check, port, router),
                        jvr_crash::logs::log_fault);
    }
  }

  Strand strand;
  tcp::acceptor acceptor;
  std::shared_ptr<Places> places;
  bool stopped = false;
};

std::shared_ptr<Listener> Listener::start(tcp::acceptor acceptor,
                                          std::shared_ptr<asio::ssl::context> context,
                                          HostCheck check,
                                          std::shared_ptr<const jvr_http::Router> router) {
  Strand strand = asio::make_strand(acceptor.get_executor());
  auto loop = std::make_shared<Loop>(std::move(acceptor), strand);
  kiln_tasks::spawn(strand, "remote listener",
                    loop->run(std::move(context), std::move(check), std::move(router)),
                    jvr_crash::logs::log_fault);
  return std::make_shared<Listener>(loop);
}

void Listener::stop() {
  std::promise<void> closed;
  auto done = closed.get_future();
  asio::dispatch(loop_->strand, [loop = loop_, &closed] {
    loop->stopped = true;
    std::error_code ignored;
    loop->acceptor.close(ignored);
    loop->places->wake.cancel();
    closed.set_value();
  });
  done.wait();
}

}  // namespace jvr_remote::tls
