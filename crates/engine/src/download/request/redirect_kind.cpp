#include "download/request/redirect_kind.hpp"

#include <array>
#include <string_view>

#include "kiln_text/ascii.hpp"

namespace jvr_engine::download {
namespace {

constexpr std::array<std::string_view, 2> kWeb = {"http", "https"};
// Downloaded, but the HTTP client does not follow a redirect into them.
constexpr std::array<std::string_view, 3> kFtp = {"ftp", "ftps", "ftpes"};
// Longer schemes are shown cut: the sentence is not the server's to fill.
constexpr std::size_t kShownScheme = 32;

bool scheme_char(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The scheme of an absolute address, lower-cased; none for a relative one.
std::optional<std::string> scheme_of(std::string_view location) {
  const auto colon = location.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = location[i];
    if (!scheme_char(c, i == 0)) return std::nullopt;
    scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return scheme;
}

}  // namespace

std::optional<std::string> redirect_elsewhere(std::uint16_t status, const http::Headers& headers) {
  if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308) {
    return std::nullopt;
  }
  auto location = headers.get("Location");
  if (!location) return std::nullopt;
  auto scheme = scheme_of(kiln_text::trim_ascii(*location));
  if (!scheme) return std::nullopt;
  for (std::string_view known : kWeb) {
    if (*scheme == known) return std::nullopt;
  }
  for (std::string_view ftp : kFtp) {
    if (*scheme == ftp) {
      return "the server redirected to an FTP address, which a web download does not follow (" +
             *scheme + ":)";
    }
  }
  if (scheme->size() > kShownScheme) scheme->resize(kShownScheme);
  return "the server redirected to an address of a kind that is not downloaded (" + *scheme + ":)";
}

}  // namespace jvr_engine::download
