#pragma once
// The two redirect policies of a download's clients: plain requests, and requests with a POST
// body whose redirects may turn them into GETs.

#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::download {

// The addresses of one download that a redirect reached as a GET although the download sends a
// POST: other connections and resumed runs asking them directly must use GET and no body too.
// Shared by every client and connection of the download.
class AsGet {
 public:
  // Records each address the chain reaches through 301, 302 or 303, or through any redirect
  // once the chain has switched to GET; a 307 or 308 keeps the POST and forgets the address.
  static http::RedirectPolicy policy(std::shared_ptr<AsGet> as_get);

  bool contains(const url::Url& address) const;

 private:
  void note(const http::Redirect& redirect);

  mutable std::mutex lock_;
  std::unordered_set<std::string> addresses_;
};

// Follows redirects, except one between two hosts of the same Drive service: the caller follows
// that itself so it can carry the cookies the redirect answer set.
http::RedirectPolicy get_policy();

}  // namespace jvr_engine::download
