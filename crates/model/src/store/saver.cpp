#include "skerrydownloadmanager/store/saver.hpp"

#include <spdlog/spdlog.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "kiln_tasks/thread.hpp"

namespace skerrydownloadmanager::store {

struct Saver::Core {
  std::mutex lock;
  std::condition_variable_any changed;
  struct Pending {
    std::filesystem::path path;
    Encoded bytes;
    std::uint64_t sequence = 0;
  };
  std::optional<Pending> pending;
  std::uint64_t queued = 0;
  std::optional<Outcome> last;
  bool busy = false;
  bool has_thread = false;
  Write write;
};

struct Saver::Thread {
  std::jthread thread;
};

void Saver::run(std::stop_token stop, const std::shared_ptr<Core>& core) {
  while (true) {
    std::unique_lock lock(core->lock);
    // A pending write is still done when the owner goes, so nothing queued is lost.
    core->changed.wait(lock, stop, [&] { return core->pending.has_value(); });
    if (!core->pending) return;
    Core::Pending next = std::move(*core->pending);
    core->pending.reset();
    core->busy = true;
    lock.unlock();

    auto done = core->write(next.path, next.bytes);

    lock.lock();
    core->busy = false;
    // An encoding that failed on the way never reached the saver as far as its owner knows:
    // the owner reports that failure itself.
    if (next.bytes.abandoned()) {
      core->changed.notify_all();
      continue;
    }
    core->last = Outcome{done ? std::nullopt : std::optional<std::string>(done.error().message),
                         next.sequence};
    core->changed.notify_all();
  }
}

Saver Saver::writing(kiln_tasks::Place name, Write write) {
  Saver saver;
  saver.core_ = std::make_shared<Core>();
  saver.core_->write = std::move(write);
  saver.thread_ = std::make_shared<Thread>();
  // Without a thread queued writes stay pending and flush does not wait for them; a write that
  // threw fails every write handed over so far.
  auto gone = [core = saver.core_](const kiln_tasks::Fault& fault) {
    spdlog::error("{}: {}", fault.place.name(), fault.text());
    {
      std::lock_guard lock(core->lock);
      core->has_thread = false;
      core->busy = false;
      if (fault.kind == kiln_tasks::Fault::Kind::Threw)
        core->last = Outcome{fault.text(), core->queued};
    }
    core->changed.notify_all();
  };
  saver.core_->has_thread = true;
  saver.thread_->thread = kiln_tasks::start_thread(
      name, std::move(gone),
      [core = saver.core_](std::stop_token stop) { Saver::run(stop, core); });
  return saver;
}

std::uint64_t Saver::queue(std::filesystem::path path, std::string bytes) {
  return queue(std::move(path), Encoded(std::move(bytes)));
}

std::uint64_t Saver::queue(std::filesystem::path path, Encoded bytes) {
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(core_->lock);
    sequence = ++core_->queued;
    core_->pending = Core::Pending{std::move(path), std::move(bytes), sequence};
  }
  core_->changed.notify_all();
  return sequence;
}

void Saver::flush() {
  std::unique_lock lock(core_->lock);
  if (!core_->has_thread) return;
  core_->changed.wait(lock, [&] { return !core_->pending && !core_->busy; });
}

bool Saver::flush_for(std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(core_->lock);
  if (!core_->has_thread) return !core_->pending;
  return core_->changed.wait_for(lock, limit, [&] { return !core_->pending && !core_->busy; });
}

std::optional<Saver::Outcome> Saver::outcome() {
  std::lock_guard lock(core_->lock);
  return std::exchange(core_->last, std::nullopt);
}

}  // namespace skerrydownloadmanager::store
