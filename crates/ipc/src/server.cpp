#include "jvr_ipc/server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <thread>

#include "jvr_ipc/endpoint.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_platform/process.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_ipc {

using jvr_platform::IoError;
using jvr_platform::UniqueFd;
using Clock = std::chrono::steady_clock;

// Shared by the accepting thread and every connection thread; the token and wake callback are
// only read once the thread runs.
struct Server::State {
  UniqueFd listener;
  std::uint16_t port = 0;
  std::string token;
  Sender<Incoming> sender;
  Wake wake;
  // The live connections in order of arrival; one that has not yet sent its line gives its
  // place to a newcomer when all are taken, so that slow clients cannot keep requests out.
  struct Seat {
    int fd = -1;
    Clock::time_point since;
    bool reading = true;
    bool dropped = false;
  };
  std::mutex seats_lock;
  std::condition_variable seat_left;
  std::list<std::shared_ptr<Seat>> seats;
  std::atomic<bool> stopping{false};
  OnFault on_fault;
  std::jthread accepting;

  State(Sender<Incoming> s, Wake w, OnFault f)
      : sender(std::move(s)), wake(std::move(w)), on_fault(std::move(f)) {}

  void told(const kiln_tasks::Fault& fault) const {
    if (on_fault) on_fault(fault);
  }
};

