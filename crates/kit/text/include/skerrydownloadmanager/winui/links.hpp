#pragma once
// The clickable link text and the banner at the top of a dialog. Logical positions; the
// banner's texts come translated, the link's is English and translated here.

#include <optional>
#include <span>
#include <string_view>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// True when the link was clicked or activated (Enter or Space) this frame. With a reason the
// link cannot act now: it is drawn disabled, tells the reason on hover and never clicks.
bool link(tk::Ui& ui, Painter& p, float x, float y, std::string_view text, std::string_view key,
          std::optional<std::string_view> reason = std::nullopt);

inline constexpr float kBannerWidth = 520;
inline constexpr float kBannerHeight = 84;
inline constexpr std::string_view kAppPicture48 = "bytes://../assets/icons/app/jvr-48.png";
inline constexpr std::string_view kAppPicture32 = "bytes://../assets/icons/app/jvr-32.png";

// The program's own picture, 48 and 32 pixels square.
std::span<const std::uint8_t> app_picture_48();
std::span<const std::uint8_t> app_picture_32();

// Paints the banner and returns the growth stored for `key` by earlier frames; the caller
// moves what lies below the banner down by it. A text of more than two lines asks for 14
// points per extra line from the next frame on. `images` loads the application picture.
float banner(tk::Ui& ui, Painter& p, tk::Images& images, float x, float y, std::string_view key,
             std::string_view headline, std::string_view text);

}  // namespace skerrydownloadmanager::winui
