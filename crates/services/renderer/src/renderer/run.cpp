/*
 * Walks the planned ways in order and hands each to the toolkit until one of them makes the
 * application. A watched way gets a starting marker on disk and a first-frame watch before the
 * toolkit runs. The toolkit's callback then checks the driver, reports the start and builds the
 * app. A way that fails before that point is recorded, and its error line becomes the reason
 * logged for the next one.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "file_ops.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_os/regular_file.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/run.hpp"

namespace skerrydownloadmanager::renderer {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSoftware = "LIBGL_ALWAYS_SOFTWARE";

void touch(const fs::path& path) {
  // A marker that cannot be written only costs the memory of this try.
  (void)kiln_os::write_own(path, {});
}

// Mesa's software rasterizer for the one try that wants it; the variable as it was after.
class ForcedSoftware {
 public:
  // The old value is copied into a string because the pointer from getenv may not survive the
  // setenv that follows.
  explicit ForcedSoftware(bool on) : on_(on) {
    if (!on_) return;
    if (const char* v = std::getenv(kSoftware)) before_ = v;
    ::setenv(kSoftware, "1", 1);
  }
  ~ForcedSoftware() {
    if (!on_) return;
    if (before_)
      ::setenv(kSoftware, before_->c_str(), 1);
    else
      ::unsetenv(kSoftware);
  }
  ForcedSoftware(const ForcedSoftware&) = delete;
  ForcedSoftware& operator=(const ForcedSoftware&) = delete;

 private:
  bool on_;
  // None means the variable was not set, so the destructor unsets it instead of leaving a value
  // behind for the next way.
  std::optional<std::string> before_;
};

}  // namespace

void configure(tk::RunOptions& options, Way way) {
  options.gl_major = 3;
  options.gl_minor = 0;
  if (way == Way::opengl) {
    // No driver offers this version, so the way fails to start.
    if (testing("JVR_TEST_NO_OPENGL")) options.gl_major = 99;
  } else if (testing("JVR_TEST_SOFTWARE_CARD")) {
    log().info("testing: a software renderer counts as a graphics card");
  }
}

std::expected<void, std::string> run(const Plan& plan, tk::RunOptions options, tk::MakeApp make) {
  const auto data = jvr_platform::data_dir();
  bool made = false;
  std::string reason = words(plan.because);
  if (plan.because == Because::gpu_failed_before)
    reason = words(plan.because, failure_detail(Marked::hardware).value_or(""));
  else if (plan.because == Because::opengl_unfit)
    reason = words(plan.because, failure_detail(Marked::opengl).value_or(""));
  // Returned only when the plan has no ways, as each try overwrites it.
  std::expected<void, std::string> result = std::unexpected(std::string("no drawing way planned"));

  for (const Way way : plan.ways) {
    const bool watched = std::ranges::find(plan.watched, way) != plan.watched.end();
    const std::optional<Marked> mark = watched ? marked(way) : std::nullopt;
    // Written before the toolkit runs, so a process that dies inside the driver leaves the marker
    // for the next start to find.
    if (mark && data) touch(files(*mark, *data).starting);
    // Unwatched ways take a number too: the watch thread of an earlier way stops once the current
    // number is no longer its own.
    const std::uint64_t try_number = next_try();
    if (mark) {
      start_clock();
      watch_first_frame(*mark, try_number);
    } else {
      stop_clock();
    }

    tk::RunOptions try_options = options;
    configure(try_options, way);
    log().info("drawing with {}", name(way));
    bool no_adapter = false;
    {
      ForcedSoftware software(way == Way::warp);
      result = tk::run(
          try_options,
          [&](tk::CreationContext& cc) -> std::expected<std::unique_ptr<tk::App>, std::string> {
            if (auto refusal = refused(way, cc.gl, adapter_hooks())) {
              no_adapter = true;
              return std::unexpected(std::move(*refusal));
            }
            // The flag is set before make() is called, so a second callback cannot build another
            // app even if the first make() failed.
            if (made) return std::unexpected(std::string("the app was already made"));
            made = true;
            started(cc.gl, way, reason, plan.from_settings);
            // Building the app is bracketed as own work, so its time does not count towards the
            // first-frame limit.
            own_work_begin();
            auto app = make(cc);
            own_work_end();
            return app;
          });
    }
    // Once make() has been called no other way is tried, whatever the result.
    if (result || made) return result;

    const std::string line = std::string(name(way)) + " didn't start: " + result.error();
    log().warn("{}", line);
    const Why why = no_adapter ? Why::NoAdapter : Why::Other;
    if (way != Way::opengl) set_failed(std::nullopt, why, std::nullopt);
    if (mark) {
      stop_clock();
      if (data) {
        // The failure is stored before the marker goes, so an end between the two steps still
        // leaves a trace.
        remember_failure(*mark, why, result.error(), *data);
        remove_quietly(files(*mark, *data).starting);
      }
    }
    reason = line;
  }
  return result;
}

}  // namespace skerrydownloadmanager::renderer
