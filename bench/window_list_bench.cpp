// Frames of the main window over a list of 20,000 downloads, drawn off screen: the first frame
// (every row's texts made), frames at rest, a frame after one row changed, the frame that
// sorts by File Name (ascending, then descending), a frame with the Find window open, the
// search of Find next, the memory the rows take (the controller with its list, what the headless
// program holds, and the window's share on top), and the removal of the finished quarter of the
// rows as the Delete question's Yes removes them, with the frames after it until the list is
// saved.
// Usage: window_list_bench [rows]   (20000 by default)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "kept_rows.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/find/find.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = skerrydownloadmanager::app;
namespace model = skerrydownloadmanager::model;
namespace store = skerrydownloadmanager::store;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The resident memory now, in bytes.
double resident() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, rss = 0;
  statm >> pages >> rss;
  return rss * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

struct Figures {
  double median = 0, longest = 0;
};
Figures of(std::vector<double> v) {
  std::ranges::sort(v);
  return {v[v.size() / 2], v.back()};
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000;
  jvr_test::TempDir folder;
  const double at_start = resident();
  store::Loaded loaded;
  loaded.settings.show_start_dialog = false;
  loaded.settings.language_asked = true;
  loaded.settings.helpers_asked = true;
  loaded.items = bench_rows::kept_rows(n, folder.path(), 4, 10);
  loaded.next_id = n + 1;

  auto context = std::make_shared<tk::Context>([](tk::LogLevel, std::string_view) {});
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>();
  auto [sender, incoming] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  auto controller = app::App::make(context, runtime, std::move(incoming),
                                   jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
  const double with_list = resident();

  const auto frame = [&] {
    context->viewport(tk::Context::root_id()).info().inner_rect =
        tk::Rect::from_size({0, 0}, {1600, 1000});
    const auto start = Clock::now();
    controller->tick(*context);
    context->run_frame(nullptr, {}, [&](tk::Ui& ui) { controller->paint_frame(ui); });
    return ms_since(start);
  };
  const double first = frame();
  const double with_window = resident();
  std::vector<double> rest;
  for (int i = 0; i < 50; ++i)
    rest.push_back(frame());
  std::vector<double> changed;
  for (std::size_t i = 0; i < 20; ++i) {
    controller->item(1 + i * 97)->description = "changed " + std::to_string(i);
    changed.push_back(frame());
  }
  controller->list.list_state.sort = {0, true};
  const double sort_up = frame();
  controller->list.list_state.sort = {0, false};
  const double sort_down = frame();
  std::vector<double> sorted_rest;
  for (int i = 0; i < 20; ++i)
    sorted_rest.push_back(frame());

  controller->run(app::Cmd(app::Cmd::Kind::Find), std::nullopt, *context);
  std::vector<double> finding;
  for (int i = 0; i < 20; ++i)
    finding.push_back(frame());
  skerrydownloadmanager::find::Query query;
  query.text = "Archive.Part-" + std::to_string(n - 1) + ".7z";
  const auto searched = Clock::now();
  controller->find_next(query);
  const double search = ms_since(searched);

  std::vector<std::uint64_t> finished;
  for (const model::Item& item : controller->list.items)
    if (item.status == model::Status::Complete) finished.push_back(item.id);
  const auto removing = Clock::now();
  controller->remove_downloads(finished, false);
  const double removal = ms_since(removing);
  // The frames until the list's save has been encoded (at most a second after the change).
  std::vector<double> after_removal;
  const auto removed_at = Clock::now();
  while (ms_since(removed_at) < 1500)
    after_removal.push_back(frame());

  const auto r = of(rest), c = of(changed), s = of(sorted_rest), f = of(finding),
             a = of(after_removal);
  std::printf("main window over %zu rows, 1600 x 1000 points, drawn off screen\n", n);
  std::printf("first frame (every row's texts made): %.1f ms\n", first);
  std::printf("frames at rest, median / longest of 50: %.2f / %.2f ms\n", r.median, r.longest);
  std::printf("one row changed a frame, median / longest of 20: %.2f / %.2f ms\n", c.median,
              c.longest);
  std::printf(
      "sort by File Name: ascending %.1f ms, descending %.1f ms; sorted at rest %.2f / "
      "%.2f ms\n",
      sort_up, sort_down, s.median, s.longest);
  std::printf("Find window open, median / longest of 20: %.2f / %.2f ms; Find next: %.2f ms\n",
              f.median, f.longest, search);
  std::printf(
      "removing the %zu finished rows: %.1f ms; the %zu frames in the 1.5 s after it, median / "
      "longest: %.2f / %.2f ms\n",
      finished.size(), removal, after_removal.size(), a.median, a.longest);
  std::printf("memory per row: %.0f bytes with the list (headless), %.0f more for the window\n",
              (with_list - at_start) / static_cast<double>(n),
              (with_window - with_list) / static_cast<double>(n));
}
