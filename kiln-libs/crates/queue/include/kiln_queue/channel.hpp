#pragma once
// An unbounded many-to-one queue between threads: senders that can be copied, one receiver
// that never blocks or waits a bounded time.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <utility>

namespace kiln_queue {

enum class RecvError : std::uint8_t { Empty, Disconnected };

namespace detail {
template <class T>
struct ChannelState {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_gone = false;
};
}  // namespace detail

// The sending end of an unbounded many-to-one queue; copies send into the same queue.
template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&&) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    if (--state_->senders == 0) state_->ready.notify_all();
  }

  // False when the receiving end is gone; the value is then dropped.
  bool send(T value) const {
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone) return false;
    state_->queue.push_back(std::move(value));
    state_->ready.notify_one();
    return true;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

// The receiving end, owned by one consumer; dropping it makes every send fail.
template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
  Receiver(Receiver&&) noexcept = default;
  // The end given up by an assignment is dropped like a destroyed one, so its senders learn
  // that nobody reads them any more.
  Receiver& operator=(Receiver&& other) noexcept {
    Receiver given_up(std::move(other));
    std::swap(state_, given_up.state_);
    return *this;
  }
  ~Receiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
    state_->queue.clear();
  }

  // Never blocks: a value, or whether the queue is empty or every sender has gone.
  std::expected<T, RecvError> try_recv() {
    std::lock_guard lock(state_->mutex);
    return take();
  }

  // Waits up to the time-out for a value.
  std::expected<T, RecvError> recv_for(std::chrono::steady_clock::duration timeout) {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait_for(lock, timeout,
                           [this] { return !state_->queue.empty() || state_->senders == 0; });
    return take();
  }

 private:
  std::expected<T, RecvError> take() {
    if (state_->queue.empty()) {
      return std::unexpected(state_->senders == 0 ? RecvError::Disconnected : RecvError::Empty);
    }
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    return value;
  }

  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto state = std::make_shared<detail::ChannelState<T>>();
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace kiln_queue
