/*
 * Finds the ffmpeg to use and picks the release build to install. stable_line() reads the release
 * line out of an asset's file name and rejects names of another shape or platform. best_build()
 * compares those lines as numbers to find the newest, and version_of() joins a line with its
 * publishing date into a version that can tell two builds of one line apart.
 */
#include <charconv>

#include "jvr_tools/chosen.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/names.hpp"

namespace jvr_tools::ffmpeg {
namespace {

// Takes one leading plus, which from_chars would refuse, and then needs the whole text to be
// digits. "12a", empty text and values above 4294967295 give none.
std::optional<std::uint32_t> build_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::vector<std::uint32_t>> dotted_numbers(std::string_view text) {
  std::vector<std::uint32_t> out;
  while (true) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // The plus is refused here because build_number() would let it through. Empty parts rule out
    // "7..1" and "7.".
    if (part.empty() || part.starts_with('+')) return std::nullopt;
    const auto value = build_number(part);
    if (!value) return std::nullopt;
    out.push_back(*value);
    if (dot == std::string_view::npos) return out;
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<Installed> own(const std::filesystem::path& tools) {
  return jvr_tools::own(tools, Kind::Ffmpeg);
}

// The first hit wins: the copy the user chose, then the one in the tools folder, then the
// system's.
std::optional<Installed> installed(const std::filesystem::path& tools) {
  if (auto picked = chosen::chosen(tools, Kind::Ffmpeg)) return picked;
  if (auto mine = own(tools)) return mine;
  return system_copy(Kind::Ffmpeg);
}

// Takes names whose middle reads release, dash, build, marker, line. With "7.1.2-4-gabc123" before
// the marker and "7.1" after it, the release is "7.1.2", the build "4-gabc123" and the result
// "7.1".
std::optional<std::string> stable_line(std::string_view name) {
  const PlatformNames& names = platform_names();
  constexpr std::string_view kPrefix = "ffmpeg-n";
  // The length is checked first, so prefix and suffix can't overlap and the subtraction below
  // can't wrap.
  if (name.size() < kPrefix.size() + names.ffmpeg_suffix.size() + 4 || !name.starts_with(kPrefix) ||
      !name.ends_with(names.ffmpeg_suffix)) {
    return std::nullopt;
  }
  const std::string_view core =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - names.ffmpeg_suffix.size());
  const auto marker = core.rfind(names.ffmpeg_marker);
  if (marker == std::string_view::npos) return std::nullopt;
  const std::string_view head = core.substr(0, marker);
  const std::string_view line = core.substr(marker + names.ffmpeg_marker.size());
  const auto dash = head.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view release = head.substr(0, dash);
  const std::string_view rest = head.substr(dash + 1);
  // The release must be the line itself or continue it after a dot: "7.1.2" belongs to "7.1", but
  // "7.10" does not.
  if (release != line &&
      !(release.starts_with(line) && release.size() > line.size() && release[line.size()] == '.')) {
    return std::nullopt;
  }
  if (rest != "latest") {
    const auto g = rest.find("-g");
    if (g == std::string_view::npos || !build_number(rest.substr(0, g))) return std::nullopt;
    const std::string_view revision = rest.substr(g + 2);
    if (revision.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
      return std::nullopt;
    }
  }
  if (!dotted_numbers(line) || !dotted_numbers(release)) return std::nullopt;
  return std::string(line);
}

// Lines compare number by number, so 7.10 beats 7.9, which text order would get wrong. On a tie
// the later asset wins. The pointer leads into the caller's vector and is null when no name fits.
const Asset* best_build(const std::vector<Asset>& assets) {
  const Asset* best = nullptr;
  std::vector<std::uint32_t> best_line;
  for (const Asset& asset : assets) {
    const auto line = stable_line(asset.name);
    if (!line) continue;
    auto numbers = dotted_numbers(*line).value_or(std::vector<std::uint32_t>{});
    if (best == nullptr || !(numbers < best_line)) {
      best = &asset;
      best_line = std::move(numbers);
    }
  }
  return best;
}

// Line "7.1" published at "2025-01-31T08:00:00Z" gives "7.1.20250131": the first ten characters
// hold the date, and its dashes are dropped.
std::string version_of(std::string_view line, std::string_view published_at) {
  std::string version(line);
  version += '.';
  for (const char c : published_at.substr(0, 10)) {
    if (c >= '0' && c <= '9') version += c;
  }
  return version;
}

}  // namespace jvr_tools::ffmpeg
