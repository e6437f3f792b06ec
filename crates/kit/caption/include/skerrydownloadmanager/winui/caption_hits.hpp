#pragma once
// The drawn title bar's regions handed to the window system through the toolkit: the bar drags
// the window, its buttons and icon get their own clicks, and a sizable window resizes at its
// edges.

#include <optional>
#include <utility>

#include "jvr_platform/caption_hits.hpp"
#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::win32 {

// The regions and their hit test are the platform's.
using jvr_platform::win32::caption_hit;
using jvr_platform::win32::CaptionHits;
using jvr_platform::win32::Hit;
using jvr_platform::win32::kResizeEdge;
using jvr_platform::win32::PixelBox;

// What the window system's hit test gets for these regions: below the caption height's top a
// drag area, the buttons and the icon left to the window, and resize edges when sizable.
tk::HitRegions hit_regions(const CaptionHits& hits, bool sizable = false);

// Stores the regions for the window of this pass; the window system hears of a change only.
void set_caption_hits(tk::Ui& ui, const CaptionHits& hits, bool sizable = false);
// The hits last stored for the viewport.
std::optional<CaptionHits> caption_hits(tk::Context& ctx, tk::Id viewport);
// Drops what set_caption_hits stored for the viewport.
void forget_caption(tk::Context& ctx, tk::Id viewport);

// (hovered, pressed) of the system maximize button the window system keeps for the window.
// Here the drawn button takes its own pointer input, so the system keeps no such state.
std::pair<bool, bool> max_button_state(tk::Id window);

}  // namespace skerrydownloadmanager::win32
