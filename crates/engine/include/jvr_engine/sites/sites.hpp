#pragma once
// What the request code asks of the file-hosting and cloud-drive sites it knows: links that are
// no file, direct download addresses, why a site refused, and what a page sent instead of the
// file says.

#include <cstdint>
#include <optional>
#include <string_view>

#include "jvr_engine/sites/page_says.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::sites {

// Gofile's web hosts, whose share links open a page that only a browser can get through.
inline constexpr std::string_view kGofileHost = "gofile.io";
inline constexpr std::string_view kGofileWwwHost = "www.gofile.io";
inline constexpr std::string_view kGofileSite = "gofile";

std::optional<failure::Refusal> not_a_file(const url::Url& address);
// None also when the direct address is the address itself.
std::optional<url::Url> rewrite(const url::Url& address);
std::optional<failure::Refusal> refused(const url::Url& asked, const url::Url& answered,
                                        std::uint16_t status);
bool expects_file(const url::Url& address);
PageSays read_page(const url::Url& page, std::string_view body);
std::optional<url::Url> second_look(const url::Url& address);
// Both on the Drive hosts and on the same port: one party for credentials and cookies.
bool same_party(const url::Url& a, const url::Url& b);

}  // namespace jvr_engine::sites
