/*
 * Runs the freeze watchdog: a detached thread wakes every tick, hands the clocks and the window
 * thread's marks to Watch::look(), and acts on the result. Flags for the window thread are set
 * first, then the lines are logged, and for a freeze the logs are flushed before the callback
 * sends and dumps. usage() supplies the CPU and fault counters that look() asks for when it needs
 * them.
 */
#include "watchdog.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "kiln_tasks/thread.hpp"
#include "marks.hpp"

namespace skerrydownloadmanager::crash {
namespace {

using namespace std::chrono_literals;

// Also the precision of the judgement: a freeze is noticed up to about a tick after it passes the
// limit.
constexpr auto kTick = 500ms;

// utime and stime of /proc/self/task/<tid>/stat, in milliseconds, each converted alone.
std::optional<std::uint64_t> thread_cpu_ms(std::uint32_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The name in parentheses may hold spaces; the fields count from its closing one.
  const auto close = text.rfind(')');
  // Searched from the end, since the name may itself contain a closing parenthesis.
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // Fields 3 to 13 come before utime (14) and stime (15).
  for (int i = 3; i <= 13; ++i)
    if (!(fields >> field)) return std::nullopt;
  std::uint64_t utime = 0;
  std::uint64_t stime = 0;
  if (!(fields >> utime >> stime)) return std::nullopt;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return std::nullopt;
  const auto per = static_cast<std::uint64_t>(ticks);
  // At 100 ticks a second, a utime of 250 and an stime of 30 give 2500 + 300 = 2800 ms.
  return utime * 1000 / per + stime * 1000 / per;
}

}  // namespace

// The CPU time is read first and kept if getrusage fails, so a freeze note can still tell a busy
// thread from a blocked one.
Usage usage(std::uint32_t thread_id) {
  if (thread_id == 0) return {};
  const auto cpu = thread_cpu_ms(thread_id);
  if (!cpu) return {};
  rusage counters{};
  if (::getrusage(RUSAGE_SELF, &counters) != 0) return {Usage::Outcome::counters_failed, *cpu, 0};
  return {Usage::Outcome::ok, *cpu,
          static_cast<std::uint64_t>(counters.ru_minflt) +
              static_cast<std::uint64_t>(counters.ru_majflt)};
}

void log_lines(const std::vector<Line>& lines) {
  auto& log = jvr_crash::logs::logger("skerrydownloadmanager::crash");
  for (const Line& line : lines) {
    if (line.level == Level::error)
      log.error("{}", line.text);
    else if (line.level == Level::warn)
      log.warn("{}", line.text);
    else
      log.info("{}", line.text);
  }
}

void start_watchdog(std::uint32_t ui_thread,
                    std::function<void(const jvr_crash::protocol::Freeze&)> frozen) {
  // Without the watchdog a freeze goes unreported; the fault is logged.
  auto watching = [ui_thread, frozen = std::move(frozen)] {
    // Built on the new thread, so the first gap is counted from here and not from the call to
    // start_watchdog().
    Watch watch(now_ms(), wall_ms(), ui_thread);
    const auto sample = [ui_thread] { return usage(ui_thread); };
    for (;;) {
      std::this_thread::sleep_for(kTick);
      const Look look = watch.look(now_ms(), wall_ms(), marks::read(), sample);
      // Set before the logging, flush and dump, which take time: a half that ends meanwhile
      // already finds the flag and can say the window answers again.
      if (look.freeze) marks::FROZEN.store(true);
      if (look.waking) marks::WAKING.store(true);
      log_lines(look.lines);
      if (look.freeze) {
        jvr_crash::logs::flush(1s);
        frozen(*look.freeze);
      }
    }
  };
  kiln_tasks::start_detached("freeze watchdog", jvr_crash::logs::log_fault, std::move(watching));
}

}  // namespace skerrydownloadmanager::crash
