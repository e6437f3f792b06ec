#pragma once
// A start that cannot go on, told where a desktop user sees it: a message box of its own, shown
// before any main window would be.

#include <string>

#include "skerrydownloadmanager/renderer/choice.hpp"

namespace skerrydownloadmanager::windowed {

// Shows the sentence with an OK button until the box is closed, drawn the way the plan names.
// Nothing shows when no window can be opened (no display): the caller tells the sentence on
// standard error in any case.
void refusal_box(renderer::Plan plan, const std::string& sentence);

}  // namespace skerrydownloadmanager::windowed
