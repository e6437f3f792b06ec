#pragma once
// The program's own update: downloading the chosen release file into the updates folder,
// putting it in place on a blocking thread, and clearing what an update left at the next start.

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "jvr_engine/download/options.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "jvr_tools/install_kind.hpp"

namespace jvr_engine::rt {
class Runtime;
}
namespace jvr_tools {
struct Progress;
}

namespace skerrydownloadmanager::update {

using Kind = jvr_tools::update::Install::Kind;

// `<data folder>/updates`; none without a data folder.
std::optional<std::filesystem::path> folder();

// Done (true: the package is open in the system's package installer; false: the new program
// runs and this one must exit), or the failure's text.
using Outcome = std::expected<bool, std::string>;

// What the job shares with its task.
struct JobState {
  std::shared_ptr<jvr_tools::Progress> progress;
  std::mutex lock;
  std::optional<Outcome> outcome;
  std::atomic<bool> installing{false};
  std::atomic<bool> cancel{false};

  std::optional<Outcome> take() {
    std::lock_guard hold(lock);
    return std::exchange(outcome, std::nullopt);
  }
};

// What a job downloads and how it is put in place.
struct JobRequest {
  jvr_engine::download::Options options;
  std::string address;
  std::string feed_host;
  std::string name;
  std::string sha256;
  Kind kind = Kind::Source;
};

class Job {
 public:
  static std::unique_ptr<Job> start(JobRequest request, jvr_engine::rt::Runtime& runtime,
                                    tk::RepaintHandle repaint);
  // Stops the download; an apply step already running goes on but starts nothing.
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  std::uint64_t received() const;
  std::uint64_t total() const;
  bool installing() const { return state_->installing.load(); }
  std::optional<Outcome> take_outcome() { return state_->take(); }

  struct Task;

 private:
  explicit Job(std::shared_ptr<JobState> state) : state_(std::move(state)) {}
  std::shared_ptr<JobState> state_;
  std::shared_ptr<Task> task_;
};

// Puts a downloaded release file in place for the kind; blocks.
Outcome apply(Kind kind, const std::filesystem::path& file, const std::atomic<bool>& cancel);

// The start's clean-up of a finished update: the `.old` files beside the program, an old
// bundle, and the updates folder. Errors are ignored.
void tidy();

}  // namespace skerrydownloadmanager::update
