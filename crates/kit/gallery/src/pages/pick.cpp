// System file pickers: a second window whose Browse buttons start pickers and whose fields
// take their answers; the page opens and closes that window.
#include <filesystem>
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"

namespace gallery {

namespace {

namespace winui = skerrydownloadmanager::winui;
namespace palette = skerrydownloadmanager::palette;
using winui::ButtonKind;

// The key does several jobs: it names the picker, matches an answer to its row, and forms the keys
// of the row's state and notes.
struct Row {
  const char* key;
  const char* label;
};
constexpr Row kRows[] = {{"category-folder", "Category folder"},
                         {"torrent-file", "Torrent file"},
                         {"file-info-save-as", "Save As"}};

// Save As builds its job from a suggested name and the field. The other keys are looked up with
// winui::picker and the result is used at once, so a new row's key must be known there or get a
// branch of its own.
winui::PickJob job_for(std::string_view key, const std::string& field) {
  if (key == "file-info-save-as") return winui::save_as_job("clip.mp4", field);
  winui::PickRequest r = *winui::picker(key);
  // Only the folder picker takes the field into its request; the torrent picker's request ignores
  // it.
  if (key == "category-folder") winui::folder_if_exists(r, field);
  return winui::job_of(std::move(r));
}

// The rows of the second window: a field's text, its Browse button and its answers.
void rows(Page& page, tk::Ui& ui) {
  // The fallback equals the inner size that pick_page asks for.
  const tk::Rect inner = ui.info().inner_rect.value_or(tk::Rect{{}, {360, 160}});
  winui::solid(ui, {{0, 0}, {inner.width(), inner.height()}},
               winui::look().palette()[palette::Role::window]);
  winui::Painter p = winui::window_painter(ui);
  float y = 10;
  for (const Row& row : kRows) {
    // try_emplace reports a new entry only the first time, so the starting folder is filled in
    // once and never replaces a later answer.
    auto [at, fresh] = page.state.values.try_emplace(std::string("field ") + row.key);
    std::string& field = at->second;
    // The folder dialog opens in a folder, where a typed path can be chosen.
    if (fresh && std::string_view(row.key) == "category-folder")
      field = std::filesystem::temp_directory_path().string();
    // Answers count under the bare key and clicks under "browse " and the key, so the two totals
    // stay apart in one map.
    std::uint64_t& answers = page.state.counts[row.key];
    // Answers are collected in each frame before the button is handled, so a click in the same
    // frame builds its job from the newest field.
    if (const auto answer = winui::picked(ui, row.key)) {
      field = answer->string();
      ++answers;
    }
    winui::text(p, 10, y + 13, row.label, winui::look().palette()[palette::Role::text]);
    std::uint64_t& clicks = page.state.counts[std::string("browse ") + row.key];
    // Rows are 30 apart, which puts the buttons at y 10, 40 and 70. After the loop y is 100, so
    // Close spans 110 to 133.
    if (winui::button(ui, {{250, y}, {325, y + 23}}, "Browse...", ButtonKind::normal, false, false,
                      0)
            .clicked) {
      ++clicks;
      winui::start_pick(ui, row.key, job_for(row.key, field));
    }
    note(ui, std::string("browse ") + row.key,
         "browse " + std::string(row.key) + " " + std::to_string(clicks));
    note(ui, row.key, std::string(row.key) + " " + std::to_string(answers) + " " + field);
    y += 30;
  }
  if (winui::button(ui, {{250, y + 10}, {325, y + 33}}, "Close", ButtonKind::normal, false, false,
                    0)
          .clicked ||
      ui.close_requested()) {
    // Clearing the flag is what closes the window: pick_page reads it and stops showing the
    // viewport.
    page.state.flags["pickers"] = false;
    // That check runs in the root window, which must therefore draw again; a repaint of this
    // window alone would not reach it.
    ui.context().request_repaint(tk::Context::root_id());
  }
}

}  // namespace

void pick_page(Page& page) {
  tk::Ui& ui = page.ui;
  // rows clears this same flag, so both windows share one switch; it starts out false, with the
  // window closed.
  bool& open = page.state.flags["pickers"];
  if (winui::button(ui, {{10, 10}, {120, 33}}, "Pickers", ButtonKind::normal, false, false, 0)
          .clicked)
    open = !open;
  note(ui, "pickers", open ? "pickers open" : "pickers closed");
  if (!open) return;
  const tk::ViewportBuilder builder =
      tk::window_builder().with_title("Pickers").with_position({420, 0}).with_inner_size(
          {360, 160});
  // rows gets the second window's Ui separately because page.ui still belongs to the root; drawing
  // or notes through page.ui would land in the wrong window.
  ui.show_viewport_immediate(tk::Id::of("gallery-pickers"), builder,
                             [&](tk::Ui& inner) { rows(page, inner); });
}

}  // namespace gallery
