/*
 * Takes addresses apart and puts them together for the site handlers. Reading helpers return path
 * segments and decoded query pairs, while form_encode and with_host build new text from such
 * parts. Nothing here keeps state.
 */
#include "address_parts.hpp"

#include <algorithm>

#include "kiln_text/ascii.hpp"
#include "kiln_text/hex.hpp"

namespace jvr_engine::sites::parts {
namespace {

// Works byte by byte, so multi-byte UTF-8 becomes several escapes: "a b&ü" turns into
// "a+b%26%C3%BC".
void encode_into(std::string& out, std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      kiln_text::append_hex(out, c, kiln_text::HexCase::upper);
    }
  }
}

}  // namespace

bool is_http(const url::Url& address) {
  return !address.opaque() && (address.scheme() == "http" || address.scheme() == "https");
}

// The views point into the address's path, so the address must outlive them. Empty segments are
// kept: "/a/b/" gives "a", "b" and "", and "/" gives a single "".
std::optional<std::vector<std::string_view>> segments(const url::Url& address) {
  if (address.opaque()) return std::nullopt;
  std::string_view path = address.path();
  if (path.starts_with('/')) path.remove_prefix(1);
  std::vector<std::string_view> out;
  while (true) {
    auto slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

Pairs query(const url::Url& address) {
  if (!address.query()) return {};
  return url::query_pairs(*address.query());
}

std::optional<std::string> first(const Pairs& pairs, std::string_view name) {
  for (const auto& [k, v] : pairs) {
    if (k == name) return v;
  }
  return std::nullopt;
}

std::string form_encode(const Pairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Even a pair with an empty name and value writes "=", so out is empty only before the first
    // pair.
    if (!out.empty()) out.push_back('&');
    encode_into(out, name);
    out.push_back('=');
    encode_into(out, value);
  }
  return out;
}

std::optional<url::Url> with_host(const url::Url& address, std::string_view host) {
  if (address.opaque() || host.empty()) return std::nullopt;
  // Any of these characters would end the host early or start another part when the joined text is
  // parsed.
  if (host.find_first_of("/?#@\\") != std::string_view::npos) return std::nullopt;
  std::string text = address.scheme() + "://";
  if (!address.username().empty() || address.password()) {
    text += address.username();
    if (address.password()) text += ":" + *address.password();
    text += "@";
  }
  text += host;
  if (address.port()) text += ":" + std::to_string(*address.port());
  auto moved = url::Url::parse(text);
  if (!moved) return std::nullopt;
  return moved->with_path(address.path())
      .with_query(address.query())
      .with_fragment(address.fragment());
}

}  // namespace jvr_engine::sites::parts
