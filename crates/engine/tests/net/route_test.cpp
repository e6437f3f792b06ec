#include "jvr_engine/net/route.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace jvr_engine::net {
namespace {

std::shared_ptr<const Binding> ethernet() {
  return std::make_shared<const Binding>(
      Binding{"Ethernet", "Ethernet", 7, Ipv4Addr::parse("192.168.1.20"), std::nullopt});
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
  EXPECT_TRUE(Route().is_any());
  EXPECT_FALSE(Route(Route::Unavailable{"Wi-Fi"}).is_any());
}

}  // namespace
}  // namespace jvr_engine::net
