#include "download/request/declared_length.hpp"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "kiln_text/ascii.hpp"
#include "kiln_text/visible.hpp"

namespace jvr_engine::download {
namespace {

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::optional<std::uint64_t> count_of(std::string_view text) {
  if (!all_digits(text)) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Cut so that a hostile value cannot fill the sentence.
std::string quoted(std::string_view value) {
  constexpr std::size_t kShown = 40;
  // The server's bytes in their visible form: the sentence reaches the list file, which holds
  // UTF-8 only, and every console and log.
  std::string out = kiln_text::visible(value.substr(0, kShown));
  if (value.size() > kShown) out += "…";
  return "\"" + out + "\"";
}

}  // namespace

std::optional<std::string> unusable_length(const http::Headers& headers) {
  if (headers.contains("Transfer-Encoding")) return std::nullopt;
  std::optional<std::uint64_t> seen;
  for (std::string_view value : headers.get_all("Content-Length")) {
    // One field may carry a list ("10, 10"), as a proxy that joined fields writes it.
    std::string_view rest = value;
    for (;;) {
      const auto comma = rest.find(',');
      const std::string_view item = kiln_text::trim_ascii(rest.substr(0, comma));
      auto n = count_of(item);
      if (!n) {
        return "the server's answer gives a length that is not a byte count: Content-Length " +
               quoted(value);
      }
      if (seen && *seen != *n) {
        return "the server's answer gives two different lengths: " + std::to_string(*seen) +
               " and " + std::to_string(*n) + " bytes";
      }
      seen = n;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return std::nullopt;
}

}  // namespace jvr_engine::download
