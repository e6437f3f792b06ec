#pragma once
// Keeping a download's credentials to the addresses they were meant for.

#include <optional>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The header set fit for `to` when it was meant for `from`: Cookie, Authorization and
// Proxy-Authorization stay only on the same host and port (or the same Drive service), and never
// leave https for another scheme. Every other header stays.
http::Headers scoped_headers(const http::Headers& headers, const url::Url& from,
                             const url::Url& to);

// Where a fresh direct link can be asked for when the one being downloaded expires.
struct Origin {
  url::Url url;
  http::Headers headers;

  bool operator==(const Origin&) const = default;
};

// The request address when the download ended up elsewhere, a MediaFire file's page when the
// request was its download link, else none; none too when a link unlocker serves the download.
std::optional<Origin> origin_of(const url::Url& address, const http::Headers& headers,
                                const url::Url& final_address, bool has_unlocker);

}  // namespace jvr_engine::download
