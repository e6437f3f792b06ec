#pragma once
// The frame callback's parameters, between the show step and the frame.

#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct Frame {
  tk::Id key;
  std::string_view title;
  tk::Vec2 shown;    // client size, caption included
  tk::Vec2 content;  // body size, growth included
  bool drawn = false;
  float caption = 0;
  bool minimizable = false;
};

Code frame(tk::Ui& ui, const Frame& f, const BodyCode& body);

}  // namespace skerrydownloadmanager::dialogs
