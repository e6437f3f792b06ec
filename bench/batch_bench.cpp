// Times the batch window's expansion of 100,000 numbers and the controller adding 100,000
// batch addresses as downloads. Prints the best of three rounds of each.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <variant>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/batch/batch.hpp"

namespace {

namespace app = skerrydownloadmanager::app;
namespace batch = skerrydownloadmanager::batch;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  jvr_test::TempDir data;
  // The data folder is redirected before the first controller is made, and the temporary folder is
  // declared first so that it outlives everything that uses it.
  jvr_platform::set_data_dir(data.path());
  batch::Batch form;
  form.address = "https://files.example.com/photos/holiday/img*.jpg";
  form.from = "0";
  // Both ends count, so 0 to 99999 gives 100,000 addresses.
  form.to = "99999";
  form.size = "5";

  // Starts above any real timing, so the first round's result always replaces it.
  double pattern_best = 1e9;
  std::vector<jvr_engine::url::Url> addresses;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    auto out = form.pattern();
    pattern_best = std::min(pattern_best, ms_since(start));
    // Taken out of the variant after the clock has been read. If the expansion gave the other
    // alternative, std::get throws and the run ends instead of timing an empty list below. The
    // last round's addresses feed the second benchmark.
    addresses = std::get<std::vector<jvr_engine::url::Url>>(std::move(out));
  }

  double add_best = 1e9;
  for (int round = 0; round < 3; ++round) {
    // A new context and controller each round, starting from an empty list, so no round adds to
    // the rows of the one before. The runtime argument is null, as this benchmark only adds rows.
    auto context = std::make_shared<tk::Context>();
    auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    auto controller = app::App::make(context, nullptr, std::move(incoming),
                                     jvr_ipc::Sink(sender, [] {}), {}, app::App::kNoWindow);
    controller->frames.headless = true;
    controller->list.settings.queue_panel_batch = false;
    const auto start = Clock::now();
    controller->add_batch(addresses, std::nullopt);
    add_best = std::min(add_best, ms_since(start));
  }
  std::printf("Batch::pattern, 100,000 numbers: %.1f ms\n", pattern_best);
  std::printf("App::add_batch, 100,000 addresses: %.1f ms\n", add_best);
  return 0;
}
