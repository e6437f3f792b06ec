#pragma once
// The pairing link as a QR code a phone's camera reads off the screen.

#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::remote {

// The code of the text, medium error correction, centred in the rectangle with a light margin
// of three modules, in whole-pixel modules; nothing when the text cannot be encoded.
void paint_qr(winui::Painter& p, tk::Rect rect, std::string_view text);

}  // namespace skerrydownloadmanager::remote
