#pragma once
// The publishers' release-signing keys and the checks of their signatures.

#include <cstdint>
#include <span>
#include <string_view>

namespace jvr_tools {

// yt-dlp's release-signing key, as its publisher distributes it.
std::string_view ytdlp_key();
// gallery-dl's release-signing key; empty while it is not built in, and nothing verifies.
std::string_view gallery_dl_key();
// Whether a gallery-dl release can be checked, and so installed: a built-in key, or a test's.
bool gallery_dl_installable();

// The checks of the release lists: the built-in keys, or in a test build the keys a test gives.
bool signed_by_ytdlp(std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature);
bool signed_by_gallery_dl(std::span<const std::uint8_t> data,
                          std::span<const std::uint8_t> signature);

}  // namespace jvr_tools
