#pragma once
// Fetching a page for the videos it declares. Brings Asio with it.

#include <asio/awaitable.hpp>
#include <expected>
#include <utility>

#include "jvr_engine/download/error.hpp"
#include "jvr_engine/download/options.hpp"
#include "jvr_engine/html/declared_videos.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The page's final address after redirects and the videos it declares; a page that turns out
// not to be a web page declares none. Reads at most about 2 MiB of it.
asio::awaitable<std::expected<std::pair<url::Url, html::DeclaredVideos>, Error>> page_videos(
    url::Url address, http::Headers headers, const Options& options);

}  // namespace jvr_engine::download
