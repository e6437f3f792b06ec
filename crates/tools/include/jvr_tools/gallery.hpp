#pragma once
// gallery-dl: its verified install, which copy is used, and what its versions accept.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/url/url.hpp"
#include "jvr_tools/installed.hpp"
#include "jvr_tools/proc.hpp"

namespace jvr_tools::gallery {

inline constexpr std::string_view kOldest = "1.20.0";

using Triple = std::array<std::uint32_t, 3>;
// "v1.26.9" gives (1, 26, 9); a missing or unreadable patch number is 0.
std::optional<Triple> release(std::string_view text);
// Older than 1.20.0; a version that does not read is never too old.
bool too_old(std::string_view version);

struct Accepts {
  bool no_input = false;      // 1.27.1: "--no-input"
  bool user_agent = false;    // 1.24.0: "--user-agent"
  bool engine_fetch = false;  // 1.32.0: the engine may fetch the files it lists
  static Accepts of(std::string_view version);
  bool operator==(const Accepts&) const = default;
};

// The gallery-dl to use: the user's choice unless too old, else the own copy, else the
// computer's.
std::optional<Installed> installed(const std::filesystem::path& tools);
// The user's choice when it is too old, for a warning.
std::optional<Installed> chosen_too_old(const std::filesystem::path& tools);
std::optional<Installed> own(const std::filesystem::path& tools);


}  // namespace jvr_tools::gallery
