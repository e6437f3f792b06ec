// What one frame of the Scheduler window's merge with the controller's queues costs, and the
// "&Apply" comparison that enables its button, over two queues of 20,000 downloads each with 50
// ids changed outside.
//
//   scheduler_bench [--rounds=N]
//
// Prints the median time of each over N rounds (101 by default).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "skerrydownloadmanager/scheduler/scheduler.hpp"

namespace {

using Clock = std::chrono::steady_clock;
namespace sch = skerrydownloadmanager::scheduler;
namespace queue = skerrydownloadmanager::queue;

constexpr std::uint64_t kItems = 20'000;
constexpr std::uint64_t kChanged = 50;

std::vector<queue::Queue> live_queues() {
  std::vector<queue::Queue> out;
  for (std::uint64_t q = 0; q < 2; ++q) {
    queue::Queue one = queue::Queue::make("Q" + std::to_string(q), false);
    one.key = q + 1;
    for (std::uint64_t i = 0; i < kItems; ++i)
      one.items.push_back(q * kItems + i + 1);
    out.push_back(std::move(one));
  }
  return out;
}

// The outside change of a round: the first ids gone, as many new ones at the end.
void change(std::vector<queue::Queue>& live, std::uint64_t round) {
  for (queue::Queue& q : live) {
    q.items.erase(q.items.begin(), q.items.begin() + kChanged);
    for (std::uint64_t i = 0; i < kChanged; ++i)
      q.items.push_back(1'000'000 * (round + 1) + q.key * 1000 + i);
  }
}

double median_ms(std::vector<double> v) {
  std::ranges::sort(v);
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 101;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--rounds=")) rounds = std::max(1, std::stoi(std::string(arg.substr(9))));
  }
  std::vector<queue::Queue> live = live_queues();
  sch::Scheduler window = sch::Scheduler::make(live, skerrydownloadmanager::settings::Settings{});
  std::vector<double> sync_ms, compare_ms;
  bool edited = false;
  for (int r = 0; r < rounds; ++r) {
    change(live, std::uint64_t(r));
    const auto t0 = Clock::now();
    window.sync(live);
    const auto t1 = Clock::now();
    edited |= window.edited();
    const auto t2 = Clock::now();
    sync_ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    compare_ms.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  std::printf("sync frame: %.3f ms, apply comparison: %.3f ms (median of %d; %s)\n",
              median_ms(sync_ms), median_ms(compare_ms), rounds,
              edited ? "edited: wrong" : "no edit seen");
  return edited ? 1 : 0;
}
