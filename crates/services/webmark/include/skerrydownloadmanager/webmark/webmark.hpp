#pragma once
// The origin mark on files saved from the web: whether to write it, and the hook that writes it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/url/url.hpp"

namespace skerrydownloadmanager::webmark {

// The mark_downloads setting as the saving threads read it; on until the settings say.
extern std::atomic<bool> ON;

void set(bool on);
// Marks one saved file with the address it came from, or leaves it alone; never fails.
void mark(const std::filesystem::path& path, std::string_view address,
          const std::optional<std::string>& referrer);
// A torrent run's mark on a file it saved: the setting and the system's policy hold for
// torrents too; they have no referring page.
void mark_torrent_file(const std::filesystem::path& path, std::string_view address);
// Whether the system keeps where files came from: not when the attachment policy says 1.
bool system_keeps();
bool keeps_zones(std::optional<std::uint32_t> policy);

// A hook marking each file saved from the address; files fetched over other schemes than http
// and https stay unmarked. The mark holds neither user name, password nor fragment.
std::function<void(const std::filesystem::path&)> mark_hook(
    const jvr_engine::url::Url& address, const std::optional<std::string>& referrer);

}  // namespace skerrydownloadmanager::webmark
