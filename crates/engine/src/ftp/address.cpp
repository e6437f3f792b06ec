/*
 * Recognises FTP addresses, strips the password from one, and reads a login out of a Basic
 * Authorization header. The functions are independent and keep no state; header_login answers
 * nullopt for a value it cannot use.
 */
#include "jvr_engine/ftp/address.hpp"

#include "kiln_text/base64.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::ftp {

bool is_ftp(const url::Url& address) {
  const auto& scheme = address.scheme();
  return scheme == "ftp" || scheme == "ftps" || scheme == "ftpes";
}

url::Url without_password(const url::Url& address) {
  if (!address.password()) return address;
  std::string text = address.str();
  // The written form is scheme "://" user ":" password "@" host...; the user stays.
  const auto start = text.find("://");
  const auto at = text.find('@', start);
  if (start == std::string::npos || at == std::string::npos) return address.without_credentials();
  const auto colon = text.find(':', start + 3);
  if (colon == std::string::npos || colon > at) return address;
  text.erase(colon, at - colon);
  auto cleaned = url::Url::parse(text);
  return cleaned ? *cleaned : address.without_credentials();
}

std::optional<Login> header_login(const http::Headers& headers) {
  auto value = headers.get("Authorization");
  if (!value) return std::nullopt;
  for (char c : *value) {
    const auto byte = static_cast<unsigned char>(c);
    if (!(c == '\t' || (byte >= 0x20 && byte < 0x7f))) return std::nullopt;
  }
  std::string_view rest = *value;
  if (!rest.starts_with("Basic ") && !rest.starts_with("basic ")) return std::nullopt;
  rest.remove_prefix(6);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
    rest.remove_prefix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
    rest.remove_suffix(1);
  auto bytes = kiln_text::base64_decode(rest);
  if (!bytes) return std::nullopt;
  std::string text(bytes->begin(), bytes->end());
  // The lossy conversion alters invalid UTF-8, so any difference means the bytes were not valid
  // text.
  if (kiln_text::lossy_utf8(text) != text) return std::nullopt;
  const auto colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  // The first colon splits, so bob:a:b gives bob and a:b.
  return Login{text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace jvr_engine::ftp
