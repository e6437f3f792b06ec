/*
 * Tests how the system's interfaces are turned into adapters, how a setting's text picks a route
 * among them, and how loopback hosts and source addresses are recognised. Small helpers build
 * addresses, interfaces and routes from text. adapters_from and route_for mostly get lists written
 * here, so those results do not depend on the machine; adapters() and system_source are called
 * without such a list.
 */
#include "jvr_engine/net/adapters.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jvr_engine/net/source.hpp"
#include "jvr_engine/net/this_computer.hpp"
#include "parsed_ip.hpp"

namespace jvr_engine::net {
namespace {

using jvr_platform::AddressFamily;
using jvr_platform::InterfaceAddress;
using jvr_platform::SystemAdapter;

// The text must be an IPv4 address, since the result of v4() is dereferenced unchecked.
Ipv4Addr v4(std::string_view text) {
  return *ip(text).v4();
}
Ipv6Addr v6(std::string_view text) {
  return *ip(text).v6();
}

// An IPv4 address fills only the first four octets and relies on the default family; IPv6 sets the
// family and copies all its octets.
InterfaceAddress raw(std::string_view text) {
  const IpAddr parsed = ip(text);
  InterfaceAddress address;
  if (const auto* a = parsed.v4()) {
    std::ranges::copy(a->octets, address.ip.octets.begin());
  } else {
    address.ip.family = AddressFamily::V6;
    address.ip.octets = parsed.v6()->octets;
  }
  return address;
}

SystemAdapter interface(std::string name, std::uint32_t index, std::vector<std::string> ips,
                        bool loopback = false) {
  SystemAdapter adapter{std::move(name), index, true, true, loopback, {}};
  for (const auto& text : ips)
    adapter.addresses.push_back(raw(text));
  return adapter;
}

TEST(Adapters, MergeInterfacesByNameAndSortTheirAddresses) {
  const std::vector<SystemAdapter> system = {
      interface("lo", 1, {"127.0.0.1", "::1"}, true),
      interface("Ethernet", 4,
                {"0.0.0.0", "127.0.0.2", "192.168.1.20", "169.254.1.1", "::", "fe80::1",
                 "2001:db8::1", "::1", "febf::2"}),
      interface("wg0", 3, {}),
      interface("Ethernet", 6, {"10.0.0.1", "fec0::3"}),
      interface("ethernet", 7, {"10.0.0.2"}),
  };
  // The two "Ethernet" entries merge under the first one's index, 4, while "ethernet" stays apart
  // because merging respects case. Loopback and unspecified addresses vanish, and so does lo, but
  // wg0 stays without any address. Link-local addresses get their own list: febf::2 is still
  // inside fe80::/10, whereas fec0::3 lies just past it and counts as an ordinary address.
  const std::vector<Adapter> expected = {
      {"Ethernet",
       {v4("192.168.1.20"), v4("10.0.0.1")},
       {v6("2001:db8::1"), v6("fec0::3")},
       {ip("169.254.1.1"), ip("fe80::1"), ip("febf::2")},
       4},
      {"wg0", {}, {}, {}, 3},
      {"ethernet", {v4("10.0.0.2")}, {}, {}, 7},
  };
  EXPECT_EQ(adapters_from(system), expected);
}

TEST(Adapters, TheSystemListLeavesLoopbackOut) {
  const auto listed = adapters();
  // The rest of the list depends on the machine, so only the absence of lo is checked.
  EXPECT_EQ(std::ranges::find(listed, std::string("lo"), &Adapter::name), listed.end());
  EXPECT_EQ(route_for("lo", listed), Route(Route::Unavailable{"lo"}));
}

// Each call makes a new Binding, so the comparisons below need Route to compare what the bindings
// hold, not their pointers.
Route bound(std::string label, std::string name, std::uint32_t index, std::optional<Ipv4Addr> a,
            std::optional<Ipv6Addr> b) {
  return Route::Bound{
      std::make_shared<const Binding>(Binding{std::move(label), std::move(name), index, a, b})};
}

TEST(RouteFor, ResolvesTheSettingAgainstTheAdapters) {
  const std::vector<Adapter> adapters = {
      {"Ethernet",
       {v4("192.168.1.20"), v4("192.168.1.21")},
       {v6("2001:db8::20")},
       {ip("fe80::20")},
       3},
      // Lost its DHCP lease.
      {"Wi-Fi", {}, {}, {ip("169.254.7.7"), ip("fe80::5")}, 5},
      {"ULA", {}, {v6("fd00::6"), v6("fd00::7")}, {}, 6},
      {"Mixed6", {}, {v6("fd00::8"), v6("2001:db8::8")}, {}, 8},
      {"ETHERNET", {v4("10.1.1.1")}, {}, {}, 9},
  };
  struct Case {
    std::string setting;
    Route route;
  };
  // Names match without regard to case or surrounding whitespace, and the first match wins:
  // "ethernet" gives index 3, not 9. A name binds one address per family, and for IPv6 a global
  // address goes before an fd00::/8 one, so Mixed6 gives 2001:db8::8. An address as the setting
  // binds that address alone, even a link-local one, although "wi-fi" by name is unavailable with
  // nothing else to offer.
  const std::vector<Case> cases = {
      {"", Route()},
      {" \t ", Route()},
      {"ethernet", bound("Ethernet", "Ethernet", 3, v4("192.168.1.20"), v6("2001:db8::20"))},
      {"  Ethernet\n", bound("Ethernet", "Ethernet", 3, v4("192.168.1.20"), v6("2001:db8::20"))},
      {"wi-fi", Route::Unavailable{"Wi-Fi"}},
      {"169.254.7.7", bound("Wi-Fi (169.254.7.7)", "Wi-Fi", 5, v4("169.254.7.7"), std::nullopt)},
      {"fe80::5", bound("Wi-Fi (fe80::5)", "Wi-Fi", 5, std::nullopt, v6("fe80::5"))},
      {"192.168.1.21",
       bound("Ethernet (192.168.1.21)", "Ethernet", 3, v4("192.168.1.21"), std::nullopt)},
      {"2001:db8:0::20",
       bound("Ethernet (2001:db8::20)", "Ethernet", 3, std::nullopt, v6("2001:db8::20"))},
      {"ula", bound("ULA", "ULA", 6, std::nullopt, v6("fd00::6"))},
      {"mixed6", bound("Mixed6", "Mixed6", 8, std::nullopt, v6("2001:db8::8"))},
      {" Bluetooth ", Route::Unavailable{"Bluetooth"}},
      {"10.9.9.9", Route::Unavailable{"10.9.9.9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("setting \"" + c.setting + "\"");
    EXPECT_EQ(route_for(c.setting, adapters), c.route)
        << route_for(c.setting, adapters).label().value_or("any");
  }
  EXPECT_EQ(route_for("Ethernet", {}), Route(Route::Unavailable{"Ethernet"}));
}

TEST(IsThisComputer, KnowsLoopbackNamesAndAddresses) {
  struct Case {
    std::string host;
    bool local;
  };
  const std::vector<Case> cases = {
      {"localhost", true},
      {"LOCALHOST", true},
      {"[::1]", true},
      {"::1", true},
      {"127.5.0.1", true},
      {"[[127.0.0.1]]", true},
      {"localhost.localdomain", false},
      {"0.0.0.0", false},
      {"example.com", false},
      {"[2001:db8::1]", false},
      {"", false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(is_this_computer(c.host), c.local);
  }
}

std::optional<IpAddr> answers_one(const IpAddr&) {
  return IpAddr::parse("192.0.2.1");
}
std::optional<IpAddr> answers_two(const IpAddr&) {
  return IpAddr::parse("192.0.2.2");
}

TEST(SourceHook, TakesOnlyTheFirstFunction) {
  SourceHook hook;
  EXPECT_EQ(hook(ip("93.184.216.34")), std::nullopt);
  // A refused null must not use up the one chance to set a function; the next call still succeeds.
  EXPECT_FALSE(hook.set(nullptr));
  EXPECT_TRUE(hook.set(answers_one));
  EXPECT_FALSE(hook.set(answers_two));
  EXPECT_EQ(hook(ip("93.184.216.34")), ip("192.0.2.1"));
}

TEST(SystemSource, LoopbackIsReachedFromLoopback) {
  EXPECT_EQ(system_source(ip("127.0.0.1")), ip("127.0.0.1"));
  EXPECT_EQ(system_source(ip("::1")), ip("::1"));
}

}  // namespace
}  // namespace jvr_engine::net
