// How closely the speed limiter holds a rate, and what pacing costs.
//
//   limiter_bench [--seconds=N] [--quick] [--tasks=N] [--piece=BYTES] [--threads=N]
//
// For each limit, several tasks acquire pieces from one shared limiter, as the connections of
// downloads do, for N seconds (10 by default, 1 with --quick). Prints the achieved rate, its
// error against the limit and the processor time per acquired MiB. Exits with 1 when a rate
// misses its limit by more than 2 %.

#include <sys/resource.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/limiter/acquire.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/rt/runtime.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using jvr_engine::limiter::Limiter;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kTolerance = 0.02;

struct Settings {
  std::chrono::duration<double> each{10.0};
  int tasks = 4;
  // Runtime threads; 0: one per core, as the program runs.
  unsigned threads = 0;
  // A typical read of an HTTP body.
  std::uint64_t piece = 16 * 1024;
};

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
  double bytes = 0.0;
  double seconds = 0.0;
  double cpu = 0.0;
};

struct Passed {
  std::atomic<std::uint64_t> bytes{0};
  // When the last counted piece passed, in nanoseconds after the start.
  std::atomic<std::int64_t> last{0};
};

// A piece counts once its acquire has returned before the end. The rate is taken up to the last
// such return, so that the piece still waiting at the end does not bias a short run.
asio::awaitable<void> receive(Limiter& limiter, std::uint64_t piece, Clock::time_point start,
                              Clock::time_point end, Passed& passed) {
  for (;;) {
    co_await jvr_engine::limiter::acquire(limiter, piece);
    const Clock::time_point now = Clock::now();
    if (now > end) break;
    passed.bytes += piece;
    const std::int64_t at = std::chrono::nanoseconds(now - start).count();
    std::int64_t seen = passed.last.load();
    while (seen < at && !passed.last.compare_exchange_weak(seen, at)) {
    }
  }
}

Figures measure(jvr_engine::rt::Runtime& rt, std::optional<std::uint64_t> rate,
                const Settings& settings) {
  auto limiter = std::make_shared<Limiter>();
  limiter->set(rate);
  Passed passed;
  std::vector<std::future<void>> tasks;
  const double cpu_before = cpu_seconds();
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::duration_cast<Clock::duration>(settings.each);
  for (int i = 0; i < settings.tasks; ++i) {
    tasks.push_back(asio::co_spawn(
        rt.context(), receive(*limiter, settings.piece, start, end, passed), asio::use_future));
  }
  for (auto& task : tasks)
    task.get();
  Figures figures;
  figures.cpu = cpu_seconds() - cpu_before;
  figures.seconds = static_cast<double>(passed.last.load()) / 1e9;
  figures.bytes = static_cast<double>(passed.bytes.load());
  return figures;
}

bool parse(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](std::string_view name) -> const char* {
      return arg.starts_with(name) ? argv[i] + name.size() : nullptr;
    };
    if (arg == "--quick") {
      settings.each = std::chrono::duration<double>(1.0);
    } else if (const char* v = value("--seconds=")) {
      settings.each = std::chrono::duration<double>(std::atof(v));
    } else if (const char* v = value("--threads=")) {
      settings.threads = static_cast<unsigned>(std::atoi(v));
    } else if (const char* v = value("--tasks=")) {
      settings.tasks = std::atoi(v);
    } else if (const char* v = value("--piece=")) {
      settings.piece = std::strtoull(v, nullptr, 10);
    } else {
      return false;
    }
  }
  return settings.each.count() > 0 && settings.tasks > 0 && settings.piece > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!parse(argc, argv, settings)) {
    std::fprintf(
        stderr,
        "usage: limiter_bench [--seconds=N] [--quick] [--tasks=N] [--piece=BYTES] [--threads=N]\n");
    return 2;
  }
  jvr_engine::rt::Runtime rt(settings.threads);
  std::printf("%d tasks, pieces of %llu bytes, %.1f s per limit\n", settings.tasks,
              static_cast<unsigned long long>(settings.piece), settings.each.count());
  std::printf("%12s %14s %9s %14s\n", "limit MiB/s", "achieved MiB/s", "error %", "CPU us/MiB");
  bool all_within = true;
  for (const double limit : {1.0, 10.0, 100.0}) {
    const auto rate = static_cast<std::uint64_t>(limit * kMiB);
    const Figures f = measure(rt, rate, settings);
    const double achieved = f.bytes / f.seconds / kMiB;
    const double error = (achieved - limit) / limit;
    const bool within = std::abs(error) <= kTolerance;
    all_within = all_within && within;
    std::printf("%12.0f %14.3f %+9.3f %14.1f%s\n", limit, achieved, error * 100.0,
                f.cpu * 1e6 / (f.bytes / kMiB), within ? "" : "  outside 2 %");
  }
  // Without a limit only the counter is touched: the cost of the fast path.
  Settings brief = settings;
  brief.each = std::chrono::duration<double>(1.0);
  const Figures f = measure(rt, std::nullopt, brief);
  std::printf("%12s %14.0f %9s %14.3f\n", "none", f.bytes / f.seconds / kMiB, "",
              f.cpu * 1e6 / (f.bytes / kMiB));
  return all_within ? 0 : 1;
}
