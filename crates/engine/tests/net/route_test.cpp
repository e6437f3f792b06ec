#include "jvr_engine/net/route.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "parsed_ip.hpp"

namespace jvr_engine::net {
namespace {

std::shared_ptr<const Binding> ethernet() {
  return std::make_shared<const Binding>(
      Binding{"Ethernet", "Ethernet", 7, Ipv4Addr::parse("192.168.1.20"), std::nullopt});
}

// Both families present: the route still uses IPv4 alone.
Route dual_stack() {
  return Route::Bound{std::make_shared<const Binding>(Binding{"Ethernet", "Ethernet", 7,
                                                              Ipv4Addr::parse("192.168.1.20"),
                                                              Ipv6Addr::parse("2001:db8::20")})};
}

Route v6_only() {
  return Route::Bound{std::make_shared<const Binding>(
      Binding{"VPN (2001:db8::9)", "VPN", 9, std::nullopt, Ipv6Addr::parse("2001:db8::9")})};
}

TEST(Route, BoundRoutesCompareByTheirBinding) {
  const auto shared = ethernet();
  EXPECT_EQ(Route(Route::Bound{shared}), Route(Route::Bound{shared}));
  EXPECT_EQ(Route(Route::Bound{ethernet()}), Route(Route::Bound{ethernet()}));

  Binding other = *ethernet();
  other.index = 8;
  EXPECT_NE(Route(Route::Bound{ethernet()}),
            Route(Route::Bound{std::make_shared<const Binding>(other)}));
  EXPECT_NE(Route(Route::Bound{ethernet()}), Route(Route::Unavailable{"Ethernet"}));
}

TEST(Route, UnavailableRoutesCompareByText) {
  EXPECT_EQ(Route(Route::Unavailable{"Wi-Fi"}), Route(Route::Unavailable{"Wi-Fi"}));
  EXPECT_NE(Route(Route::Unavailable{"Wi-Fi"}), Route(Route::Unavailable{"wi-fi"}));
  EXPECT_EQ(Route(), Route(Route::Any{}));
}

TEST(Route, LabelNamesTheChosenAdapter) {
  EXPECT_EQ(Route().label(), std::nullopt);
  EXPECT_EQ(Route(Route::Unavailable{"Wi-Fi"}).label(), "Wi-Fi");
  EXPECT_EQ(Route(Route::Bound{ethernet()}).label(), "Ethernet");
  EXPECT_EQ(v6_only().label(), "VPN (2001:db8::9)");
  EXPECT_TRUE(Route().is_any());
  EXPECT_FALSE(Route(Route::Unavailable{"Wi-Fi"}).is_any());
  EXPECT_FALSE(dual_stack().is_any());
}

TEST(Route, CheckRefusesWithTheRoutesSentence) {
  struct Case {
    Route route;
    std::string target;
    std::string refusal;  // empty: allowed
  };
  const Route wifi = Route::Unavailable{"Wi-Fi"};
  const std::vector<Case> cases = {
      {Route(), "93.184.216.34", ""},
      {Route(), "2606:4700::1111", ""},
      {wifi, "93.184.216.34", "the network adapter Wi-Fi is not connected"},
      // This computer is no exception for an adapter that is gone.
      {wifi, "127.0.0.1", "the network adapter Wi-Fi is not connected"},
      {wifi, "::1", "the network adapter Wi-Fi is not connected"},
      {dual_stack(), "93.184.216.34", ""},
      {dual_stack(), "2606:4700::1111",
       "2606:4700::1111 can't be reached through Ethernet: it has no address of that kind (IPv4 "
       "or IPv6)"},
      {dual_stack(), "127.5.0.1", ""},
      {dual_stack(), "::1", ""},
      {v6_only(), "2606:4700::1111", ""},
      {v6_only(), "93.184.216.34",
       "93.184.216.34 can't be reached through VPN (2001:db8::9): it has no address of that kind "
       "(IPv4 or IPv6)"},
      {v6_only(), "127.0.0.1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route.label().value_or("any") + " -> " + c.target);
    const auto result = c.route.check(ip(c.target));
    if (c.refusal.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error().text();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().text(), c.refusal);
    }
  }
}

TEST(Route, KeepAgreesWithCheckAndKeepsTheOrder) {
  const std::vector<IpAddr> answers = {
      ip("2606:4700::1111"), ip("93.184.216.34"), ip("::1"),
      ip("127.0.0.1"),       ip("10.0.0.1"),      ip("2001:db8::1")};
  for (const Route& route : {Route(), dual_stack(), v6_only()}) {
    SCOPED_TRACE(route.label().value_or("any"));
    std::vector<IpAddr> allowed;
    std::ranges::copy_if(answers, std::back_inserter(allowed),
                         [&](const IpAddr& a) { return route.check(a).has_value(); });
    EXPECT_EQ(route.keep(answers), allowed);
  }
  EXPECT_EQ(dual_stack().keep(answers),
            (std::vector<IpAddr>{ip("93.184.216.34"), ip("::1"), ip("127.0.0.1"), ip("10.0.0.1")}));
  // Nothing gets through an unavailable route, which check says for each address.
  EXPECT_EQ(Route(Route::Unavailable{"Wi-Fi"}).keep(answers), answers);
}

TEST(Route, CheckUrlChecksOnlyAddressLiterals) {
  struct Case {
    Route route;
    std::string url;
    std::string refusal;  // empty: allowed
  };
  const Route wifi = Route::Unavailable{"Wi-Fi"};
  const std::vector<Case> cases = {
      {dual_stack(), "http://example.com/file.zip", ""},
      {dual_stack(), "https://93.184.216.34:8443/file.zip", ""},
      {dual_stack(), "http://[2001:db8::1]:8080/file.zip",
       "2001:db8::1 can't be reached through Ethernet: it has no address of that kind (IPv4 or "
       "IPv6)"},
      {dual_stack(), "http://[::1]/file.zip", ""},
      {wifi, "http://example.com/file.zip", "the network adapter Wi-Fi is not connected"},
      {wifi, "http://127.0.0.1/file.zip", "the network adapter Wi-Fi is not connected"},
      {Route(), "http://[2001:db8::1]/file.zip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto url = url::Url::parse(c.url);
    ASSERT_TRUE(url);
    const auto result = check_url(c.route, *url);
    if (c.refusal.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error().text();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().text(), c.refusal);
    }
  }
}

}  // namespace
}  // namespace jvr_engine::net
