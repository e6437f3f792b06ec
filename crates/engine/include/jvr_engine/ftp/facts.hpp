#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

namespace jvr_engine::ftp {

// What the server said of the file.
struct Facts {
  std::optional<std::uint64_t> size;
  std::optional<std::chrono::sys_seconds> modified;
  bool rest_stream = false;

  bool operator==(const Facts&) const = default;
};

// An MDTM reply's text that is no time at all.
struct BadTime {
  bool operator==(const BadTime&) const = default;
};

// The time of an MDTM reply's text ("YYYYMMDDHHMMSS[.fff]", UTC); none before 1970.
std::expected<std::optional<std::chrono::sys_seconds>, BadTime> mdtm_time(std::string_view text);

}  // namespace jvr_engine::ftp
