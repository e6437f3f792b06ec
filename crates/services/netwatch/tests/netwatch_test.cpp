/*
 * Checks the log form of routes, the immediate answer to a new setting, and the background
 * thread's reports when an adapter's address goes and comes back. The last runs against real
 * adapters in a network namespace and is skipped without root or a working ip netns. Seen gathers
 * what the watcher's thread sends, and the test thread waits on it with a time limit, so a report
 * that never comes fails the test instead of hanging it.
 */
#include "skerrydownloadmanager/netwatch/netwatch.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/net/ip.hpp"
#include "jvr_platform/unique_fd.hpp"

namespace skerrydownloadmanager::netwatch {
namespace {

using namespace std::chrono_literals;
using jvr_engine::net::Binding;
using jvr_engine::net::Route;

// A bound route with the given label; an address left out stays empty and is shown as "None".
Route bound(std::string label, std::optional<std::string> v4, std::optional<std::string> v6) {
  auto binding = std::make_shared<Binding>();
  binding->label = label;
  binding->name = label;
  if (v4) binding->ipv4 = jvr_engine::net::Ipv4Addr::parse(*v4);
  if (v6) binding->ipv6 = jvr_engine::net::Ipv6Addr::parse(*v6);
  return Route::Bound{binding};
}

TEST(NetWatchDescribe, RoutesAsTheLogShowsThem) {
  struct Case {
    Route route;
    std::string text;
  };
  const Case cases[] = {
      {Route::Any{}, "any"},
      {Route::Unavailable{"eth9"}, "eth9 down"},
      {bound("eth0", "10.1.2.3", std::nullopt), "eth0 Some(10.1.2.3) None"},
      {bound("eth0 (2001:db8::5)", std::nullopt, "2001:db8::5"),
       "eth0 (2001:db8::5) None Some(2001:db8::5)"},
      {bound("wlan0", "10.0.0.7", "2001:db8::7"), "wlan0 Some(10.0.0.7) Some(2001:db8::7)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(describe(c.route), c.text);
  }
}

// Each call differs from the setting before it, so route() computes the answer itself instead of
// leaving it to the thread's next check a second later. Two spaces trim to nothing and give Any.
TEST(NetWatch, ANewSettingGivesItsRouteOnTheSameCall) {
  NetWatch watch;
  EXPECT_TRUE(watch.route("  ").is_any());
  EXPECT_EQ(watch.route("jvr-no-such-adapter"), Route(Route::Unavailable{"jvr-no-such-adapter"}));
  EXPECT_TRUE(watch.route("").is_any());
}

// True only when the shell command exits with 0; its output is thrown away.
bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Collects the watcher's lines and counts its repaint requests.
struct Seen {
  // Guards lines and repaints, which the watcher's thread writes while the test thread reads them.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> lines;
  int repaints = 0;

  // The returned sink holds this pointer, so a Seen must outlive the watcher it is given to.
  LogSink sink() {
    return [this](std::string line) {
      const std::lock_guard lock(mutex);
      lines.push_back(std::move(line));
      changed.notify_all();
    };
  }
  void repainted() {
    const std::lock_guard lock(mutex);
    ++repaints;
    changed.notify_all();
  }
  // The line is logged before the repaint is asked for, so each is waited for on its own.
  bool wait_for_repaints(int count) {
    // The wait ends early when the count is reached and gives false after 60 s. The watcher checks
    // once a second, so a change normally shows long before that.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, [&] { return repaints >= count; });
  }
  bool wait_for_line(const std::string& line) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, [&] { return std::ranges::count(lines, line) > 0; });
  }
};

// A namespace of the test's own with one veth pair, so that the host's adapters stay untouched.
class NetWatchNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    // The process id in the names keeps test processes running at the same time apart.
    const std::string id = std::to_string(::getpid());
    ns_ = "jvr-watch-" + id;
    adapter_ = "jww" + id;
    made_ = run("ip netns add " + ns_);
    const std::string in_ns = "ip -n " + ns_ + " ";
    // Each step runs only if the one before it worked. Turning addrgenmode off keeps the kernel
    // from adding a link-local IPv6 address, so the route shows "None" for IPv6.
    const bool ready = made_ &&
                       run(in_ns + "link add " + adapter_ + " type veth peer name jwp" + id) &&
                       run(in_ns + "link set " + adapter_ + " addrgenmode none") &&
                       run(in_ns + "addr add 10.79.0.1/24 dev " + adapter_) &&
                       run(in_ns + "link set " + adapter_ + " up");
    if (!ready) GTEST_SKIP() << "ip netns is not usable here";
  }
  void TearDown() override {
    // Runs after a skipped SetUp too, so a namespace whose adapter setup failed halfway is still
    // removed; made_ is false when there is none to remove.
    if (made_) run("ip netns del " + ns_);
  }

  // The first call from inside the namespace: the watcher thread it starts stays there.
  std::optional<Route> first_route_inside(NetWatch& watch, const Repaint& ui) {
    std::optional<Route> route;
    // setns changes the namespace of the calling thread alone, and a new thread inherits its
    // creator's. A helper thread therefore makes the call, and the test's own thread stays in the
    // host's namespace. If the namespace can't be entered, the route stays empty.
    std::thread([&] {
      const jvr_platform::UniqueFd handle(::open(("/run/netns/" + ns_).c_str(), O_RDONLY));
      if (handle && ::setns(handle.get(), CLONE_NEWNET) == 0) route = watch.route(adapter_, ui);
    }).join();
    return route;
  }

  std::string ns_, adapter_;
  bool made_ = false;
};

TEST_F(NetWatchNetns, AnAdapterLosingAndRegainingItsAddressIsLogged) {
  Seen seen;
  // Declared after seen, so it is destroyed first and its thread has ended before seen goes.
  NetWatch watch(seen.sink());
  const auto first = first_route_inside(watch, [&] { seen.repainted(); });
  ASSERT_TRUE(first);
  EXPECT_EQ(describe(*first), adapter_ + " Some(10.79.0.1) None");

  ASSERT_TRUE(run("ip -n " + ns_ + " addr flush dev " + adapter_));
  ASSERT_TRUE(seen.wait_for_line("network adapter: " + adapter_ + " down"));
  // The setting is unchanged, so this returns the route the thread published and doesn't list
  // adapters from the host's namespace.
  EXPECT_EQ(watch.route(adapter_), Route(Route::Unavailable{adapter_}));

  ASSERT_TRUE(run("ip -n " + ns_ + " addr add 10.79.0.1/24 dev " + adapter_));
  const std::string back = "network adapter: " + adapter_ + " Some(10.79.0.1) None";
  ASSERT_TRUE(seen.wait_for_line(back));
  EXPECT_EQ(describe(watch.route(adapter_)), adapter_ + " Some(10.79.0.1) None");
  {
    // The watcher is still running and may call the sink, so the lines are compared under the
    // lock.
    const std::lock_guard lock(seen.mutex);
    EXPECT_EQ(seen.lines,
              (std::vector<std::string>{"network adapter: " + adapter_ + " down", back}));
  }
  // One repaint for each of the two changes; the first route itself asks for none.
  EXPECT_TRUE(seen.wait_for_repaints(2));
}

}  // namespace
}  // namespace skerrydownloadmanager::netwatch
