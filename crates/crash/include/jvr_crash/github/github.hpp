#pragma once
// The project's issue tracker as the crash report window sees it: an issue already filed for a
// signature, and the address where a new report is filed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_crash::github {

// An issue already filed for the same signature.
struct Found {
  std::uint64_t number = 0;
  std::string title;
  std::string url;  // the issue's page
};

// The issue filed for the signature. The tracker is asked nothing yet, so none.
std::optional<Found> find(std::string_view signature);

// The page that takes a new report: the web site's help page at its support part.
std::string new_issue_url(std::string_view site);

}  // namespace jvr_crash::github
