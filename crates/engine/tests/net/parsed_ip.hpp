#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "jvr_engine/net/ip.hpp"

namespace jvr_engine::net {

// An address the test knows to be valid.
inline IpAddr ip(std::string_view text) {
  auto parsed = IpAddr::parse(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(IpAddr{});
}

}  // namespace jvr_engine::net
