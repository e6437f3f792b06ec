#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::url {

// An address the test knows to be valid.
inline Url at(std::string_view text) {
  auto u = Url::parse(text);
  EXPECT_TRUE(u) << text;
  return u ? *u : Url();
}

}  // namespace jvr_engine::url
