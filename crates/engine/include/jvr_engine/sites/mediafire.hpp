#pragma once
// MediaFire: its share pages, its numbered download hosts and its repair address, and the
// download button of a file page.

#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/sites/page_says.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites::mediafire {

// The service's domain; its subdomains are its hosts.
inline constexpr std::string_view kDomain = "mediafire.com";
// Where file pages live.
inline constexpr std::string_view kWebHost = "www.mediafire.com";

// 6 to 64 ASCII letters or digits.
bool is_key(std::string_view text);

bool is_site(const url::Url& address);
// One of the "download{digits}" hosts that serve the files.
bool is_file_host(const url::Url& address);
std::optional<std::string> file_key(const url::Url& address);
// The page of the file with that key, on the web host; none when the key is no file key.
std::optional<url::Url> file_page(const url::Url& address, std::string_view key);
bool expects_file(const url::Url& address);
PageSays read_page(const url::Url& page, std::string_view text);

}  // namespace jvr_engine::sites::mediafire
