#include "download/retry_wait.hpp"

#include <algorithm>

namespace jvr_engine::download {

std::optional<std::chrono::milliseconds> retry_wait(const Options& options, std::uint32_t attempt,
                                                    const Error& error) {
  using std::chrono::milliseconds;
  constexpr milliseconds kThrottleCap = std::chrono::seconds(300);
  constexpr milliseconds kBackoffCap = std::chrono::seconds(30);
  if (const auto* throttled = error.get_if<Error::Throttled>()) {
    if (throttled->wait) {
      return std::clamp(*throttled->wait, milliseconds::zero(), kThrottleCap);
    }
  }
  if (attempt < 2) return std::nullopt;
  const milliseconds base = std::max(options.retry_base, milliseconds::zero());
  // Past the cap the doubling could only overflow.
  if (base >= kBackoffCap) return kBackoffCap;
  const unsigned shift = std::min<std::uint32_t>(attempt - 2, 10);
  return std::min(base * (std::int64_t{1} << shift), kBackoffCap);
}

}  // namespace jvr_engine::download
