/*
 * Deletes files through a shared queue, which posted tasks or the calling thread empty. A path
 * moves from the queue to a running list while its file is removed outside the lock, so others can
 * add paths or wait for that one. Each posted task shares ownership of this state and can
 * therefore outlive the object that posted it.
 */
#include "skerrydownloadmanager/app/state_removals.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>

namespace skerrydownloadmanager::app {
namespace {

void remove_ended_state(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

struct StateRemovals::Core {
  std::mutex mutex;
  std::condition_variable ended;
  std::deque<std::filesystem::path> queued;
  // Taken off the queue and being removed by a worker.
  std::vector<std::filesystem::path> running;

  // Removes queued files until none is left.
  void drain() {
    std::unique_lock lock(mutex);
    while (!queued.empty()) {
      std::filesystem::path path = std::move(queued.front());
      queued.pop_front();
      running.push_back(path);
      lock.unlock();
      remove_ended_state(path);
      lock.lock();
      running.erase(std::ranges::find(running, path));
      ended.notify_all();
    }
  }
};

StateRemovals::StateRemovals(Post post) : core_(std::make_shared<Core>()), post_(std::move(post)) {}

void StateRemovals::remove(std::vector<std::filesystem::path> paths) {
  if (paths.empty()) return;
  {
    std::scoped_lock lock(core_->mutex);
    for (auto& path : paths)
      core_->queued.push_back(std::move(path));
  }
  // Without a way to post, the caller removes the files itself before returning.
  if (!post_) {
    core_->drain();
    return;
  }
  post_([core = core_] { core->drain(); });
}

void StateRemovals::settle(const std::filesystem::path& path) {
  std::unique_lock lock(core_->mutex);
  // Taking the path off the queue keeps workers from starting it; a removal already running is
  // waited for, and a queued one is then done here.
  const bool queued = std::erase(core_->queued, path) > 0;
  core_->ended.wait(
      lock, [&] { return std::ranges::find(core_->running, path) == core_->running.end(); });
  lock.unlock();
  if (queued) remove_ended_state(path);
}

void StateRemovals::finish() {
  core_->drain();
  std::unique_lock lock(core_->mutex);
  // An empty queue is not enough: another thread may still be removing the last path it took.
  core_->ended.wait(lock, [&] { return core_->running.empty(); });
}

}  // namespace skerrydownloadmanager::app
