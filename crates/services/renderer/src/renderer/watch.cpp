#include <atomic>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "file_ops.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/host.hpp"
#include "kiln_atomic/atomic_write.hpp"
#include "kiln_tasks/thread.hpp"
#include "log.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/renderer/first_frame.hpp"
#include "skerrydownloadmanager/renderer/live.hpp"
#include "skerrydownloadmanager/renderer/restart.hpp"
#include "skerrydownloadmanager/root/offscreen.hpp"

namespace skerrydownloadmanager::renderer {
namespace detail {
extern std::atomic<bool> drawn;
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kWatchEvery = 100ms;
constexpr std::int64_t kStallAfterMs = 5000;
constexpr auto kStall = 12s;

std::atomic<bool> stalled{false};

// The hook that makes the window stall once while OpenGL draws, for the freeze watch.
void stall_test() {
  if (!testing("JVR_TEST_GL_STALL") || running() != Api::OpenGl || !first_frame_drawn() ||
      since_start() < kStallAfterMs || stalled.exchange(true))
    return;
  log().info("testing: the window stalls 12 s while OpenGL draws");
  std::this_thread::sleep_for(kStall);
}

// JVR_TEST_NO_FIRST_FRAME holds the first frame back, so that the watch fires.
bool first_frame_held_back() {
  if (!offscreen()) return false;
  const char* value = std::getenv("JVR_TEST_NO_FIRST_FRAME");
  if (!value) return false;
  const std::string_view v = value;
  return v == "1" || (v == "opengl" && running() == Api::OpenGl);
}

// JVR_TEST_FIRST_FRAME_LIMIT (whole seconds) replaces the limit in the off-screen mode, and in a
// test build for shown windows too: a test machine under load can take longer than a desktop for
// a first frame of its software driver, and a start again there would only lose the test's copy.
bool limit_variable_read() {
#ifdef JVR_TEST_HOOKS
  return true;
#else
  return offscreen();
#endif
}

std::chrono::seconds first_frame_limit() {
  const char* value = limit_variable_read() ? std::getenv("JVR_TEST_FIRST_FRAME_LIMIT") : nullptr;
  if (!value) return kFirstFrameLimit;
  const std::string_view v = value;
  long long seconds = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), seconds);
  if (ec != std::errc{} || end != v.data() + v.size() || seconds < 1 || seconds > 3600)
    return kFirstFrameLimit;
  return std::chrono::seconds(seconds);
}

bool context_lost(std::string_view status) {
  return status == "guilty" || status == "innocent" || status == "unknown";
}

}  // namespace

void frame_begin(tk::Context&) {
  own_work_begin();
  if (const std::string status = tk::reset_status(); context_lost(status))
    device_lost("the graphics card was lost (" + status + ")");
  stall_test();
}

void frame_done(tk::Context& ctx) {
  own_work_end();
  if (first_frame_drawn() || ctx.frame_number() == 0) return;
  if (first_frame_held_back()) return;
  detail::drawn.store(true);
  std::string counted;
  if (const auto c = clock_counted())
    counted = " (" +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*c).count()) +
              " ms of it counted for the API)";
  log().info("first frame drawn, {} ms after start{}", since_start(), counted);
  if (const auto data = jvr_platform::data_dir())
    for (const Marked way : {Marked::hardware, Marked::warp, Marked::opengl})
      remove_quietly(files(way, *data).starting);
}

void watch_first_frame(Marked way, std::uint64_t try_number) {
  auto watch = [way, try_number, limit = first_frame_limit()] {
    auto moved_on = [&] { return first_frame_drawn() || current_try() != try_number; };
    while (true) {
      const auto counted = clock_counted();
      if (counted && *counted >= limit) break;
      if (moved_on()) return;
      std::this_thread::sleep_for(kWatchEvery);
    }
    if (moved_on()) return;
    const std::string detail = std::string(name(way)) + " drew no first frame within " +
                               std::to_string(limit.count()) + " s (" +
                               std::to_string(since_start() / 1000) + " s after start)";
    if (const auto data = jvr_platform::data_dir()) {
      remember_failure(way, Why::NoFirstFrame, detail, *data);
      remove_quietly(files(way, *data).starting);
    }
    start_again(detail);
  };
  // Without the watch a renderer that draws nothing is not replaced; the fault is logged.
  kiln_tasks::start_detached("first frame", jvr_crash::logs::log_fault, std::move(watch));
}

void device_lost(std::string_view reason) {
  const std::string text(reason);
  if (const auto data = jvr_platform::data_dir()) {
    const fs::path lost = file(*data, "lost");
    const std::int64_t now = std::max<std::int64_t>(app::unix_now(), 0);
    const auto last = read_text(lost);
    // Only the ways that choose an adapter have a failure to remember.
    if (lost_twice(last ? std::optional<std::string_view>(*last) : std::nullopt, now) &&
        running() != Api::OpenGl) {
      remember_failure(software_adapter() ? Marked::warp : Marked::hardware, Why::LostTwice,
                       text + ", twice within 10 minutes", *data);
    } else {
      (void)kiln_atomic::atomic_write(lost, std::to_string(now));
    }
  }
  start_again(text);
}

}  // namespace skerrydownloadmanager::renderer
