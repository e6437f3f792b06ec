#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace jvr_engine::url {

enum class UrlError : std::uint8_t {
  Empty,
  Malformed,  // no scheme, bad characters in the host, unreadable authority
  BadPort,    // not a number from 0 to 65535
  BadHost,    // a host that IDNA cannot turn into ASCII
  NotText,    // control characters or bytes that are not UTF-8, also in the host's escapes
};

std::string message(UrlError error);

// An absolute address, parsed once and kept in its normal written form: scheme and host in
// lower case, international host names in their ASCII (punycode) form, the default port left
// out, characters outside printable ASCII percent-encoded, dot segments removed. Addresses of
// schemes without an authority ("magnet:", "mailto:", "javascript:") are kept opaque: no host,
// the text after the scheme as their path.
//
// White space at both ends is trimmed; inside, a control character (C0, DEL, C1) or a byte
// that is not well-formed UTF-8 makes the text no address, and so does one that the host's
// escapes decode to. Escapes in the path, query and fragment stand for bytes the server reads and
// stay valid whatever they decode to.
class Url {
 public:
  static std::expected<Url, UrlError> parse(std::string_view text);

  // Resolves a reference (absolute, scheme-relative, path, query or fragment) against this
  // address, as a browser resolves a link on a page: tabs and line breaks inside it are dropped
  // as a browser drops them from a link, any other control character refuses it.
  std::expected<Url, UrlError> join(std::string_view reference) const;

  const std::string& str() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  // As written in the address: IPv6 addresses keep their brackets.
  const std::string& host() const { return host_; }
  // The host to look up or connect to: IPv6 addresses without brackets.
  std::string_view host_name() const;
  // The port written in the address, when it is not the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The port to connect to: the written one, else the scheme's default (0 when unknown).
  std::uint16_t port_or_default() const;
  // Percent-encoded, beginning with "/" for addresses with a host.
  const std::string& path() const { return path_; }
  // Without its "?"; none when the address has no "?" at all.
  const std::optional<std::string>& query() const { return query_; }
  // Without its "#"; none when the address has no "#".
  const std::optional<std::string>& fragment() const { return fragment_; }
  const std::string& username() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }
  // No "//" authority: the address is the scheme and an opaque rest.
  bool opaque() const { return opaque_; }

  // The decoded value of the first query pair with that key.
  std::optional<std::string> query_value(std::string_view key) const;
  // The last path segment, percent-decoded; empty when the path ends in "/".
  std::string last_segment() const;

  Url with_path(std::string_view encoded_path) const;
  Url with_query(std::optional<std::string_view> encoded_query) const;
  Url with_fragment(std::optional<std::string_view> encoded_fragment) const;
  // The address without user name and password.
  Url without_credentials() const;

  bool operator==(const Url& other) const { return text_ == other.text_; }

 private:
  static std::expected<Url, UrlError> from_parts(std::string scheme, std::string user,
                                                 std::optional<std::string> password,
                                                 std::string host,
                                                 std::optional<std::uint16_t> port,
                                                 std::string path, std::optional<std::string> query,
                                                 std::optional<std::string> fragment);
  static std::expected<Url, UrlError> opaque_from(std::string scheme, std::string rest);
  // The address when the text is already its normal written form of the common kind; none
  // when it needs the whole parse.
  static std::optional<Url> written_form(std::string_view text);
  void render();

  std::string text_;
  std::string scheme_;
  std::string user_;
  std::optional<std::string> password_;
  std::string host_;
  std::optional<std::uint16_t> port_;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  bool opaque_ = false;
};

// The scheme's well-known port: 80, 443, 21, 990 (ftps) and 21 (ftpes); 0 for others.
std::uint16_t default_port(std::string_view scheme);

// %XX sequences to bytes; "+" stays "+" (use decode_form for query values).
std::string percent_decode(std::string_view text);
// A query component of application/x-www-form-urlencoded: "+" is a space.
std::string decode_form(std::string_view text);
// Encodes every byte but unreserved ones (letters, digits, "-", ".", "_", "~").
std::string percent_encode(std::string_view text);
// The pairs of a query text, decoded; a pair without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view query);

}  // namespace jvr_engine::url
