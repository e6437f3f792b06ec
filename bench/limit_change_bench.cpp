// Changes a running download's speed limit through the controller and measures, for each new
// limit, the rate over the 5 s that start one second after the change, against a local server.
//   limit_change_bench [KiB/s ...]     (1024 256 4096 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/channel.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace app = skerrydownloadmanager::app;

// Needs a row with a live job, which main checks before the first call. The count is a running
// total, so a rate comes from the difference of two calls.
std::uint64_t bytes_of(skerrydownloadmanager::model::Item& row) {
  return row.live->job.snapshot(row.url).downloaded;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint64_t> limits;
  for (int i = 1; i < argc; ++i)
    limits.push_back(std::strtoull(argv[i], nullptr, 10));
  if (limits.empty()) limits = {1024, 256, 4096};

  jvr_test::TempDir data;
  jvr_platform::set_data_dir(data.path());
  jvr_test::HttpServer server;
  jvr_test::FileResource file;
  // 8 GiB, so that the download outlasts the run: the default limits, held for about 6 s each,
  // take only some 32 MiB.
  file.body = jvr_test::Body::pattern(std::uint64_t{8} << 30);
  server.on_file("/big.bin", file);

  skerrydownloadmanager::store::Loaded loaded;
  loaded.items = {skerrydownloadmanager::model::Item::make(
      1, *jvr_engine::url::Url::parse(server.url("/big.bin")), data / "big.bin", {})};
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  auto a =
      app::App::make(std::make_shared<tk::Context>(), std::make_shared<jvr_engine::rt::Runtime>(2),
                     std::move(receiver), jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
  // Set before the start, so the download already begins under the first limit rather than at full
  // speed.
  a->list.settings.speed_limit_on = true;
  a->list.settings.speed_limit_kb = limits.front();
  a->start(1, false);
  // Without a live job there is nothing to measure, and the calls below would go through an empty
  // pointer.
  if (!a->list.items[0].live) {
    std::fprintf(stderr, "the download did not start: %s\n",
                 a->list.items[0].error.value_or("").c_str());
    return 1;
  }

  std::printf("| limit KiB/s | measured KiB/s | deviation |\n|---|---|---|\n");
  for (const std::uint64_t limit : limits) {
    // The setting is changed first, then applied to the download that is already running.
    a->list.settings.speed_limit_kb = limit;
    a->apply_speed_limit();
    // Bytes passed while the new limit takes hold stay out of the measurement.
    std::this_thread::sleep_for(1s);
    const auto t0 = Clock::now();
    const std::uint64_t b0 = bytes_of(a->list.items[0]);
    std::this_thread::sleep_for(5s);
    const std::uint64_t b1 = bytes_of(a->list.items[0]);
    // The measured time is used rather than the nominal 5 s, since a sleep may last longer than
    // asked.
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Bytes per second turned into KiB/s: 5,242,880 bytes in 5 s give 1024. A measured 1050
    // against a limit of 1024 prints as +2.54 %.
    const double rate = static_cast<double>(b1 - b0) / seconds / 1024;
    std::printf("| %llu | %.1f | %+.2f %% |\n", static_cast<unsigned long long>(limit), rate,
                (rate / static_cast<double>(limit) - 1) * 100);
  }
  // The file is far from complete here, so the job is cancelled before the controller shuts down.
  a->list.items[0].live->job.cancel();
  a->shut_down();
  return 0;
}
