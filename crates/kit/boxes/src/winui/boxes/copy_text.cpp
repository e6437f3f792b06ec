#include "jvr_toolkit/edit/text.hpp"
#include "jvr_toolkit/viewport.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"

namespace skerrydownloadmanager::winui {

namespace detail {
void copy_text_as(tk::Ui& ui, std::string text, bool offscreen) {
  if (!offscreen) {
    ui.copy_text(std::move(text));
    return;
  }
  // Copied addresses may hold passwords: the log gets the length only.
  ui.context().log(tk::LogLevel::Info, "clipboard (off-screen, not copied): " +
                                           std::to_string(tk::edit::char_count(text)) +
                                           " characters");
}
}  // namespace detail

void copy_text(tk::Ui& ui, std::string text) {
  detail::copy_text_as(ui, std::move(text), tk::offscreen());
}

}  // namespace skerrydownloadmanager::winui
