/*
 * Holds the parts that unlockers share: a default for unlock_keeping, which drops the keep
 * argument and hands back unlock's awaitable, and the log line for a finished unlock, where "?" or
 * "size unknown" fills a gap.
 */
#include "jvr_engine/unlock/unlocker.hpp"

#include "jvr_engine/disk/human.hpp"

namespace jvr_engine::unlock {

asio::awaitable<UnlockResult> Unlocker::unlock_keeping(url::Url address, Progress progress,
                                                       Keep /*keep*/) const {
  return unlock(std::move(address), std::move(progress));
}

std::string Unlocker::noted(const Unlocked& unlocked) const {
  const std::string size = unlocked.size ? disk::human(*unlocked.size) : "size unknown";
  const std::string& host = unlocked.url.host();
  return "Unlocked through " + name() + ": " + unlocked.name.value_or("?") + " (" + size +
         "), from " + (host.empty() ? "?" : host);
}

}  // namespace jvr_engine::unlock
