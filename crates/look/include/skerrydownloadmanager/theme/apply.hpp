#pragma once
// Copying the current theme into a toolkit context: its visuals, styles and light or dark
// preference, and the root window's frame.

#include "jvr_toolkit/context.hpp"
#include "jvr_toolkit/visuals.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::theme {

// The set-up of a new context, then `apply_theme`.
void apply(tk::Context& context);
// The current theme's two variants into the toolkit's two visuals and styles.
void apply_theme(tk::Context& context);
// The toolkit's preference and text curve, and the root window's frame, after DARK or the
// theme changed.
void apply_mode(tk::Context& context);

// The toolkit's visuals of one variant, from the toolkit's defaults of that variant.
tk::Visuals visuals_of(const palette::Theme& theme, const palette::Palette& variant,
                       tk::Visuals defaults);

}  // namespace skerrydownloadmanager::theme
