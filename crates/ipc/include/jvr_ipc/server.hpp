#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jvr_ipc/channel.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_platform/io_error.hpp"
#include "kiln_tasks/fault.hpp"

namespace jvr_ipc {

// One request handed to the controller: the command and, when the sender waits for an
// answer, where the controller sends its one line (without line ending).
struct Incoming {
  Command command;
  std::optional<Sender<std::string>> reply;
  // Set by the controller when it takes the request up: from then on its answer is waited for
  // beyond the reply wait, for it tells what was done.
  std::shared_ptr<std::atomic<bool>> taken;
};

// Rouses the controller's loop; called from the channel's threads, so it must be thread-safe.
using Wake = std::function<void()>;

// Everything that feeds the controller: the sending end of its queue and its wake callback.
struct Sink {
  Sink(Sender<Incoming> sender, Wake wake) : sender(std::move(sender)), wake(std::move(wake)) {}

  Sender<Incoming> sender;
  Wake wake;
};

namespace limits {
inline constexpr std::size_t kMaxConnections = 8;
inline constexpr auto kReadTimeout = std::chrono::milliseconds(250);
// How long a newcomer keeps its place, whole line or not, before a later one may take it.
inline constexpr auto kFirstMoment = std::chrono::milliseconds(100);
inline constexpr auto kRequestTime = std::chrono::seconds(3);
inline constexpr std::size_t kReadChunk = 65536;
inline constexpr std::size_t kMaxLine = 0x201000;  // 2,101,248 bytes, line end not counted
inline constexpr auto kReplyWait = std::chrono::seconds(2);
// How much longer the answer of a request the controller has taken up is waited for.
inline constexpr auto kWorkWait = std::chrono::seconds(30);
// An answer the client has not taken in this time is dropped with its connection: a client
// that never reads cannot keep its place. As long as the remote control gives a request.
inline constexpr auto kAnswerTime = std::chrono::seconds(30);
inline constexpr std::size_t kMaxDrain = 0x804000;
inline constexpr auto kDrainTime = std::chrono::seconds(1);
}  // namespace limits

// The listening channel. It serves until the process ends; dropping the handle stops the
// accepting thread (connections already running finish on their own).
class Server {
 public:
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  std::uint16_t port() const;

  struct State;
  explicit Server(std::shared_ptr<State> state);

 private:
  std::shared_ptr<State> state_;
};

// Told, on the thread it ended, of the accepting or a connection thread that threw; the
// connection's place is given back first. The owner logs it.
using OnFault = std::function<void(const kiln_tasks::Fault&)>;

// Binds 127.0.0.1 on a port the system chooses, makes a fresh token, writes ipc.json into
// the data folder (when there is one) and starts the accepting thread.
jvr_platform::IoResult<std::unique_ptr<Server>> serve(Sender<Incoming> sender, Wake wake,
                                                      OnFault on_fault = {});
// The same with the endpoint file given; none serves without writing one.
jvr_platform::IoResult<std::unique_ptr<Server>> serve_at(
    const std::optional<std::filesystem::path>& endpoint_file, Sender<Incoming> sender, Wake wake,
    OnFault on_fault = {});

}  // namespace jvr_ipc
