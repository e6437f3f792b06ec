#pragma once
// Which events reach the log: a list of directives, a bare level or "target=level", joined by
// commas (JVR_LOG replaces the default list).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/common.h>

namespace jvr_crash::logs {

struct Directive {
  std::optional<std::string> target;  // none: every target no other directive names
  spdlog::level::level_enum level = spdlog::level::warn;

  bool operator==(const Directive&) const = default;
};

// None when any directive does not parse; an empty text is an empty list.
std::optional<std::vector<Directive>> parse_directives(std::string_view text);

// warn for everything, info for the program's own targets.
std::vector<Directive> default_directives();

// The directive of the longest target that is the target itself or one of its parents
// (split at "::"), else the bare level, else off.
spdlog::level::level_enum level_for(const std::vector<Directive>& directives,
                                    std::string_view target);

}  // namespace jvr_crash::logs
