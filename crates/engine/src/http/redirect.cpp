#include "jvr_engine/http/redirect.hpp"

namespace jvr_engine::http {

RedirectDecision within_limit(const Redirect& redirect) {
  return redirect.asked.size() <= kMaxRedirects ? RedirectDecision::Follow
                                                : RedirectDecision::TooMany;
}

}  // namespace jvr_engine::http
