#include "jvr_engine/download/redirect_policy.hpp"

#include <utility>

#include "jvr_engine/sites/sites.hpp"

namespace jvr_engine::download {

http::RedirectPolicy AsGet::policy(std::shared_ptr<AsGet> as_get) {
  return [as_get = std::move(as_get)](const http::Redirect& redirect) {
    as_get->note(redirect);
    return http::within_limit(redirect);
  };
}

void AsGet::note(const http::Redirect& redirect) {
  std::lock_guard guard(lock_);
  // The chain's first address is never consulted: only the status decides the first redirect.
  const bool after_get =
      redirect.asked.size() >= 2 && addresses_.contains(redirect.asked.back().str());
  const bool to_get = redirect.status == 301 || redirect.status == 302 || redirect.status == 303;
  if (after_get || to_get) {
    addresses_.insert(redirect.next.str());
  } else {
    addresses_.erase(redirect.next.str());
  }
}

bool AsGet::contains(const url::Url& address) const {
  std::lock_guard guard(lock_);
  return addresses_.contains(address.str());
}

http::RedirectPolicy get_policy() {
  return [](const http::Redirect& redirect) {
    if (!redirect.asked.empty()) {
      const url::Url& from = redirect.asked.back();
      if (from.host() != redirect.next.host() && sites::same_party(from, redirect.next)) {
        return http::RedirectDecision::Stop;
      }
    }
    return http::within_limit(redirect);
  };
}

}  // namespace jvr_engine::download
