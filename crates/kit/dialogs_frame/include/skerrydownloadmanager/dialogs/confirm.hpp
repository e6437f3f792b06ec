#pragma once
// The yes/no question and the message window: two small windows other parts of the program
// show each frame while they hold one.

#include <string>
#include <string_view>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"

namespace skerrydownloadmanager::dialogs {

struct Confirm {
  std::string text;             // translated and filled by the caller
  std::string_view title;       // English; translated when shown, and names the window
  std::string_view owner = {};  // the dialog it was asked from, which gets the focus back

  // Done is "Yes" or Enter; closed is "No", Escape or the window's close button.
  Outcome<Nothing> show(tk::Ui& main) const;
};

// One text with an "OK" button; it never reports done: OK, Enter and Escape close it.
Outcome<Nothing> message(std::string_view title, std::string_view text, tk::Ui& main);
// The message window's width for a text: 5.6 points a character and 40 more, from 260 to 480.
float message_width(std::string_view text);

}  // namespace skerrydownloadmanager::dialogs
