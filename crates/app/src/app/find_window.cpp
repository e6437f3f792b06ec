// The Find window: its body in a window of its own, and what a done find does.
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"

namespace skerrydownloadmanager::app {

void App::find_window(tk::Ui& ui) {
  if (!find_bar) return;
  main_state.windows.now.insert("find");
  find::Outcome outcome = find::Outcome::open;
  const tk::ViewportBuilder builder = tk::window_builder()
                                          .with_title(i18n::os_text(i18n::t("Find file")))
                                          .with_inner_size(find::kWindowSize);
  ui.show_viewport_immediate(tk::Id::of("find"), builder, [&](tk::Ui& w) {
    winui::solid(w, tk::Rect::from_size({0, 0}, find::kWindowSize),
                 winui::look().palette()[palette::Role::window]);
    outcome = find_bar->body(w, 0, 0);
    if (w.close_requested()) outcome = find::Outcome::closed;
  });
  if (outcome == find::Outcome::open) return;
  if (outcome == find::Outcome::done) last_find = find_bar->query;
  find_bar.reset();
  if (outcome == find::Outcome::done) find_next(*last_find);
  ui.request_repaint();
}

}  // namespace skerrydownloadmanager::app
