#pragma once
// A gallery job: the files of a gallery page saved into one folder by gallery-dl, or fetched
// by the engine from gallery-dl's listing first, on a thread of its own.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_engine/url/url.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/proc.hpp"
#include "jvr_tools/streams.hpp"
#include "jvr_tools/video.hpp"

namespace jvr_tools::gallery {

struct Options {
  std::optional<std::uint64_t> limit;  // the most files, from the first; none or 0: all
  std::optional<std::uint64_t> speed;  // bytes per second; none or 0: no limit
};

// The job's progress and the thread's own counts, under one lock.
struct Shared : video::Locked {
  std::uint64_t saved = 0;         // by gallery-dl
  std::uint64_t already = 0;       // found there by gallery-dl
  std::uint64_t engine_saved = 0;  // by the engine
  std::vector<std::filesystem::path> saved_files;
  std::vector<std::filesystem::path> seen_files;
};

// Most entries of each file list of a job.
inline constexpr std::size_t kMostFiles = 100'000;

using OnFile = std::function<void(const std::filesystem::path&)>;

// The two argument lists of a job and the agent the engine sends.
struct Lists {
  proc::Args listing;
  proc::Args download;
  std::string agent;
  bool engine = false;  // the version lets the engine fetch the listed files
};
std::string default_agent();
// The cookie source's arguments without its headers and agent; `agent` gets the last agent.
proc::Args browser_args(const proc::Args& args, std::optional<std::string>& agent);
proc::Result<Lists> lists_for(const Installed& program, const std::filesystem::path& folder,
                              const Options& options, const proc::Args& cookies);

class GalleryJob {
 public:
  static proc::Result<GalleryJob> start(const Installed& program, std::string_view page,
                                        const std::filesystem::path& folder, const Options& options,
                                        const proc::FromBrowser& browser,
                                        std::optional<streams::Engine> engine, OnFile on_file = {});

  // Stopped unless it already ended; the engine fetch cancelled and gallery-dl killed.
  void stop() const;
  // A copy; a stopped job whose engine still winds down reads as running.
  video::Progress progress() const;
  // The files saved so far.
  std::vector<std::filesystem::path> written() const;
  bool by_helper() const { return by_helper_->load(); }
  const std::shared_ptr<streams::Current>& current() const { return current_; }

  GalleryJob(std::shared_ptr<Shared> shared, std::shared_ptr<video::Slot> process,
             std::shared_ptr<streams::Current> current, std::shared_ptr<std::atomic<bool>> helper)
      : shared_(std::move(shared)),
        process_(std::move(process)),
        current_(std::move(current)),
        by_helper_(std::move(helper)) {}

 private:
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<video::Slot> process_;
  std::shared_ptr<streams::Current> current_;
  std::shared_ptr<std::atomic<bool>> by_helper_;
};

// Whether gallery-dl takes the address; its failures other than "no extractor" are errors.
proc::Result<bool> handles(const Installed& program, std::string_view address);
// "host - last segment", cleaned into a folder name.
std::string name_of(const jvr_engine::url::Url& address);
// A listing line "JVRG <address>\t<path>" whose path lies inside the folder.
std::optional<std::pair<jvr_engine::url::Url, std::filesystem::path>> parse_line(
    std::string_view line, const std::filesystem::path& folder);

}  // namespace jvr_tools::gallery
