#pragma once
// The text rules by which an HLS playlist is taken apart. None of them reads or keeps anything.
//
// Several readings have three outcomes: a value, nothing (the attribute counts as absent) and a
// refusal: text of a kind the playlist reader does not read exactly, so it gives the playlist up
// and the slower yt-dlp look-up answers instead.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "jvr_engine/url/url.hpp"

namespace jvr_tools::manifest {

struct Refused {
  bool operator==(const Refused&) const = default;
};
// A value, nothing (an empty optional) or a refusal.
template <class T>
using Reading = std::expected<std::optional<T>, Refused>;

// The playlist's lines, borrowed from `text`; none for a text holding a control character other
// than tab and the line breaks, U+007F, U+0085, U+2028 or U+2029, or past 100,000 lines.
std::optional<std::vector<std::string_view>> lines(std::string_view text);

using Attributes = std::unordered_map<std::string, std::string>;
// The attribute list of a line, read from any position; none for a line past 16 KiB or with
// more than 64 attributes.
std::optional<Attributes> attributes(std::string_view line);

// Whether the playlist shows protected content.
bool drm(std::string_view text, std::span<const std::string_view> lines);

// A title from the address's last path segment without its extension.
std::optional<std::string> title_of(const jvr_engine::url::Url& address);

struct Origin {
  std::string scheme;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  bool operator==(const Origin&) const = default;
};
Origin origin(const jvr_engine::url::Url& address);

// Only the characters an address may hold unencoded.
bool plain_address(std::string_view text);
// `text` resolved against `base`; none unless it is a plain http or https address.
std::optional<jvr_engine::url::Url> address_in(const jvr_engine::url::Url& base,
                                               std::string_view text);

struct CodecPair {
  std::string vcodec;  // "none" when the stream has no video
  std::string acodec;  // "none" when it has no sound
  bool operator==(const CodecPair&) const = default;
};
// The CODECS value, absent when the variant names none.
Reading<CodecPair> codecs(std::optional<std::string_view> text);

struct Resolution {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Resolution&) const = default;
};
Reading<Resolution> resolution(std::string_view text);

// A decimal number as Python's float() reads it, less its digit separators; infinities and NaN
// refuse.
Reading<double> py_float(std::string_view text);

}  // namespace jvr_tools::manifest
