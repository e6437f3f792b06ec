#pragma once
// The two guards of every request for a stream's playlist, pieces and keys: redirects only to
// http and https, and the credentials only to the origin the stream came from. Brings Asio.

#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_tools::pieces {

// The headers without Cookie, Authorization and Proxy-Authorization unless `to` is of `home`'s
// origin.
jvr_engine::http::Headers for_origin(const jvr_engine::http::Headers& headers,
                                     const jvr_engine::url::Url& home,
                                     const jvr_engine::url::Url& to);

// The client's redirect rules with both guards.
jvr_engine::http::RedirectRules guarded_rules(const jvr_engine::download::DownloadClient& client,
                                              const jvr_engine::url::Url& home);

}  // namespace jvr_tools::pieces
