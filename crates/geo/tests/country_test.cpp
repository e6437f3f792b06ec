/*
 * Checks country look-ups against the built-in table, first after prepare() and then from several
 * threads. JVR_GEO_HAVE_DATA picks the expected answers, as a build without the databases finds no
 * country.
 */
#include "jvr_geo/country.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace jvr_geo {
namespace {

using jvr_engine::net::IpAddr;

std::optional<std::string> of(const char* ip) {
  return country(*IpAddr::parse(ip));
}

TEST(GeoCountry, PreparedTheTableBecomesReadyWithoutALookUp) {
  prepare();
  prepare();  // once per process
  // ready() is polled against a deadline, so a table that does not get ready fails the test and
  // does not hang it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ready() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(ready());
  EXPECT_EQ(of("1.0.1.1"), JVR_GEO_HAVE_DATA ? std::optional<std::string>("CN") : std::nullopt);
}

TEST(GeoCountry, BuiltInTableAnswersPlausibly) {
  if (!JVR_GEO_HAVE_DATA) {
    EXPECT_EQ(of("8.8.8.8"), std::nullopt) << "an empty table answers none";
    GTEST_SKIP() << "built without the GeoIP databases";
  }
  // Many threads at once: the first ones wait while one builds the table.
  std::vector<std::jthread> callers;
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([] { EXPECT_EQ(of("1.0.1.1"), "CN"); });
  // Destroying a jthread joins it, so the four checks are over before the cases below start.
  callers.clear();

  struct Case {
    const char* ip;
    std::optional<std::string> code;
  };
  const Case cases[] = {
      {"127.0.0.1", std::nullopt}, {"10.0.0.1", std::nullopt}, {"224.0.0.1", std::nullopt},
      {"1.0.0.1", "AU"},           {"1.0.1.1", "CN"},          {"8.8.8.8", "US"},
      {"::1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ip);
    EXPECT_EQ(of(c.ip), c.code);
  }
  const auto v6 = of("2001:4860:4860::8888");  // Google's public resolver
  ASSERT_TRUE(v6);
  // Only the length is checked: a database that places the address in another country still
  // passes.
  EXPECT_EQ(v6->size(), 2u);
}

}  // namespace
}  // namespace jvr_geo
