#pragma once
// Removes the state files of ended runs away from the UI thread, whose frames would otherwise
// wait for a disk that the list saver keeps busy. A run that starts on a file with a removal
// still to come has that removal done first, so a late removal never takes the new run's state.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace skerrydownloadmanager::app {

class StateRemovals {
 public:
  // Hands a task to a worker thread.
  using Post = std::function<void(std::function<void()>)>;

  // Without `post` the removals run on the calling thread.
  explicit StateRemovals(Post post = {});

  // Queues the removal of each file; never waits for the disk.
  void remove(std::vector<std::filesystem::path> paths);
  // Returns once no removal of `path` is queued or running: one still queued runs here.
  void settle(const std::filesystem::path& path);
  // Runs what is still queued here and waits for the removals that run elsewhere.
  void finish();

 private:
  struct Core;
  std::shared_ptr<Core> core_;
  Post post_;
};

}  // namespace skerrydownloadmanager::app
