#pragma once
// What a redirect policy sees and decides. The client follows redirects itself and asks its
// policy before each one.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "jvr_engine/url/url.hpp"

namespace jvr_engine::http {

// One redirect the client is about to follow.
struct Redirect {
  std::uint16_t status = 0;
  url::Url next;
  // The chain so far: the first address asked first, the one that sent this redirect last.
  std::span<const url::Url> asked;
};

enum class RedirectDecision : std::uint8_t {
  Follow,
  // The redirect answer goes back to the caller as the answer.
  Stop,
  // The request fails with the client's "too many redirects" error.
  TooMany,
};

using RedirectPolicy = std::function<RedirectDecision(const Redirect&)>;

// Most redirects one chain may follow.
inline constexpr std::size_t kMaxRedirects = 20;

// Follow while the chain holds at most kMaxRedirects addresses, else TooMany.
RedirectDecision within_limit(const Redirect& redirect);

}  // namespace jvr_engine::http
