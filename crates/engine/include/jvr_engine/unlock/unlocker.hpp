#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <asio/awaitable.hpp>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/unlock/kept.hpp"
#include "jvr_engine/unlock/service_fault.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::unlock {

// A direct link that an unlocker made.
struct Unlocked {
  std::optional<std::uint64_t> size;  // as the service reported it
  http::Headers headers;              // what the direct link needs
  url::Url url;
  std::optional<std::string> name;  // the file name the service reported
  // The most parallel connections the service allows for the link.
  std::optional<std::uint32_t> connections;
};

// A status text and, when known, the fraction done (0 to 1).
using Progress = std::function<void(std::string_view status, std::optional<float> fraction)>;

// Told of each item as soon as the service made it, so that a run stopped before its link came
// still knows what to delete.
using Keep = std::function<void(const Kept& kept)>;

// None: the service has nothing to change; download the address as it is.
using UnlockResult = std::expected<std::optional<Unlocked>, ServiceFault>;

// An outside service or helper program that turns an address into a direct link. One unlocker
// serves many downloads at once, from any thread; it guards its own state.
class Unlocker {
 public:
  virtual ~Unlocker() = default;

  // For diagnostics.
  virtual std::string debug() const = 0;
  // The service's display name for messages ("Real-Debrid", "yt-dlp").
  virtual std::string name() const = 0;
  // Asks for a direct link; gives up when the awaiting coroutine's cancellation slot fires (the
  // download's stop). `progress` may be called any number of times meanwhile.
  virtual asio::awaitable<UnlockResult> unlock(url::Url address, Progress progress) const = 0;
  // unlock, telling `keep` of what the service keeps for the download; only an unlocker whose
  // service keeps something needs its own.
  virtual asio::awaitable<UnlockResult> unlock_keeping(url::Url address, Progress progress,
                                                       Keep keep) const;
  // The log line for a success.
  virtual std::string noted(const Unlocked& unlocked) const;
};

}  // namespace jvr_engine::unlock
