#pragma once
// What the monitor's main thread learns of its program, over one unbounded channel whose
// senders are the serve thread and the parent watch.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "jvr_crash/protocol/notes.hpp"

namespace jvr_crash::monitor {

struct Dumped {
  protocol::Notes notes;  // as they were just after the dump
  std::filesystem::path path;
  protocol::Kind kind = protocol::Kind::Crash;
};
struct DumpFailed {
  protocol::Notes notes;
  std::string error;
  protocol::Kind kind = protocol::Kind::Crash;
};
struct AnswersAgain {};
struct ServerFailed {
  std::string text;
};
struct Gone {
  protocol::Notes notes;
  bool closing = false;
};
using Event = std::variant<Dumped, DumpFailed, AnswersAgain, ServerFailed, Gone>;

namespace detail {
struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<Event> events;
  int senders = 0;
};
}  // namespace detail

// A sending end; copies count as further senders. Never blocks.
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::Queue> queue);
  Sender(const Sender& other);
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(const Sender&) = delete;
  Sender& operator=(Sender&&) = delete;
  ~Sender();
  void send(Event event) const;

 private:
  std::shared_ptr<detail::Queue> queue_;
};

class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::Queue> queue) : queue_(std::move(queue)) {}
  // The next event; none once every sender is gone and nothing is left.
  std::optional<Event> recv();
  // The next event when one is waiting; never blocks.
  std::optional<Event> try_recv();

 private:
  std::shared_ptr<detail::Queue> queue_;
};

std::pair<Sender, Receiver> channel();

}  // namespace jvr_crash::monitor
