#pragma once
// Turning an address, a header set and an optional POST body into the request a download sends.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::http {
struct Request;
}

namespace jvr_engine::download {

// Drive serves some files only to browsers it recognises; sent there when the download may pick
// a site's own agent.
inline constexpr std::string_view kDesktopAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/140.0.0.0 Safari/537.36";

// A POST of the body when there is one, else a GET, carrying a copy of the headers; those replace
// the client's defaults of the same name. `site_agent` is Options::site_agent() of the download.
http::Request build(const url::Url& address, const std::optional<std::vector<std::uint8_t>>& post,
                    const http::Headers& headers, bool site_agent);

// The body to send with a request of the download, if any. For an address a redirect turned
// into a GET (`as_get`) there is none, and the body headers leave `headers`.
std::optional<std::vector<std::uint8_t>> post_for(const Options& options, bool as_get,
                                                  http::Headers& headers);

// The schemes the engine downloads: http, https, ftp, ftps and ftpes.
bool supported(const url::Url& address);

}  // namespace jvr_engine::download
