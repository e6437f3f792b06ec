#pragma once
// Telling a file from what a site sends instead: a web page, a bot check, a refresh page.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// Where a refresh sends the browser, and after how long (at most 10 s).
struct RefreshTarget {
  std::chrono::milliseconds delay{0};
  url::Url address;

  bool operator==(const RefreshTarget&) const = default;
};

// The extensions of a web page's file name, lower case.
inline constexpr std::array<std::string_view, 4> kPageExtensions = {"htm", "html", "xhtml",
                                                                    "shtml"};

// The extensions of files that are never web pages (doc, zip, mp4, torrent…), lower case.
std::span<const std::string_view> never_a_page_extensions();

bool is_web_page_type(std::string_view media_type);
// Content-Type names a web page type (a value with bytes outside visible ASCII does not).
bool is_web_page(const http::Headers& headers);
// The caller asked for a web page: by the type it gave, else by the name's extension.
bool expects_web_page(std::string_view expected_name, std::optional<std::string_view> media_type);
// The answer is certainly a file, whatever its first bytes look like.
bool never_a_page(std::optional<std::string_view> media_type, std::string_view expected_name);
bool sniffs_as_html(std::span<const std::uint8_t> first_bytes);
bool sniffs_as_html(std::string_view first_bytes);
bool is_bot_check(std::uint16_t status, const http::Headers& headers);
// The first refresh meta tag of the page that leads elsewhere.
std::optional<RefreshTarget> meta_refresh(std::string_view body, const url::Url& page);
// A refresh instruction ("5; url=/next") as a meta tag's content or a Refresh header holds it.
std::optional<RefreshTarget> refresh_target(std::string_view instruction, const url::Url& page);

}  // namespace jvr_engine::download
