#pragma once
// A video job: one chosen video or sound track of a page downloaded with yt-dlp on a thread of
// its own, its shared progress record, and the argument lists it runs yt-dlp with.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "jvr_tools/cookies.hpp"
#include "jvr_tools/preloaded.hpp"
#include "jvr_tools/proc.hpp"
#include "jvr_tools/streams.hpp"
#include "jvr_tools/subs.hpp"

namespace jvr_tools::video {

// Whether video jobs embed the video's chapters.
bool chapters();
void set_chapters(bool on);

struct State {
  struct Running {
    bool operator==(const Running&) const = default;
  };
  struct Done {
    std::filesystem::path path;
    bool operator==(const Done&) const = default;
  };
  struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
  };
  struct Stopped {
    bool operator==(const Stopped&) const = default;
  };
  std::variant<Running, Done, Failed, Stopped> value;

  template <class V>
  bool is() const {
    return std::holds_alternative<V>(value);
  }
  bool operator==(const State&) const = default;
};
// "Running", "Done(<path>)", "Failed(<message>)", "Stopped".
std::string debug_form(const State& state);

// The estimate of yt-dlp's post-processing.
struct Finishing {
  struct Watching {
    bool operator==(const Watching&) const = default;
  };
  struct Fraction {
    double value = 0;
    bool operator==(const Fraction&) const = default;
  };
  struct Idle {
    bool operator==(const Idle&) const = default;
  };
  std::variant<Watching, Fraction, Idle> value = Idle{};
  bool operator==(const Finishing&) const = default;
};

// A subtitle language that could not be fetched.
struct SubProblem {
  std::string lang;
  std::string name;
  std::optional<std::string> reason;  // none: the site answered "too many requests"
  bool late = false;                  // it came on the second try, beside the video
  bool operator==(const SubProblem&) const = default;
};

using Note = std::pair<std::chrono::system_clock::time_point, std::string>;

// What the user interface shows of a video or gallery job.
struct Progress {
  std::optional<std::uint64_t> total;
  Finishing finishing;
  std::optional<streams::Helper> helper;
  std::vector<Note> notes;
  std::vector<std::filesystem::path> files;
  std::vector<SubProblem> sub_problems;
  std::optional<streams::View> view;
  std::optional<std::vector<std::filesystem::path>> unjoined;
  State state{State::Running{}};
  std::uint64_t done = 0;
  double speed = 0;
};

// The record with its lock; the process slot is always taken before it.
struct Locked {
  mutable std::mutex lock;
  Progress value;
};
// The process slot: the running helper, which whoever stops the job kills.
struct Slot {
  std::mutex lock;
  std::optional<proc::Spawned> process;
};

void note(Locked& progress, std::string text);

// What a later subtitles-only run needs.
struct SubsRetry {
  proc::Args args;
  bool automatic = false;
  bool embed = false;
  bool ffmpeg = false;
  // The retry's arguments for those languages.
  proc::Args args_for(const std::vector<std::string>& langs) const;
};

// How the job fetches streams itself.
struct ByEngine {
  streams::Engine engine;
  proc::Args args;
  std::shared_ptr<streams::Current> current;
  // False where yt-dlp fetches what it converts: the engine only reads the chosen playlists.
  bool fetches = true;
};

enum class Cookies : std::uint8_t { With, Without };
proc::Args cookie_args(Cookies choice, const proc::Args& args);

using OnFile = std::function<void(const std::filesystem::path&)>;

class VideoJob {
 public:
  // Checks the inputs, builds the argument lists and starts the job's thread.
  static proc::Result<VideoJob> start_with(
      const std::filesystem::path& program, std::string_view page, std::string_view selector,
      const std::filesystem::path& folder, std::string_view stem,
      std::optional<std::uint64_t> limit, const std::optional<std::filesystem::path>& ffmpeg,
      std::optional<std::uint64_t> expected, const proc::FromBrowser& browser, const Subs& subs,
      std::optional<Preloaded> preloaded, std::optional<streams::Engine> engine,
      OnFile on_file = {});

  // A copy; a stopped job whose engine still winds down reads as running.
  Progress progress() const;
  std::optional<streams::Helper> helper() const;
  // Sets Stopped, stops the engine fetch and kills the helper.
  void stop() const;
  const std::shared_ptr<streams::Current>& current() const { return current_; }

  VideoJob(std::shared_ptr<Slot> process, std::shared_ptr<Locked> progress,
           std::shared_ptr<streams::Current> current)
      : process_(std::move(process)),
        progress_(std::move(progress)),
        current_(std::move(current)) {}

 private:
  std::shared_ptr<Slot> process_;
  std::shared_ptr<Locked> progress_;
  std::shared_ptr<streams::Current> current_;
};

// The path a yt-dlp failure says was too long.
std::optional<std::filesystem::path> too_long(std::string_view failure);
// The folder and stem of the first "-o" template.
std::optional<std::pair<std::filesystem::path, std::string>> template_of(const proc::Args& args);
proc::Args with_selector(const proc::Args& args, std::string_view selector);
proc::Args subtitle_args(const Subs& subs, bool ffmpeg);
std::string sub_name(const nlohmann::json& info, std::string_view lang);

// The argument lists of a job, before the cookie arguments are checked.
struct Lists {
  proc::Args main;
  proc::Args engine;
  std::optional<proc::Args> subs;
  bool engine_kept = false;
};
Lists lists_for(std::string_view selector, const std::string& output,
                std::optional<std::uint64_t> limit,
                const std::optional<std::filesystem::path>& ffmpeg, const Subs& subs,
                const proc::Args& cookies, bool engine_given);

}  // namespace jvr_tools::video
