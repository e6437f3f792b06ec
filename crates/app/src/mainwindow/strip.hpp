#pragma once
// The status strip along the bottom edge and the notice inside an empty list.

#include <cstdint>
#include <optional>
#include <string>

#include "jvr_toolkit/ui.hpp"
#include "layout.hpp"
#include "skerrydownloadmanager/app/cmd.hpp"

namespace skerrydownloadmanager::mainwindow {

void status_strip(tk::Ui& ui, float x0, float x1, float y1, const std::string& left,
                  const std::optional<std::string>& right);

// Draws the notice in the list's area; the command its link picked this frame.
std::optional<app::Cmd> empty_state(tk::Ui& ui, tk::Rect area, Empty why);

}  // namespace skerrydownloadmanager::mainwindow
