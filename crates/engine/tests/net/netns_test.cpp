// Routes through real interfaces: two network namespaces of the test's own, joined by a veth
// pair, so that nothing leaves this computer. Needs root and iproute2.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "jvr_engine/net/adapters.hpp"
#include "jvr_engine/net/connect.hpp"
#include "jvr_engine/net/source.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "test_sockets.hpp"

namespace jvr_engine::net {
namespace {

using namespace std::chrono_literals;
using testing::accept_peer;
using testing::local_addr;
using testing::RawAddr;
using testing::tcp_socket_on;

bool run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Namespace "near" holds the connecting side: veth "near" to the far namespace (10.77.0.1 and
// fe80::a:1) and a second veth pair that leads nowhere ("dead", 10.78.0.1). Namespace "far"
// listens on 10.77.0.2 and fe80::a:2 and routes 10.78.0.0/24 back through the veth, so that a
// connection from 10.78.0.1 would succeed if only its source address chose the way out.
class NetnsLab {
 public:
  NetnsLab() {
    const std::string id = std::to_string(::getpid());
    near_ns = "jvr-near-" + id;
    far_ns = "jvr-far-" + id;
    near_if = "jvn" + id;
    far_if = "jvf" + id;
    dead_if = "jvd" + id;
    const std::string end_if = "jve" + id;
    const std::string in_near = "ip -n " + near_ns + " ";
    const std::string in_far = "ip -n " + far_ns + " ";
    made_near_ = run("ip netns add " + near_ns);
    made_far_ = made_near_ && run("ip netns add " + far_ns);
    const std::vector<std::string> steps = {
        in_near + "link add " + near_if + " type veth peer name " + far_if,
        in_near + "link set " + far_if + " netns " + far_ns,
        in_near + "link add " + dead_if + " type veth peer name " + end_if,
        in_near + "addr add 10.77.0.1/24 dev " + near_if,
        in_near + "addr add fe80::a:1/64 dev " + near_if + " nodad",
        in_near + "addr add 10.78.0.1/24 dev " + dead_if,
        in_far + "addr add 10.77.0.2/24 dev " + far_if,
        in_far + "addr add fe80::a:2/64 dev " + far_if + " nodad",
        in_near + "link set lo up",
        in_near + "link set " + near_if + " up",
        in_near + "link set " + dead_if + " up",
        in_near + "link set " + end_if + " up",
        in_far + "link set lo up",
        in_far + "link set " + far_if + " up",
        in_far + "route add 10.78.0.0/24 via 10.77.0.1",
    };
    ready_ = made_far_ && std::ranges::all_of(steps, run);
  }
  ~NetnsLab() {
    // The interfaces go with their namespaces.
    if (made_near_) run("ip netns del " + near_ns);
    if (made_far_) run("ip netns del " + far_ns);
  }
  NetnsLab(const NetnsLab&) = delete;
  NetnsLab& operator=(const NetnsLab&) = delete;

  bool ready() const { return ready_; }

  // Runs f on a thread of its own inside the namespace; threads it starts (a runtime's) stay
  // there too. None when the namespace cannot be entered.
  template <class F>
  static auto inside(const std::string& ns, F f) -> std::optional<decltype(f())> {
    std::optional<decltype(f())> result;
    std::thread([&] {
      const jvr_platform::UniqueFd handle(::open(("/run/netns/" + ns).c_str(), O_RDONLY));
      if (handle && ::setns(handle.get(), CLONE_NEWNET) == 0) result.emplace(f());
    }).join();
    return result;
  }

  std::string near_ns, far_ns, near_if, far_if, dead_if;

 private:
  bool ready_ = false;
  bool made_near_ = false;
  bool made_far_ = false;
};

class Netns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for network namespaces";
    lab_ = std::make_unique<NetnsLab>();
    if (!lab_->ready()) GTEST_SKIP() << "ip netns is not usable here";
  }

