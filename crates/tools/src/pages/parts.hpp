#pragma once
// An address as the page tests read it.

#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_tools::pages {

struct PageParts {
  std::string host;                        // lower case
  std::vector<std::string_view> segments;  // of the address's path, empty pieces dropped
  const jvr_engine::url::Url* address = nullptr;

  std::size_t n() const { return segments.size(); }
  std::string_view segment(std::size_t one_based) const {
    return one_based <= segments.size() ? segments[one_based - 1] : std::string_view();
  }
  // Whether some query parameter of exactly that decoded name has a non-empty decoded value.
  bool has_value(std::string_view name) const;
};

// False for anything but an http or https address with a host.
bool page_parts(const jvr_engine::url::Url& address, PageParts& out);

}  // namespace jvr_tools::pages
