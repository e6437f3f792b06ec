#pragma once
// "Get ready for video downloads": the first-use offer of yt-dlp and ffmpeg, which fetches the
// missing ones one after the other with a meter.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"

namespace jvr_engine::rt {
class Runtime;
}
namespace jvr_tools {
struct Progress;
}

namespace skerrydownloadmanager::helpers {

// What the download task has got so far; written by the task, read by the window.
struct State {
  struct Failed {
    std::string name;
    std::string error;
    std::optional<std::string> advice;
  };
  struct Current {
    std::string name;
    std::size_t n = 0;
    std::size_t total = 0;
  };
  // Name and version of each helper installed, in order.
  std::vector<std::pair<std::string, std::string>> ready;
  std::optional<Failed> failed;
  std::optional<Current> current;
  bool done = false;
};

struct Shared {
  std::mutex lock;
  State state;
};

struct Job {
  std::shared_ptr<jvr_tools::Progress> progress;
  std::shared_ptr<Shared> shared;
};

class Helpers {
 public:
  std::optional<std::filesystem::path> dir;
  std::optional<Job> job;

  // The offer with the tools folder and no job.
  static Helpers make();
  // None when the tools folder is unknown or both yt-dlp and ffmpeg are there.
  static std::optional<Helpers> worth_asking();

  // One frame of the window; true once it is finished.
  bool show(tk::Ui& main, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);
  // Fetches whichever helpers are missing now; an earlier job is let go.
  void start(tk::Ui& ui, const std::shared_ptr<jvr_engine::rt::Runtime>& runtime);

 private:
  enum class Answer : std::uint8_t { none, close, start };
  Answer body(tk::Ui& ui, float width, tk::Pos2 corner);

  std::shared_ptr<tk::Images> images_;
};

}  // namespace skerrydownloadmanager::helpers