  std::unique_ptr<NetnsLab> lab_;
};

TEST_F(Netns, BoundRoutesLeaveThroughTheirAdapterOnly) {
  // Listeners in the far namespace; accepting works from any thread.
  auto listeners = NetnsLab::inside(lab_->far_ns, [&] {
    const auto scope = if_nametoindex(lab_->far_if.c_str());
    return std::pair{tcp_socket_on(RawAddr::of("10.77.0.2", 0), 16),
                     tcp_socket_on(RawAddr::of("fe80::a:2", 0, scope), 16)};
  });
  ASSERT_TRUE(listeners && listeners->first && listeners->second);
  const std::uint16_t v4_port = local_addr(listeners->first.get()).port();
  const std::uint16_t v6_port = local_addr(listeners->second.get()).port();

  struct Seen {
    std::vector<Adapter> adapters;
    std::uint32_t near_index = 0;
    std::optional<std::string> v4_error, v6_error;  // empty text: connected
    bool dead_connected = false;
    bool source_alone_connected = false;
    std::optional<IpAddr> source_far, source_dead, source_nowhere;
  };
  auto seen = NetnsLab::inside(lab_->near_ns, [&] {
    Seen s;
    s.adapters = adapters();
    s.near_index = if_nametoindex(lab_->near_if.c_str());
    rt::Runtime runtime(1, 1);
    auto connect = [&](Route route, asio::ip::tcp::endpoint target) -> std::optional<std::string> {
      auto result =
          runtime.block_on(rt::with_timeout(tcp_connect(target, std::move(route)), 1500ms));
      if (!result) return std::nullopt;
      return result->has_value() ? std::string() : result->error().text();
    };
    // The name in other letter case, and the adapter's link-local address.
    s.v4_error = connect(route_for(" JVN" + lab_->near_if.substr(3) + " ", s.adapters),
                         {asio::ip::make_address("10.77.0.2"), v4_port});
    asio::ip::address_v6 far_v6 = asio::ip::make_address_v6("fe80::a:2");
    far_v6.scope_id(s.near_index);
    s.v6_error = connect(route_for("fe80::a:1", s.adapters), {far_v6, v6_port});
    const auto dead = connect(route_for(lab_->dead_if, s.adapters),
                              {asio::ip::make_address("10.77.0.2"), v4_port});
    s.dead_connected = dead && dead->empty();

    // What binding the source address alone would have done: gone out through the veth.
    const jvr_platform::UniqueFd plain(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const RawAddr from = RawAddr::of("10.78.0.1", 0);
    const RawAddr to = RawAddr::of("10.77.0.2", v4_port);
    const timeval limit{3, 0};
    ::setsockopt(plain.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    s.source_alone_connected = ::bind(plain.get(), from.get(), from.length) == 0 &&
                               ::connect(plain.get(), to.get(), to.length) == 0;

    s.source_far = system_source(*IpAddr::parse("10.77.0.2"));
    s.source_dead = system_source(*IpAddr::parse("10.78.0.9"));
    s.source_nowhere = system_source(*IpAddr::parse("192.0.2.1"));
    return s;
  });
  ASSERT_TRUE(seen);

  const auto near = std::ranges::find(seen->adapters, lab_->near_if, &Adapter::name);
  ASSERT_NE(near, seen->adapters.end());
  EXPECT_EQ(near->ipv4, std::vector<Ipv4Addr>{*Ipv4Addr::parse("10.77.0.1")});
  EXPECT_NE(std::ranges::find(near->link_local, *IpAddr::parse("fe80::a:1")),
            near->link_local.end());
  EXPECT_EQ(near->index, seen->near_index);
  EXPECT_EQ(std::ranges::find(seen->adapters, std::string("lo"), &Adapter::name),
            seen->adapters.end());

  ASSERT_EQ(seen->v4_error, "") << "timed out";
  auto peer = accept_peer(listeners->first.get(), 30s);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->ip(), "10.77.0.1");

  ASSERT_EQ(seen->v6_error, "") << "timed out";
  peer = accept_peer(listeners->second.get(), 30s);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->ip(), "fe80::a:1");

  // Through the dead-end adapter nothing arrives, though its address has a way back.
  EXPECT_FALSE(seen->dead_connected);
  EXPECT_TRUE(seen->source_alone_connected);
  peer = accept_peer(listeners->first.get(), 30s);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->ip(), "10.78.0.1");
  EXPECT_FALSE(accept_peer(listeners->first.get(), 100ms));

  EXPECT_EQ(seen->source_far, IpAddr::parse("10.77.0.1"));
  EXPECT_EQ(seen->source_dead, IpAddr::parse("10.78.0.1"));
  EXPECT_EQ(seen->source_nowhere, std::nullopt);
}

}  // namespace
}  // namespace jvr_engine::net
