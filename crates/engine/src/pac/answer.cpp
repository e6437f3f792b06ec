/*
 * Turns the text returned by a proxy script into a list of routes. The text is cut at semicolons,
 * and in each piece the first word is the kind and the second the host; further words are ignored.
 * The result may be empty, which the caller has to handle.
 */
#include "answer.hpp"

#include <string>

namespace jvr_engine::pac {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The next word of the text, taken off its front; empty at the end.
std::string_view next_word(std::string_view& text) {
  std::size_t start = 0;
  while (start < text.size() && is_space(text[start]))
    ++start;
  std::size_t end = start;
  while (end < text.size() && !is_space(text[end]))
    ++end;
  const std::string_view word = text.substr(start, end - start);
  text.remove_prefix(end);
  return word;
}

// Changes ASCII letters only, whatever the locale, so that "proxy" is matched like "PROXY".
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The scheme of a proxy kind; empty for an unknown kind.
std::string_view scheme_of(std::string_view kind) {
  if (kind == "PROXY" || kind == "HTTP") return "http://";
  if (kind == "HTTPS") return "https://";
  // A plain SOCKS entry is taken as version 5.
  if (kind == "SOCKS" || kind == "SOCKS5") return "socks5://";
  if (kind == "SOCKS4") return "socks4://";
  return {};
}

}  // namespace

std::vector<Route> parse_answer(std::string_view answer) {
  std::vector<Route> routes;
  while (true) {
    const std::size_t end = answer.find(';');
    // Without another semicolon end is npos, and substr takes all that is left.
    std::string_view piece = answer.substr(0, end);
    // next_word shortens piece, so the kind has to be read before the host.
    const std::string kind = upper(next_word(piece));
    const std::string_view host = next_word(piece);
    if (kind == "DIRECT") {
      routes.emplace_back(Route::Direct{});
    } else if (const auto scheme = scheme_of(kind); !scheme.empty() && !host.empty()) {
      routes.emplace_back(Route::Via{std::string(scheme) + std::string(host)});
    }
    // Tested after the piece is handled, so the last entry needs no semicolon behind it.
    if (end == std::string_view::npos) break;
    answer.remove_prefix(end + 1);
  }
  return routes;
}

}  // namespace jvr_engine::pac
