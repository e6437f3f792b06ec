#pragma once
// A look-up that the quality menu already has in flight or in hand, handed to the video job
// started from it so that the page is not looked up twice.

#include <string>

#include "jvr_tools/info_slot.hpp"

namespace jvr_tools::video {

struct Preloaded {
  std::string selector;  // the format selector the look-up was made for
  std::string label;     // the text of the chosen quality line
  InfoSlot slot;
  bool flag = false;  // the menu flag the quality menu was built with
};

}  // namespace jvr_tools::video
