/*
 * Reads the monitor's command line into a socket path, a data folder and a parent process id.
 * parse() fetches each value by name through value_after(), in whatever order they come, and
 * passes over arguments it does not know. A missing value or an id that is not a plain decimal
 * number gives nothing at all.
 */
#include "jvr_crash/monitor/args.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace jvr_crash {
namespace {

// The argument after the first one equal to `name`, past the program path.
std::optional<std::string_view> value_after(std::span<const std::string> args,
                                            std::string_view name) {
  if (args.empty()) return std::nullopt;
  const auto rest = args.subspan(1);
  const auto it = std::ranges::find(rest, name);
  // A name that comes last has no value. The view returned points into `args`.
  if (it == rest.end() || it + 1 == rest.end()) return std::nullopt;
  return std::string_view(*(it + 1));
}

std::optional<std::uint32_t> parent_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits were checked above, so what fails here is a number too large, such as 4294967296.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<MonitorArgs> MonitorArgs::parse(std::span<const std::string> args) {
  const auto socket = value_after(args, "--crash-monitor");
  const auto data = value_after(args, "--data");
  const auto parent = value_after(args, "--parent");
  if (!socket || !data || !parent) return std::nullopt;
  const auto pid = parent_id(*parent);
  if (!pid) return std::nullopt;
  return MonitorArgs{std::filesystem::path(*socket), std::filesystem::path(*data), *pid};
}

}  // namespace jvr_crash
