#pragma once
// The services' API base addresses and the domains of their own pages.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_debrid/service_kind.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_debrid {

struct Services {
  jvr_engine::url::Url real_debrid;        // REST, "/rest/1.0/"
  jvr_engine::url::Url real_debrid_oauth;  // OAuth, "/oauth/v2/"
  jvr_engine::url::Url alldebrid;          // "/"
  jvr_engine::url::Url premiumize;         // "/api/"
  jvr_engine::url::Url torbox;             // "/v1/api/"
  jvr_engine::url::Url megadebrid;         // "/api.php", the one action endpoint
  // The domain each service publishes its pages on, by kind ("*.test" in a test build may
  // stand for all of them).
  std::array<std::string, kServiceCount> pages;

  // The services' published addresses. A test build in the off-screen mode takes the bases
  // from JVR_TEST_DEBRID_BASE and the page domains from JVR_TEST_DEBRID_PAGES.
  static Services defaults();
  // Every base a path below one https address ("https://127.0.0.1:4443/"): "realdebrid/rest/1.0/",
  // "realdebrid/oauth/v2/", "alldebrid/", "premiumize/api/", "torbox/v1/api/" and
  // "megadebrid/api.php". None when `base` is not an https address.
  static std::optional<Services> below(std::string_view base, std::string_view pages);

  bool operator==(const Services&) const = default;
};

}  // namespace jvr_debrid
