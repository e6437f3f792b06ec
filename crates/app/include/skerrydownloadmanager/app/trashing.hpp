#pragma once
// The files of rows deleted with their files, put in a trash away from the UI thread: thousands
// of them would hold the window for seconds. Every road that deletes rows with their files
// hands them over here; the window reads how far they are and hears what became of them once
// all are done.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "skerrydownloadmanager/app/replace.hpp"

namespace skerrydownloadmanager::app {

// One removed row's files.
struct Leaving {
  std::filesystem::path dest;
  std::string name;  // the row's file name, as the notices tell it
  // Its resume state and part file go: no other row aims at its file.
  bool own_place = true;
  // The finished file goes too: to a trash, else for good.
  bool with_file = false;
  // A video row: its helper's leftovers beside `dest` go too (its id and recorded parts).
  std::optional<std::pair<std::uint64_t, std::vector<std::filesystem::path>>> video;
};

class Trashing {
 public:
  // Hands a task to a worker thread.
  using Post = std::function<void(std::function<void()>)>;

  // Without `post` the files go on the calling thread.
  explicit Trashing(Post post = {});

  // Queues the rows' files; never waits for the disk. `claims` tells the video rows' leftovers
  // from the files other rows of the list claimed when the rows left.
  void hand_over(std::vector<Leaving> rows, std::shared_ptr<const VideoClaims> claims);

  struct Progress {
    std::size_t done = 0;
    std::size_t total = 0;
    std::chrono::steady_clock::time_point since;  // when the first of them was handed over
  };
  // How far the rows handed over are; none once all of them are done.
  std::optional<Progress> progress() const;

  struct Ended {
    std::vector<std::string> for_good;  // finished files that no trash took: deleted
    // Finished files that could not be deleted either, with the system's sentence.
    std::vector<std::pair<std::string, std::string>> kept;
  };
  // What the rows handed over came to, once all of them are done; taken once.
  std::optional<Ended> take_ended();

  // Returns once no row of the files at `dest` is queued or going: one still queued goes here,
  // so that a new run there never loses its part file to an old row's late removal. At the
  // program's end `finish` does the same for every row handed over.
  void settle(const std::filesystem::path& dest);
  void finish();

 private:
  struct Core;
  Post post_;
  std::shared_ptr<Core> core_;
};

}  // namespace skerrydownloadmanager::app
