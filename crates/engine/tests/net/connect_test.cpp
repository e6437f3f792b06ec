/*
 * Tests tcp_connect and Binding::pin with real sockets, mostly over loopback. The fixture runs
 * each connect on a runtime under a time limit, so a result has two layers: the outer optional is
 * empty when time ran out, and the inner expected holds the socket or a ConnectError. The other
 * end is a plain listening socket, and accept_peer tells which address and port a connection came
 * from, or that none arrived.
 */
#include "jvr_engine/net/connect.hpp"

#include <gtest/gtest.h>
#include <net/if.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/rt/runtime.hpp"
#include "test_sockets.hpp"

namespace jvr_engine::net {
namespace {

using namespace std::chrono_literals;
using testing::accept_peer;
using testing::local_addr;
using testing::RawAddr;
using testing::tcp_socket_on;

// The name serves as label and adapter name alike, and there is no IPv6 address. Index 0 is left
// for the case where the route refuses before the adapter matters.
Route bound_to(std::string name, std::string_view v4, std::uint32_t index = 0) {
  return Route::Bound{std::make_shared<const Binding>(
      Binding{name, name, index, Ipv4Addr::parse(v4), std::nullopt})};
}

asio::ip::tcp::endpoint endpoint(std::string_view ip, std::uint16_t port) {
  return {to_asio(*IpAddr::parse(ip)), port};
}

class TcpConnect : public ::testing::Test {
 protected:
  using Result = std::optional<std::expected<asio::ip::tcp::socket, ConnectError>>;

  // Every connect is bounded: a failure here must not hang the suite.
  Result connect(asio::ip::tcp::endpoint target, Route route,
                 std::chrono::milliseconds limit = 10s) {
    return rt_.block_on(rt::with_timeout(tcp_connect(target, std::move(route)), limit));
  }

