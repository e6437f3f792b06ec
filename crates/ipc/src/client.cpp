/*
 * Sends a command to the running program over loopback TCP and reads one line back, with a new
 * connection for each exchange. The trip is in exchange_at: read the endpoint file for port and
 * token, connect, write the envelope, read the answer. The send functions judge the answer through
 * expect_ok, request hands it on unjudged, and the waiting forms repeat the trip until it succeeds
 * or time runs out. Failures up to the connection count as not running, later ones as refused.
 */
#include "jvr_ipc/client.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <thread>

#include "jvr_ipc/api.hpp"
#include "jvr_ipc/endpoint.hpp"
#include "jvr_ipc/server.hpp"
#include "jvr_platform/io_error.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_ipc {
namespace {

namespace api = jvr_ipc::api;

using jvr_platform::os_error_text;
using jvr_platform::UniqueFd;

std::unexpected<SendError> not_running(std::string text) {
  return std::unexpected(SendError{SendError::Kind::NotRunning, std::move(text)});
}
std::unexpected<SendError> refused(std::string text) {
  return std::unexpected(SendError{SendError::Kind::Refused, std::move(text)});
}

// The endpoint record is a few lines; whatever stands in its place is not waited on. The
// program that serves sets it aside and tells it; to a client it only means no answer.
std::expected<std::string, std::string> read_whole(const std::filesystem::path& path) {
  auto text = kiln_os::read_regular(path, kiln_os::bound::kMarker);
  if (!text) return std::unexpected(text.error().message);
  return std::move(*text);
}

// The socket starts out non-blocking so that poll, and not the system's own much longer limit,
// bounds the wait for the connection.
std::expected<UniqueFd, SendError> connect_loopback(std::uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return not_running(os_error_text(errno));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (errno != EINPROGRESS) return not_running(os_error_text(errno));
    pollfd p{fd.get(), POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(client_limits::kConnectTimeout.count()));
    if (ready == 0) return not_running("connection timed out");
    if (ready < 0) return not_running(os_error_text(errno));
    // Writable only means that the attempt is over, not that it worked. SO_ERROR holds the
    // outcome, such as ECONNREFUSED when nothing listens on the port.
    int err = 0;
    socklen_t len = sizeof err;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len);
    if (err != 0) return not_running(os_error_text(err));
  }
  // Back to blocking: the rest of the exchange relies on the socket's read time-out.
  int flags = ::fcntl(fd.get(), F_GETFL);
  ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::expected<void, SendError> write_line(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // send may take fewer bytes than offered, so the loop drops what went out and offers the rest.
    // MSG_NOSIGNAL turns a closed peer into an error here; without it SIGPIPE could end the
    // process.
    ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return refused(os_error_text(errno));
    if (put == 0) return refused("failed to write whole buffer");
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return {};
}

// One line up to and including "\n", or to the end of the stream; an answer longer than any
// list answer is refused.
std::expected<std::string, SendError> read_line(int fd) {
  std::string line;
  char buffer[8192];
  for (;;) {
    ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    // A read time-out arrives here too, as EAGAIN, and so counts as refused.
    if (got < 0) return refused(os_error_text(errno));
    // The peer closed the stream: what came so far is the answer, even without a newline. Nothing
    // at all gives an empty line, which expect_ok reports as no answer.
    if (got == 0) return line;
    std::string_view piece(buffer, static_cast<std::size_t>(got));
    auto nl = piece.find('\n');
    // Whatever follows the newline in the same piece is dropped: from "ok\nxy" the newline is at
    // 2, and the first 3 bytes are kept.
    line.append(piece.substr(0, nl == std::string_view::npos ? piece.size() : nl + 1));
    if (nl != std::string_view::npos) return line;
    // Tested after each piece without a newline, so the text held never passes the limit by more
    // than one buffer.
    if (line.size() > client_limits::kMaxAnswer) return refused("the answer is too long");
  }
}

void trim_end(std::string& s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
    s.pop_back();
}

// Tries the known forms in turn: the plain word, nothing, an add answer, an error answer. Any
// other text becomes the wording of the refusal.
std::expected<void, SendError> expect_ok(std::expected<std::string, SendError> answer) {
  if (!answer) return std::unexpected(answer.error());
  std::string_view text = kiln_text::trim_ascii(*answer);
  if (text == "ok") return {};
  if (text.empty()) return refused("no answer");
  // An address is answered with what came of it: added or waiting is taken, an error refused
  // with its own sentence.
  if (api::read<api::AddAnswer>(text)) return {};
  if (auto no = api::read<api::ErrorAnswer>(text)) return refused(std::move(no->error));
  return refused(std::string(text));
}

// Attempts at least once and repeats after either kind of failure. The clock is looked at only
// between attempts, so the last one may end after the limit. The caller gets the error of the last
// attempt, not the first.
template <class Try>
std::expected<void, SendError> retrying(Try attempt) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    auto result = attempt();
    if (result || std::chrono::steady_clock::now() - start >= client_limits::kRetryFor) {
      return result;
    }
    std::this_thread::sleep_for(client_limits::kRetryEvery);
  }
}

}  // namespace

std::string SendError::message() const {
  return (kind == Kind::NotRunning ? "not running: " : "refused: ") + text;
}

std::expected<std::string, SendError> exchange_at(const std::filesystem::path& endpoint_file,
                                                  const Command& command,
                                                  std::chrono::milliseconds read_timeout) {
  auto file = read_whole(endpoint_file);
  if (!file) return not_running(file.error());
  auto endpoint = read_endpoint(*file);
  if (!endpoint) return not_running(endpoint.error());
  auto fd = connect_loopback(endpoint->port);
  if (!fd) return std::unexpected(fd.error());
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(read_timeout.count() / 1000);
  // The time-out is split in two: 2500 ms gives 2 seconds and 500 * 1000 = 500000 microseconds.
  // Zero in both parts would mean no time limit to the socket.
  tv.tv_usec = static_cast<suseconds_t>((read_timeout.count() % 1000) * 1000);
  ::setsockopt(fd->get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  auto text = write_envelope(Envelope{endpoint->token, command});
  if (!text) return refused(text.error());
  // The newline ends the message.
  text->push_back('\n');
  if (auto put = write_line(fd->get(), *text); !put) return std::unexpected(put.error());
  auto line = read_line(fd->get());
  if (!line) return std::unexpected(line.error());
  trim_end(*line);
  return std::move(*line);
}

std::expected<std::string, SendError> exchange(const Command& command,
                                               std::chrono::milliseconds read_timeout) {
  auto path = endpoint_path();
  if (!path) return not_running("no data dir");
  return exchange_at(*path, command, read_timeout);
}

std::expected<void, SendError> send(const Command& command) {
  return expect_ok(exchange(command));
}

std::expected<void, SendError> send_at(const std::filesystem::path& endpoint_file,
                                       const Command& command) {
  return expect_ok(exchange_at(endpoint_file, command));
}

// Flattens the error to text with its kind in front. The answer isn't judged, so a refusal sent by
// the program comes back as a value.
std::expected<std::string, std::string> request(const Command& command) {
  auto answer = exchange(command);
  if (!answer) return std::unexpected(answer.error().message());
  return std::move(*answer);
}

// Every attempt reads the endpoint file anew, so a program that starts meanwhile, with another
// port and token, is found.
std::expected<void, SendError> send_waiting(const Command& command) {
  return retrying([&] { return send(command); });
}

std::expected<void, SendError> send_waiting_at(const std::filesystem::path& endpoint_file,
                                               const Command& command) {
  return retrying([&] { return send_at(endpoint_file, command); });
}

}  // namespace jvr_ipc
