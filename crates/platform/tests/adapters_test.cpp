#include "jvr_platform/adapters.hpp"

#include <gtest/gtest.h>
#include <net/if.h>

#include <algorithm>

namespace {

using jvr_platform::AddressFamily;
using jvr_platform::IpAddress;

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return IpAddress{AddressFamily::V4, {a, b, c, d}};
}

IpAddress v6_loopback() {
  IpAddress ip{AddressFamily::V6, {}};
  ip.octets[15] = 1;
  return ip;
}

TEST(SystemAdapters, ListLoopbackWithItsStateAndPrefixes) {
  const auto adapters = jvr_platform::system_adapters();
  const auto lo =
      std::find_if(adapters.begin(), adapters.end(), [](const auto& a) { return a.name == "lo"; });
  ASSERT_NE(lo, adapters.end());
  EXPECT_TRUE(lo->loopback);
  EXPECT_TRUE(lo->up);
  EXPECT_TRUE(lo->running);
  EXPECT_EQ(lo->index, if_nametoindex("lo"));
  const jvr_platform::InterfaceAddress expected{v4(127, 0, 0, 1), 8};
  EXPECT_NE(std::find(lo->addresses.begin(), lo->addresses.end(), expected), lo->addresses.end());

  // Each interface appears once, however many addresses it has.
  for (const auto& adapter : adapters) {
    SCOPED_TRACE(adapter.name);
    EXPECT_EQ(std::count_if(adapters.begin(), adapters.end(),
                            [&](const auto& a) { return a.name == adapter.name; }),
              1);
    EXPECT_NE(adapter.index, 0u);
  }
}

TEST(SourceAddress, LoopbackTargetsAreReachedFromLoopback) {
  EXPECT_EQ(jvr_platform::source_address(v4(127, 0, 0, 1)), v4(127, 0, 0, 1));
  EXPECT_EQ(jvr_platform::source_address(v6_loopback()), v6_loopback());
}

}  // namespace