  // The framework builds a new fixture for each test, so no test inherits another's runtime.
  rt::Runtime rt_{2};
};

TEST_F(TcpConnect, ReachesALoopbackListenerThroughEveryUsableRoute) {
  // Port 0 lets the system pick a free port, which is read back below, so the test cannot clash
  // with a port already in use.
  const auto listener = tcp_socket_on(RawAddr::of("127.0.0.1", 0), 16);
  ASSERT_TRUE(listener);
  const std::uint16_t port = local_addr(listener.get()).port();
  struct Case {
    std::string name;
    Route route;
  };
  // The index of lo is looked up rather than assumed.
  const std::vector<Case> cases = {
      {"any", Route()},
      {"lo", bound_to("lo", "127.0.0.1", if_nametoindex("lo"))},
      // Loopback traffic never goes through the adapter, so one that is gone does not matter.
      {"gone adapter", bound_to("jvr-gone0", "192.0.2.1", 999)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = connect(endpoint("127.0.0.1", port), c.route);
    ASSERT_TRUE(result) << "no answer in time";
    ASSERT_TRUE(result->has_value()) << result->error().text();
    const auto peer = accept_peer(listener.get(), 30s);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->ip(), "127.0.0.1");
    // Equal ports prove that the accepted connection is the one just made.
    EXPECT_EQ(peer->port(), (*result)->local_endpoint().port());
  }
}

TEST_F(TcpConnect, RouteRefusalsComeBeforeAnythingIsSent) {
  const auto listener = tcp_socket_on(RawAddr::of("127.0.0.1", 0), 16);
  ASSERT_TRUE(listener);
  const std::uint16_t port = local_addr(listener.get()).port();
  struct Case {
    Route route;
    asio::ip::tcp::endpoint target;
    NetError refusal;
  };
  // The first target would answer, so only the route can stop that connect. In the second, the
  // binding has no IPv6 address for an IPv6 target.
  const std::vector<Case> cases = {
      {Route::Unavailable{"Wi-Fi"}, endpoint("127.0.0.1", port), NetError::Down{"Wi-Fi"}},
      {bound_to("Ethernet", "192.168.1.20"), endpoint("2001:db8::1", 80),
       NetError::Family{"Ethernet", *IpAddr::parse("2001:db8::1")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal.text());
    auto result = connect(c.target, c.route);
    ASSERT_TRUE(result);
    ASSERT_FALSE(result->has_value());
    const ConnectError& error = result->error();
    // Both refusals look like an unreachable network to code that checks only the system error;
    // refusal keeps the actual cause, and the text is taken from it.
    EXPECT_TRUE(error.io.is(std::errc::network_unreachable));
    EXPECT_EQ(error.refusal, c.refusal);
    EXPECT_EQ(error.text(), c.refusal.text());
  }
  // A connect that went out before the refusal would be waiting in the listener's queue by now.
  EXPECT_FALSE(accept_peer(listener.get(), 100ms));
}

TEST_F(TcpConnect, PassesOnTheSystemsRefusal) {
  // Bound but not listening: the port is held, and connecting to it is refused.
  const auto closed = tcp_socket_on(RawAddr::of("127.0.0.1", 0), std::nullopt);
  ASSERT_TRUE(closed);
  auto result = connect(endpoint("127.0.0.1", local_addr(closed.get()).port()), Route());
  ASSERT_TRUE(result);
  ASSERT_FALSE(result->has_value());
  EXPECT_TRUE(result->error().io.is(std::errc::connection_refused));
  EXPECT_EQ(result->error().text(), "Connection refused (os error 111)");
  // An empty refusal tells an error of the system from one raised by the route.
  EXPECT_EQ(result->error().refusal, std::nullopt);
}

TEST_F(TcpConnect, WaitsUntilTheCallersLimit) {
  // A listener whose queue is full drops further handshakes, so connects to it hang.
  const auto listener = tcp_socket_on(RawAddr::of("127.0.0.1", 0), 0);
  ASSERT_TRUE(listener);
  const RawAddr at = local_addr(listener.get());
  // Keeps the filling sockets open, since closing them could make room in the queue again.
  std::vector<jvr_platform::UniqueFd> fillers;
  bool full = false;
  // Each non-blocking connect is given 300 ms. poll returning 0 means that the handshake got no
  // answer, so the queue is full. How many connections fit with a backlog of 0 is up to the
  // kernel, hence up to eight tries.
  for (int i = 0; i < 8 && !full; ++i) {
    fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    ::connect(fillers.back().get(), at.get(), at.length);
    pollfd p{fillers.back().get(), POLLOUT, 0};
    full = ::poll(&p, 1, 300) == 0;
  }
  ASSERT_TRUE(full);

  // has_value() here asks the outer optional: the connect must run out of time, not return an
  // error.
  EXPECT_FALSE(connect(endpoint("127.0.0.1", at.port()), Route(), 300ms).has_value());
  // The runtime is still usable after the abandoned connect.
  const auto other = tcp_socket_on(RawAddr::of("127.0.0.1", 0), 4);
  auto result = connect(endpoint("127.0.0.1", local_addr(other.get()).port()), Route());
  ASSERT_TRUE(result && result->has_value());
}

TEST(BindingPin, BindsTheAdaptersDeviceAndAddress) {
  const auto listener = tcp_socket_on(RawAddr::of("127.0.0.1", 0), 4);
  ASSERT_TRUE(listener);
  const Binding lo{"lo", "lo", if_nametoindex("lo"), Ipv4Addr::parse("127.0.0.2"), std::nullopt};
  const jvr_platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const auto pinned = lo.pin(socket.get(), IpFamily::V4);
  ASSERT_TRUE(pinned) << pinned.error().message;

  char device[IFNAMSIZ] = {};
  socklen_t length = sizeof device;
  // Reads the device back from the socket, because the peer address alone would not show that it
  // was bound.
  ASSERT_EQ(::getsockopt(socket.get(), SOL_SOCKET, SO_BINDTODEVICE, device, &length), 0);
  EXPECT_STREQ(device, "lo");

  const RawAddr to = local_addr(listener.get());
  ASSERT_EQ(::connect(socket.get(), to.get(), to.length), 0);
  const auto peer = accept_peer(listener.get(), 30s);
  ASSERT_TRUE(peer);
  EXPECT_EQ(peer->ip(), "127.0.0.2");
}

TEST(BindingPin, FailsWithoutTouchingTheSocket) {
  struct Case {
    std::string name;
    Binding binding;
    IpFamily family;
    std::errc kind;
    std::string message;
  };
  // The first two bindings have an address of the other family only. The third has a loopback
  // address that could be bound, so the missing device alone must cause the failure.
  const std::vector<Case> cases = {
      {"no IPv6 address",
       Binding{"lo", "lo", if_nametoindex("lo"), Ipv4Addr::parse("127.0.0.1"), std::nullopt},
       IpFamily::V6, std::errc::address_family_not_supported, "no address of that family"},
      {"no IPv4 address",
       Binding{"lo", "lo", if_nametoindex("lo"), std::nullopt, Ipv6Addr::parse("::1")},
       IpFamily::V4, std::errc::address_family_not_supported, "no address of that family"},
      {"device gone", Binding{"jvr-gone0", "jvr-gone0", 999, Ipv4Addr::parse("127.0.0.1")},
       IpFamily::V4, std::errc::no_such_device, "No such device (os error 19)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const jvr_platform::UniqueFd socket(
        ::socket(c.family == IpFamily::V4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const auto pinned = c.binding.pin(socket.get(), c.family);
    ASSERT_FALSE(pinned);
    EXPECT_TRUE(pinned.error().is(c.kind)) << pinned.error().message;
    EXPECT_EQ(pinned.error().message, c.message);
    // A socket that was never bound reports port 0, so this shows that pin failed before binding
    // an address.
    EXPECT_EQ(local_addr(socket.get()).port(), 0);
  }
}

}  // namespace
}  // namespace jvr_engine::net
