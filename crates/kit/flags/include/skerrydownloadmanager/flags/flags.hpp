#pragma once
// The flags the windows show beside languages, as SVG texts of the flag-icons set (4:3).

#include <cstdint>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::flags {

struct Flag {
  std::string_view id;  // the region identifier: "de", "gb-wls"
  std::span<const std::uint8_t> svg;
};

// Every embedded flag, in the order of their file names.
std::span<const Flag> all();
// The flag's SVG text; empty when the set has none of that identifier.
std::span<const std::uint8_t> svg(std::string_view id);

}  // namespace skerrydownloadmanager::flags