namespace {

bool set_timeout(int fd, int option, std::chrono::milliseconds timeout) {
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

bool set_read_timeout(int fd, std::chrono::milliseconds timeout) {
  return set_timeout(fd, SO_RCVTIMEO, timeout);
}

bool is_timeout(int err) {
  return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

// Gives up when the client has not taken the bytes within the answer time.
void write_all(int fd, std::string_view bytes) {
  const auto by = Clock::now() + limits::kAnswerTime;
  if (!set_timeout(fd, SO_SNDTIMEO, limits::kReadTimeout)) return;
  while (!bytes.empty()) {
    if (Clock::now() > by) return;
    ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0 && is_timeout(errno)) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

bool loopback_peer(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return false;
  if (peer.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
    return (ntohl(v4.sin_addr.s_addr) >> 24) == 127;
  }
  if (peer.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    return IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr);
  }
  return false;
}

// A browser or scanner that finds the port sends "GET / HTTP/1.1": it gets no answer.
bool looks_like_http(std::string_view line) {
  while (line.ends_with('\r'))
    line.remove_suffix(1);
  auto last = line.rfind(' ');
  std::string_view piece = last == std::string_view::npos ? line : line.substr(last + 1);
  return piece.size() >= 5 && piece.starts_with("HTTP/");
}

bool same_token(std::string_view given, std::string_view ours) {
  if (given.size() != ours.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    diff |= static_cast<unsigned char>(given[i] ^ ours[i]);
  }
  return diff == 0;
}

// Keeps reading after "too-large" so the client reads the answer instead of a reset.
void drain(int fd) {
  ::shutdown(fd, SHUT_WR);
  set_read_timeout(fd, limits::kReadTimeout);
  std::vector<char> sink(limits::kReadChunk);
  std::size_t dropped = 0;
  auto start = Clock::now();
  while (dropped < limits::kMaxDrain && Clock::now() - start <= limits::kDrainTime) {
    ssize_t got = ::recv(fd, sink.data(), sink.size(), 0);
    if (got == 0) return;
    if (got < 0) {
      if (is_timeout(errno)) continue;
      return;
    }
    dropped += static_cast<std::size_t>(got);
  }
}

std::string answer(const Envelope& envelope, Server::State& s) {
  if (!same_token(envelope.token, s.token)) return "denied";
  if (!envelope.command.wants_reply() && !envelope.command.waits_for_refusal()) {
    if (!s.sender.send(Incoming{envelope.command, std::nullopt})) return "gone";
    s.wake();
    return "ok";
  }
  auto [reply, replies] = make_channel<std::string>();
  auto taken = std::make_shared<std::atomic<bool>>(false);
  if (!s.sender.send(Incoming{envelope.command, std::move(reply), taken})) return "gone";
  s.wake();
  auto got = replies.recv_for(limits::kReplyWait);
  if (got) return std::move(*got);
  // Work under way is answered with its outcome, however long a thousand rows take.
  if (taken->load()) got = replies.recv_for(limits::kWorkWait);
  if (got) return std::move(*got);
  // A busy controller still has the address in its queue: only a refusal in time is told.
  return std::string(envelope.command.waits_for_refusal() ? "ok" : "timeout");
}

// Whether the line may be answered: false when the connection gave its place away meanwhile.
bool keep_seat(Server::State& s, Server::State::Seat& seat) {
  std::lock_guard lock(s.seats_lock);
  seat.reading = false;
  return !seat.dropped;
}

void handle(const UniqueFd& stream, Server::State& s, Server::State::Seat& seat) {
  auto start = Clock::now();
  if (!set_read_timeout(stream.get(), limits::kReadTimeout)) return;
  std::string buffer;
  std::string_view line;
  for (;;) {
    if (Clock::now() - start > limits::kRequestTime) return;
    std::size_t old = buffer.size();
    buffer.resize(old + limits::kReadChunk);
    ssize_t got = ::recv(stream.get(), buffer.data() + old, limits::kReadChunk, 0);
    if (got < 0) {
      buffer.resize(old);
      if (is_timeout(errno)) continue;
      return;
    }
    buffer.resize(old + static_cast<std::size_t>(got));
    if (got == 0) {
      line = buffer;
      break;
    }
    auto nl = buffer.find('\n', old);
    if (nl != std::string::npos) {
      if (nl > limits::kMaxLine) break;
      line = std::string_view(buffer).substr(0, nl);
      break;
    }
    if (buffer.size() > limits::kMaxLine) break;
  }
  if (!keep_seat(s, seat)) return;
  if (line.data() == nullptr) {
    write_all(stream.get(), "too-large\n");
    drain(stream.get());
    return;
  }
  if (!kiln_text::valid_utf8(line) || looks_like_http(line)) return;
  auto envelope = read_envelope(line);
  std::string reply = envelope ? answer(*envelope, s) : std::string("denied");
  reply.push_back('\n');
  write_all(stream.get(), reply);
}

// Whether the connection's whole line has come and waits to be read: such a client is no
// slow one, though its thread has not yet taken the line up.
bool line_has_come(int fd) {
  char peeked[4096];
  const ssize_t got = ::recv(fd, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
  return got > 0 && std::memchr(peeked, '\n', static_cast<std::size_t>(got)) != nullptr;
}

// A place for a newcomer: a free one, else that of the oldest connection still sending its
// line, which is closed. A connection keeps its place for a moment after it arrives, so that
// clients that reconnect the moment they are dropped cannot push out one that is sending its
// line: the newcomer waits for that moment, in the order it came. None when every connection
// is past its line or has sent it whole.
std::shared_ptr<Server::State::Seat> take_seat(Server::State& s, int fd) {
  std::unique_lock lock(s.seats_lock);
  for (;;) {
    if (s.stopping.load()) return nullptr;
    const auto now = Clock::now();
    // Connections that gave their place away end at once; a flood of them is still bounded.
    if (s.seats.size() >= 2 * limits::kMaxConnections) {
      if (s.seat_left.wait_for(lock, limits::kReadTimeout) == std::cv_status::timeout)
        return nullptr;
      continue;
    }
    const auto live =
        std::ranges::count_if(s.seats, [](const auto& seat) { return !seat->dropped; });
    if (static_cast<std::size_t>(live) < limits::kMaxConnections) break;
    const auto oldest = std::ranges::find_if(s.seats, [](const auto& seat) {
      return seat->reading && !seat->dropped && !line_has_come(seat->fd);
    });
    if (oldest == s.seats.end()) return nullptr;
    if ((*oldest)->since + limits::kFirstMoment <= now) {
      (*oldest)->dropped = true;
      ::shutdown((*oldest)->fd, SHUT_RDWR);
      break;
    }
    s.seat_left.wait_until(lock, (*oldest)->since + limits::kFirstMoment);
  }
  auto seat =
      std::make_shared<Server::State::Seat>(Server::State::Seat{.fd = fd, .since = Clock::now()});
  s.seats.push_back(seat);
  return seat;
}

void leave_seat(Server::State& s, const std::shared_ptr<Server::State::Seat>& seat) {
  {
    std::lock_guard lock(s.seats_lock);
    s.seats.remove(seat);
  }
  s.seat_left.notify_all();
}

void start_connection(UniqueFd stream, const std::shared_ptr<Server::State>& state) {
  auto seat = take_seat(*state, stream.get());
  if (!seat) return;
  // A connection that throws, or gets no thread, gives its seat back all the same.
  auto failed = [state, seat](const kiln_tasks::Fault& fault) {
    leave_seat(*state, seat);
    state->told(fault);
  };
  // The seat goes before the descriptor closes: a shutdown never reaches another's.
  kiln_tasks::start_detached("jvr-ipc-conn", std::move(failed),
                             [stream = std::move(stream), state, seat]() mutable {
                               handle(stream, *state, *seat);
                               leave_seat(*state, seat);
                             });
}

void accept_loop(const std::shared_ptr<Server::State>& state) {
  while (!state->stopping.load()) {
    pollfd p{state->listener.get(), POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;  // wakes now and then to see whether to stop
    UniqueFd stream(::accept4(state->listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!stream) continue;
    if (!loopback_peer(stream.get())) continue;
    start_connection(std::move(stream), state);
  }
}

}  // namespace

Server::Server(std::shared_ptr<State> state) : state_(std::move(state)) {}

Server::~Server() {
  state_->stopping = true;
  if (state_->accepting.joinable()) state_->accepting.join();
}

std::uint16_t Server::port() const {
  return state_->port;
}

jvr_platform::IoResult<std::unique_ptr<Server>> serve_at(
    const std::optional<std::filesystem::path>& endpoint_file, Sender<Incoming> sender, Wake wake,
    OnFault on_fault) {
  auto state =
      std::make_shared<Server::State>(std::move(sender), std::move(wake), std::move(on_fault));
  state->listener = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!state->listener) return std::unexpected(IoError::last_os_error());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(state->listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(state->listener.get(), 128) != 0 ||
      ::getsockname(state->listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  state->port = ntohs(addr.sin_port);
  state->token = random_token();
  if (endpoint_file) {
    auto folder = endpoint_file->parent_path();
    if (!folder.empty() && !jvr_platform::create_private_folder(folder)) {
      return std::unexpected(IoError::last_os_error());
    }
    Endpoint endpoint{state->port, state->token, jvr_platform::process_id()};
    // The record is made anew at every start: what stands in its place goes aside, or no other
    // program could reach this one.
    kiln_os::set_aside(*endpoint_file, kiln_os::Links::refuse);
    if (auto written = kiln_atomic::private_write(*endpoint_file, write_endpoint(endpoint));
        !written) {
      return std::unexpected(written.error());
    }
  }
  // A refused thread is told at once, during this call, and is its error; a loop that throws is
  // told on its own thread, to the owner.
  std::optional<std::string> refused;
  auto failed = [weak = std::weak_ptr<Server::State>(state),
                 &refused](const kiln_tasks::Fault& fault) {
    if (fault.kind == kiln_tasks::Fault::Kind::NoThread) {
      refused = fault.what;
    } else if (auto alive = weak.lock()) {
      alive->told(fault);
    }
  };
  state->accepting =
      kiln_tasks::start_thread("jvr-ipc", std::move(failed), [state] { accept_loop(state); });
  if (refused) {
    return std::unexpected(
        IoError::with(std::make_error_code(std::errc::resource_unavailable_try_again), *refused));
  }
  return std::make_unique<Server>(state);
}

jvr_platform::IoResult<std::unique_ptr<Server>> serve(Sender<Incoming> sender, Wake wake,
                                                      OnFault on_fault) {
  return serve_at(endpoint_path(), std::move(sender), std::move(wake), std::move(on_fault));
}

}  // namespace jvr_ipc
