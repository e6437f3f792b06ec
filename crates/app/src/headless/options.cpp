/*
 * Reads the options of a run without a window from its arguments, with environment variables as
 * the fallback, and checks or explains their values.
 */
#include <charconv>
#include <cstdlib>

#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/headless/headless.hpp"

namespace skerrydownloadmanager::headless {
namespace {

// Blank text counts as not given; other text is returned with its surrounding spaces kept.
std::optional<std::string> unless_blank(std::string_view value) {
  if (kiln_text::trim_ascii(value).empty()) return std::nullopt;
  return std::string(value);
}

}  // namespace

bool asked(std::span<const std::string> args) {
  for (const auto& arg : args) {
    if (arg == "--headless") return true;
  }
  return false;
}

// Takes both "--port 8080" and "--port=8080", and the first match wins. A flag with a blank value
// gives nothing at once, without a look at the environment variable.
std::optional<std::string> setting(std::span<const std::string> args, std::string_view name,
                                   const char* variable) {
  const std::string flag = "--" + std::string(name);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == flag) {
      if (i + 1 == args.size()) continue;  // the name as the last argument is passed over
      return unless_blank(args[i + 1]);
    }
    if (arg.starts_with(flag + "="))
      return unless_blank(std::string_view(arg).substr(flag.size() + 1));
  }
  const char* value = std::getenv(variable);
  if (!value) return std::nullopt;
  return unless_blank(value);
}

// " +8080 " gives 8080, while "80x", "0" and "65536" give nothing.
std::optional<std::uint16_t> port_of(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  if (text.starts_with('+')) text.remove_prefix(1);
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters, and ec covers numbers too large for unsigned.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Starts with a line break because callers append it to their message; errors other than the two
// permission ones add nothing.
std::string not_ours(const std::error_code& error) {
  if (error != std::errc::permission_denied && error != std::errc::operation_not_permitted) {
    return {};
  }
  return "\nIt belongs to another user: make it before the first start, owned by the user JVR "
         "runs as (`mkdir`, then `chown` it or give Docker that user with `--user`).";
}

}  // namespace skerrydownloadmanager::headless
