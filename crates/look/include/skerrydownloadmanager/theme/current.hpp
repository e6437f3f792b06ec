#pragma once
// The one theme every window paints with, the flag that picks its dark or light variant, and
// theme selection. Themes made current are never freed: references stay valid for good.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/theme/native.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::theme {

// The dark variant is in use. Written by the following step on the UI thread.
extern std::atomic<bool> DARK;

// The current theme; no lock on the fast path (a per-thread cache keyed by a generation).
const palette::Theme& current();
// The palette in use: the dark one when DARK is set.
const palette::Palette& colors();
bool dark();

// Makes the theme current: an equal built-in's static record, else a block of its own.
void set(palette::Theme theme);

// Makes the theme with this id current ("" and "classic", "native", a built-in, a theme
// file); the problems met, each also logged. An unreadable theme gives the classic look.
std::vector<std::string> select(std::string_view id, tk::Context& context);
// The id last passed to `select`; empty before the first call.
std::string selected();
// JVR_THEME when it is set and not empty, else the configured id.
std::string startup_id(std::string_view configured);

// Dark is wanted when the user always wants it, or follows a dark system.
bool wanted(bool dark_mode_support, bool always_dark, bool system_dark);

// The system look the "native" theme was last built from.
std::optional<native::System> native_look();
void set_native_look(std::optional<native::System> look);

}  // namespace skerrydownloadmanager::theme
