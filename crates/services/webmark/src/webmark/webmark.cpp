#include "skerrydownloadmanager/webmark/webmark.hpp"

#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_platform/shell.hpp"

namespace skerrydownloadmanager::webmark {

// Written by the interface thread, read by whichever thread saved a file.
std::atomic<bool> ON{true};  // NOLINT: the one switch every saving thread reads

void set(bool on) {
  ON.store(on, std::memory_order_relaxed);
}

bool keeps_zones(std::optional<std::uint32_t> policy) {
  return policy != 1u;
}

bool system_keeps() {
  return keeps_zones(jvr_platform::zone_policy());
}

void mark(const std::filesystem::path& path, std::string_view address,
          const std::optional<std::string>& referrer) {
  if (!ON.load(std::memory_order_relaxed) || !system_keeps()) return;
  // A file system without user attributes keeps the file unmarked; the download is unaffected.
  (void)jvr_platform::mark_downloaded(
      path, address, referrer ? std::optional<std::string_view>(*referrer) : std::nullopt);
}

void mark_torrent_file(const std::filesystem::path& path, std::string_view address) {
  mark(path, address, std::nullopt);
}

std::function<void(const std::filesystem::path&)> mark_hook(
    const jvr_engine::url::Url& address, const std::optional<std::string>& referrer) {
  const bool web = address.scheme() == "http" || address.scheme() == "https";
  const std::string text = address.without_credentials().with_fragment(std::nullopt).str();
  return [web, text, referrer](const std::filesystem::path& path) {
    if (web) webmark::mark(path, text, referrer);
  };
}

}  // namespace skerrydownloadmanager::webmark
