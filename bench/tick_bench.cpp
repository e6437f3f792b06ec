// Times the controller's per-frame tick over a big list while downloads run: a list of 10,000
// items of which 20 download at once, then the same list with one download of 16 connections
// for the loopback speed to compare with. Prints the tick's median and 99th percentile, the
// process's CPU time and each phase's throughput.
// Usage: tick_bench URL [items [running]]   (URL: a large file on a local server, see
// tick_bench.sh; 10000 items and 20 running by default).
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "kept_rows.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = skerrydownloadmanager::app;
namespace model = skerrydownloadmanager::model;
namespace store = skerrydownloadmanager::store;
using Clock = std::chrono::steady_clock;

double cpu_seconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Phase {
  // The frames before the downloads start, while the list's encoding is taken in.
  std::vector<double> warm_ms;
  std::vector<double> ticks_ms;
  double wall_s = 0;
  double cpu_s = 0;
  std::uint64_t bytes = 0;
  bool complete = true;
  // Whether a save from the kept pieces gave the bytes of a whole encoding at the end.
  bool same_bytes = false;
};

Phase run(const std::string& address, std::size_t listed, std::size_t running,
          std::uint32_t connections, const fs::path& folder) {
  fs::remove_all(folder / "out");
  fs::create_directories(folder / "out");
  store::Loaded loaded;
  loaded.settings.max_connections = connections;
  loaded.settings.show_start_dialog = false;
  loaded.settings.show_complete = false;
  loaded.settings.language_asked = true;
  loaded.items = bench_rows::kept_rows(listed, folder / "old", 1, 20);
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < running; ++i) {
    const std::uint64_t id = listed + i + 1;
    auto item = model::Item::make(id, jvr_engine::url::Url::parse(address).value(),
                                  folder / "out" / ("file-" + std::to_string(i) + ".bin"),
                                  model::Category{});
    loaded.items.push_back(std::move(item));
    ids.push_back(id);
  }
  loaded.next_id = listed + running + 1;

  auto context = std::make_shared<tk::Context>();
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>();
  auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  auto controller = app::App::make(context, runtime, std::move(incoming),
                                   jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
  controller->frames.headless = true;

  Phase phase;
  const auto timed_tick = [&](std::vector<double>& into) {
    const auto before = Clock::now();
    controller->tick(*context);
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    std::this_thread::sleep_for(std::clamp<Clock::duration>(
        controller->next_frame_in(), std::chrono::milliseconds(1), std::chrono::milliseconds(16)));
  };
  // The program has run for a moment before downloads start: its frames encode the list a
  // little each until the first save finds it kept.
  const auto warm_until = Clock::now() + std::chrono::seconds(30);
  while (controller->links.list_pieces.size() < controller->list.items.size() &&
         Clock::now() < warm_until)
    timed_tick(phase.warm_ms);
  const auto start = Clock::now();
  const double cpu_start = cpu_seconds();
  for (auto id : ids)
    controller->start(id, false);
  const auto running_rows = [&] {
    return std::ranges::count_if(controller->list.items, [](const model::Item& item) {
      return item.status == model::Status::Downloading || item.status == model::Status::Queued;
    });
  };
  while (running_rows() > 0)
    timed_tick(phase.ticks_ms);
  phase.wall_s = std::chrono::duration<double>(Clock::now() - start).count();
  phase.cpu_s = cpu_seconds() - cpu_start;
  for (const auto& item : controller->list.items) {
    if (item.id <= listed) continue;
    phase.complete = phase.complete && item.status == model::Status::Complete;
    phase.bytes += item.downloaded;
  }
  if (const auto list = store::path()) {
    const auto& c = *controller;
    const auto kept =
        store::encode(controller->links.list_pieces, *list, c.links.next_id, c.list.items,
                      c.list.list_state.layout(), c.settings_on_disk(), c.list.queues);
    const auto whole =
        store::encode(*list, c.links.next_id, c.list.items, c.list.list_state.layout(),
                      c.settings_on_disk(), c.list.queues);
    phase.same_bytes = kept && whole && kept->joined() == *whole;
  }
  (void)controller->shut_down();
  return phase;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::ranges::sort(values);
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

void print(const char* name, const Phase& phase) {
  std::printf(
      "%-28s ticks %6zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms  cpu %6.2f s  "
      "%8.1f MiB/s%s%s\n",
      name, phase.ticks_ms.size(), percentile(phase.ticks_ms, 0.5),
      percentile(phase.ticks_ms, 0.99), percentile(phase.ticks_ms, 1.0), phase.cpu_s,
      phase.bytes / 1048576.0 / std::max(phase.wall_s, 1e-9),
      phase.complete ? "" : "  (some did not complete)",
      phase.same_bytes ? "" : "  (the kept pieces differ from a whole encoding)");
  std::printf("%-28s ticks %6zu  median %7.3f ms  p99 %7.3f ms  max %7.3f ms\n",
              "  before it, warming up", phase.warm_ms.size(), percentile(phase.warm_ms, 0.5),
              percentile(phase.warm_ms, 0.99), percentile(phase.warm_ms, 1.0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tick_bench URL [items [running]]\n");
    return 2;
  }
  const std::string address = argv[1];
  const std::size_t listed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
  const std::size_t running = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20;
  jvr_test::TempDir folder;
  fs::create_directories(folder / "data");
  jvr_platform::set_data_dir(folder / "data");

  print("one download, 16 connections", run(address, listed, 1, 16, folder.path()));
  print((std::to_string(running) + " downloads at once").c_str(),
        run(address, listed, running, 8, folder.path()));
  return 0;
}
