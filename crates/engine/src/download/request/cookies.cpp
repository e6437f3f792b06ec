/*
 * Carries cookies from one answer to later requests as plain text: set_cookies cuts each
 * Set-Cookie value down to its pair, and add_cookies merges such pairs into the Cookie header by
 * exact name. New pairs go after the ones that are kept. Domain, path and expiry are dropped, so
 * the caller has to decide which address may get the cookies.
 */
#include "download/request/cookies.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "http/visible.hpp"

namespace jvr_engine::download {
namespace {

std::string_view cookie_name(std::string_view cookie) {
  return http::trim_space(cookie.substr(0, cookie.find('=')));
}

}  // namespace

void add_cookies(http::Headers& headers, std::span<const std::string> cookies) {
  if (cookies.empty()) return;
  std::vector<std::string_view> names;
  names.reserve(cookies.size());
  for (const auto& cookie : cookies) {
    names.push_back(cookie_name(cookie));
  }
  auto replaced = [&names](std::string_view piece) {
    return std::ranges::find(names, cookie_name(piece)) != names.end();
  };

  std::vector<std::string_view> kept;
  // A present header whose value is not visible text is not merged; the set at the end replaces it
  // whole.
  if (auto current = headers.get("Cookie"); current && http::visible(*current)) {
    std::string_view rest = *current;
    while (true) {
      const auto semicolon = rest.find(';');
      const std::string_view piece = http::trim_space(rest.substr(0, semicolon));
      // With "a=1; b=2" in the header and a new "a=3", the old a is dropped and the result is
      // "b=2; a=3".
      if (!piece.empty() && !replaced(piece)) kept.push_back(piece);
      if (semicolon == std::string_view::npos) break;
      rest.remove_prefix(semicolon + 1);
    }
  }
  kept.insert(kept.end(), cookies.begin(), cookies.end());
  std::string joined;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) joined += "; ";
    joined += kept[i];
  }
  if (!http::valid_value(joined)) return;
  headers.set("Cookie", joined);
}

std::vector<std::string> set_cookies(const http::Headers& answer) {
  std::vector<std::string> cookies;
  for (std::string_view value : answer.get_all("Set-Cookie")) {
    if (!http::visible(value)) continue;
    const std::string_view pair = http::trim_space(value.substr(0, value.find(';')));
    if (pair.contains('=')) cookies.emplace_back(pair);
  }
  return cookies;
}

}  // namespace jvr_engine::download
