#pragma once
// Helpers shared by the site handlers' tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/sites/refusal.hpp"
#include "jvr_engine/url/url.hpp"

namespace sites_test {

// An address the test knows to be valid.
inline jvr_engine::url::Url at(const std::string& text) {
  auto u = jvr_engine::url::Url::parse(text);
  EXPECT_TRUE(u) << text;
  return u ? *u : jvr_engine::url::Url();
}

// The next address a page reading found, as text.
inline std::optional<std::string> next_of(const jvr_engine::sites::PageSays& says) {
  if (auto next = says.get_if<jvr_engine::sites::PageSays::Next>()) return next->address.str();
  return std::nullopt;
}

}  // namespace sites_test
