#pragma once
// Helpers shared by the site handlers' tests.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/sites/page_says.hpp"
#include "jvr_engine/url/url.hpp"
#include "url/known_address.hpp"

namespace sites_test {

using jvr_engine::url::at;

// A Google Drive file id of the usual 33 characters.
inline const std::string kId = "1Abc_defGhijKlmnOpqrStuvWxyz-0123";

// The next address a page reading found, as text.
inline std::optional<std::string> next_of(const jvr_engine::sites::PageSays& says) {
  if (auto next = says.get_if<jvr_engine::sites::PageSays::Next>()) return next->address.str();
  return std::nullopt;
}

}  // namespace sites_test
