#pragma once
// Check boxes and radio buttons with a caption, in the theme's check style. Logical
// positions; captions are English and translated here.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/winui/painter.hpp"

namespace skerrydownloadmanager::winui {

// The caption as it fits from x to the window's right edge less 6, or to `until` − 5 when that
// is nearer; the flag tells whether it was cut.
std::pair<std::string, bool> fit_caption_until(Painter& p, float x, std::string_view text,
                                               std::optional<float> until);

// Flips `ticked` on a click or Space; Enter is left to the default button.
tk::Response checkbox_light_until(tk::Ui& ui, float x, float y, bool& ticked,
                                  std::string_view caption, bool enabled,
                                  std::optional<float> until = std::nullopt);
// Changes nothing: the caller selects this option when the response reports a click.
tk::Response radio_light_until(tk::Ui& ui, float x, float y, bool selected,
                               std::string_view caption, bool enabled,
                               std::optional<float> until = std::nullopt);

}  // namespace skerrydownloadmanager::winui
