#pragma once
// The least of the wheel, press-and-hold repeat and scroll bar that the boxes here need.

#include "jvr_toolkit/ui.hpp"

namespace skerrydownloadmanager::winui::boxes {

// Rows the wheel moved this frame (down positive): three rows a notch, a page a page; the
// wheel events are taken.
float wheel_rows(tk::Ui& ui, float row_height, float page_rows);
// True at the press, again 0.4 s later and then every 0.05 s while held on the response.
bool auto_repeat(tk::Ui& ui, const tk::Response& r);
// A vertical classic bar in `rect` over `total` of which `view` shows; the offset moves by
// its arrows (step), page clicks and thumb drag. True when it moved the offset.
bool vertical_bar(tk::Ui& ui, tk::Id id, tk::Rect rect, float total, float view, float step,
                  float& offset);

}  // namespace skerrydownloadmanager::winui::boxes
