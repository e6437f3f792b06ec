/*
 * A queue of events shared by its senders and a receiver under one mutex. Senders count themselves
 * in and out, and recv() blocks until an event arrives or the last sender is gone.
 */
#include "jvr_crash/monitor/events.hpp"

namespace jvr_crash::monitor {

Sender::Sender(std::shared_ptr<detail::Queue> queue) : queue_(std::move(queue)) {
  const std::lock_guard lock(queue_->mutex);
  ++queue_->senders;
}

// Goes through the constructor above so that the copy is counted too.
Sender::Sender(const Sender& other) : Sender(other.queue_) {}

Sender::~Sender() {
  if (!queue_) return;  // moved from
  {
    const std::lock_guard lock(queue_->mutex);
    --queue_->senders;
  }
  // Without this a receiver already waiting would not learn that the last sender has left.
  queue_->ready.notify_all();
}

void Sender::send(Event event) const {
  {
    const std::lock_guard lock(queue_->mutex);
    queue_->events.push_back(std::move(event));
  }
  queue_->ready.notify_all();
}

std::optional<Event> Receiver::recv() {
  std::unique_lock lock(queue_->mutex);
  queue_->ready.wait(lock, [&] { return !queue_->events.empty() || queue_->senders == 0; });
  // Events queued before the last sender left are still handed out first.
  if (queue_->events.empty()) return std::nullopt;
  Event event = std::move(queue_->events.front());
  queue_->events.pop_front();
  return event;
}

std::optional<Event> Receiver::try_recv() {
  const std::lock_guard lock(queue_->mutex);
  if (queue_->events.empty()) return std::nullopt;
  Event event = std::move(queue_->events.front());
  queue_->events.pop_front();
  return event;
}

std::pair<Sender, Receiver> channel() {
  auto queue = std::make_shared<detail::Queue>();
  return {Sender(queue), Receiver(queue)};
}

}  // namespace jvr_crash::monitor
