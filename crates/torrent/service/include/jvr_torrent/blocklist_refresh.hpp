#pragma once
// Keeping the blocklist fresh: fetched with the transfer engine when the address changes, when
// the list is a week old, or an hour after a failed try. Include only in asynchronous code:
// this header brings Asio with it.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_torrent::blocklist {

inline constexpr const char* kListFile = "blocklist.p2p";
inline constexpr const char* kSourceFile = "blocklist.source";
inline constexpr const char* kDownloadFile = "blocklist.download";

inline constexpr std::chrono::seconds kFreshFor{7 * 24 * 60 * 60};
inline constexpr std::chrono::seconds kRetryAfter{60 * 60};

// Shared by the controller and the refresh task it starts: at most one task runs, and a failed
// address is not fetched again before kRetryAfter.
class RefreshState {
 public:
  bool start() { return !busy_.exchange(true); }
  void finish() { busy_.store(false); }
  bool busy() const { return busy_.load(); }

  void failed(std::string address, std::chrono::system_clock::time_point at);
  void succeeded();
  // Whether the address failed less than kRetryAfter before `now`.
  bool waiting(std::string_view address, std::chrono::system_clock::time_point now) const;

 private:
  std::atomic<bool> busy_{false};
  mutable std::mutex lock_;
  std::optional<std::string> failed_address_;
  std::chrono::system_clock::time_point failed_at_{};
};

// When "blocklist.p2p" was last written, provided "blocklist.source" names this address.
std::optional<std::chrono::system_clock::time_point> blocklist_updated(
    const std::filesystem::path& folder, std::string_view address);

// Decides on the UI thread whether a refresh is due and starts its task; returns at once.
// `folder` is the torrents folder (none: nothing happens), `address` the trimmed setting.
void refresh_blocklist(const std::optional<std::filesystem::path>& folder, std::string_view address,
                       const std::shared_ptr<RefreshState>& state, asio::any_io_executor executor,
                       jvr_engine::download::Options options,
                       std::chrono::system_clock::time_point now);

// The refresh itself: fetch, convert, replace the list and its source, log the result.
asio::awaitable<void> refresh_task(std::filesystem::path folder, jvr_engine::url::Url url,
                                   std::string address, std::shared_ptr<RefreshState> state,
                                   jvr_engine::download::Options options);

}  // namespace jvr_torrent::blocklist
