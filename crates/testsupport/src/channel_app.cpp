/*
 * Two listeners that tests put in an application's place, both found through the same endpoint
 * file in a data directory. ChannelApp serves the real channel: its background loop takes each
 * command from the receiver, records it in the shared state, wakes waiters, and then sends what
 * the script returns. FixedAnswer skips the channel code and speaks over a bare loopback socket,
 * giving one set line or no answer. Both loops wake at short intervals to look at their stop
 * token, which is what lets the threads be joined.
 */
#include "jvr_test/channel_app.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "jvr_ipc/channel.hpp"
#include "jvr_ipc/endpoint.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_test {
namespace {

// The longest one wait in either loop lasts before the stop token is looked at again, so it bounds
// how long joining an idle loop takes.
constexpr auto kPoll = std::chrono::milliseconds(20);

std::filesystem::path endpoint_in(const std::filesystem::path& data_dir) {
  return data_dir / "ipc.json";
}

}  // namespace

ChannelApp::ChannelApp(const std::filesystem::path& data_dir, Script script)
    : endpoint_file_(endpoint_in(data_dir)), script_(std::move(script)) {
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  auto served = jvr_ipc::serve_at(endpoint_file_, std::move(sender), [] {});
  if (!served) throw std::runtime_error("the channel did not start: " + served.error().message);
  server_ = std::move(*served);
  // The receiver moves into the thread's callable, so its life is tied to this loop; the callable
  // is mutable because receiving changes it.
  loop_ = std::jthread([this, receiver = std::move(receiver)](std::stop_token stop) mutable {
    while (!stop.stop_requested()) {
      auto incoming = receiver.recv_for(kPoll);
      if (!incoming) continue;
      {
        // The command is recorded before any reply goes out, so a client holding its answer can
        // count on received() listing the command. The lock ends with this block, so the script
        // runs without it and may take its time or call received().
        std::lock_guard lock(shared_->mutex);
        shared_->received.push_back(incoming->command);
      }
      shared_->changed.notify_all();
      // A command without a reply slot is recorded, but the script is not asked about it. A script
      // that returns no line leaves the sender without an answer.
      if (!incoming->reply) continue;
      if (auto line = script_(incoming->command)) incoming->reply->send(std::move(*line));
    }
  });
}

ChannelApp::~ChannelApp() = default;

std::vector<jvr_ipc::Command> ChannelApp::received() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->received;
}

// Counts the commands since construction, not since this call: with two already recorded, waiting
// for 2 returns at once.
bool ChannelApp::wait_for(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, timeout,
                                   [&] { return shared_->received.size() >= count; });
}

void ChannelApp::stop_listening() {
  // The loop owns the receiving end: ending it drops the queue.
  loop_ = std::jthread();
}

// Keeps the real port but replaces the token in the file, so a client that reads it from now on
// reaches the running server with a token made of 64 times the same letter.
void ChannelApp::spoil_token() {
  const auto port = server_->port();
  write_file(endpoint_file_,
             jvr_ipc::write_endpoint(jvr_ipc::Endpoint{port, std::string(64, 'a'), 0}));
}

FixedAnswer::FixedAnswer(const std::filesystem::path& data_dir, std::optional<std::string> line)
    : line_(std::move(line)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays zero, so the kernel picks a free one; getsockname then writes it back into addr
  // for the endpoint file.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("the fixed answer's listener did not start");
  }
  // Written once the socket listens, so a client that finds the file can connect even before the
  // loop's first accept.
  write_file(endpoint_in(data_dir), jvr_ipc::write_endpoint(jvr_ipc::Endpoint{
                                        ntohs(addr.sin_port), std::string(64, 'b'), 0}));
  loop_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested()) {
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(kPoll.count())) <= 0) continue;
      int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      // Read up to the request's line end, then answer (or wait for the client to give up).
      std::string request;
      char buffer[4096];
      // Connections are served one at a time; a second client waits in the backlog until this one
      // is closed.
      while (request.find('\n') == std::string::npos && !stop.stop_requested()) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, static_cast<int>(kPoll.count())) <= 0) continue;
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      // Without a line the connection stays open and silent, with further input thrown away, until
      // the client closes or a stop is requested. With one, MSG_NOSIGNAL keeps a client that has
      // already left from raising SIGPIPE in the test process.
      if (line_) {
        std::string answer = *line_ + "\n";
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
      } else {
        while (!stop.stop_requested()) {
          pollfd r{fd, POLLIN, 0};
          if (::poll(&r, 1, static_cast<int>(kPoll.count())) > 0 &&
              ::recv(fd, buffer, sizeof buffer, 0) <= 0) {
            break;
          }
        }
      }
      ::close(fd);
    }
  });
}

FixedAnswer::~FixedAnswer() {
  // Joins the loop before the listener is closed, since the loop still polls that descriptor.
  loop_ = std::jthread();
  if (listener_ >= 0) ::close(listener_);
}

}  // namespace jvr_test
