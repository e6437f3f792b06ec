#pragma once
// The readings of yt-dlp's errors that the look-ups and the video jobs reroute by, and the move
// of formats from video servers this computer cannot reach onto siblings that serve them.

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace jvr_tools::servers {

// Whether yt-dlp says the requested format is not available.
bool format_unavailable(std::string_view text);

// What a rerouting moved and left out.
struct Rerouted {
  std::vector<std::pair<std::string, std::string>> moves;  // (server, replacement), each once
  std::vector<std::string> left_out;                       // describe() of each format
  bool is_empty() const { return moves.empty() && left_out.empty(); }
  bool operator==(const Rerouted&) const = default;
};

// Most candidate hosts checked in one rerouting, and most checks at once.
inline constexpr std::size_t kMostCandidates = 64;
inline constexpr std::size_t kMostChecks = 8;

using ServerCheck = std::function<bool(const std::string& host)>;
using FormatCheck = std::function<bool(const std::string& address,
                                       const std::vector<std::pair<std::string, std::string>>&)>;

// Rewrites `info` in place; untouched when no down server has a sibling that answers.
Rerouted reroute(nlohmann::json& info, const ServerCheck& server, const FormatCheck& format);

// "137 (1080p)", "140 (audio)", "137" or "?".
std::string describe(const nlohmann::json& format);
// The string members of "http_headers", by name.
std::map<std::string, std::string> headers_of(const nlohmann::json& format);
// The siblings that the address's "mn" names for a host of the form prefix---server.rest.
std::vector<std::string> alternatives(std::string_view host, std::string_view address);
// Whether the host takes a TCP connection on port 443, through the helpers' route.
bool reachable(const std::string& host);
// Every string inside the value, at any depth.
void strings_mut(nlohmann::json& value, const std::function<void(std::string&)>& visit);

}  // namespace jvr_tools::servers
