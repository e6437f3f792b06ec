/*
 * Tests for a folder, creates it with its parents, and draws the question that offers to do so.
 * The two folder functions take a path and return a plain result, so they can be handed to a
 * worker: ensure_folder passes on the test, and the question passes on the creation. The question
 * runs once a frame, first collecting a finished answer, then drawing, then deciding. A success
 * ends it as Done, while a failure is shown in it and leaves it open for another try.
 */
#include "skerrydownloadmanager/dialogs/create_folder.hpp"

#include <system_error>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {

namespace fs = std::filesystem;

bool folder_exists(const fs::path& folder) {
  std::error_code ec;
  // With the error code overload, a missing or unreadable path gives false and does not throw.
  return fs::is_directory(folder, ec);
}

Created create_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ec.message());
  // The absence of an error is not taken as proof: success is reported only when a directory
  // really stands at the path.
  if (!folder_exists(folder))
    return std::unexpected(std::make_error_code(std::errc::not_a_directory).message());
  return Created{};
}

Outcome<Nothing> CreateFolder::show(tk::Ui& main) {
  using palette::Role;
  bool created = false;
  if (creating) {
    // The outer optional tells whether the worker has finished, the inner result whether the
    // folder was made. Resetting `creating` lets Yes start another attempt after a failure.
    if (auto answer = creating->answer(folder)) {
      creating.reset();
      if (*answer) {
        created = true;
      } else {
        error = kiln_i18n::fill(i18n::t("The folder could not be created: {error}"),
                                {{"error", answer->error()}});
      }
    }
  }
  return question<Nothing>(
      main, "create-folder", std::string(i18n::t("Create folder")), {420, 128}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        winui::Painter p = body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        // The question is read out as it is drawn: each line a label of its own.
        const std::string_view missing = i18n::t("This folder does not exist:");
        winui::readable(ui,
                        winui::text(p, corner.x + 11, corner.y + 21, missing, colours[Role::text]),
                        "create-folder-missing", missing);
        // This text is for display only; the worker gets `folder` itself.
        const std::string shown = model::display_path(folder);
        winui::readable(ui,
                        winui::fit(p, corner.x + 11, corner.y + 39, shown, colours[Role::text],
                                   corner.x + 409, "create-folder-path"),
                        "create-folder-path-text", shown);
        const std::string_view ask = i18n::t("Do you want to create it?");
        winui::readable(ui, winui::text(p, corner.x + 11, corner.y + 57, ask, colours[Role::text]),
                        "create-folder-ask", ask);
        if (error)
          winui::readable(ui,
                          winui::fit(p, corner.x + 11, corner.y + 75, *error, colours[Role::error],
                                     corner.x + 409, "create-folder-error"),
                          "create-folder-error-text", *error);
        const tk::Response yes = winui::button(
            ui, body::at(corner, width, 254, 94, body::kButtonWidth, body::kButtonHeight), "Yes",
            winui::ButtonKind::default_, true, true, 0);
        const tk::Response no = winui::button(
            ui, body::at(corner, width, 336, 94, body::kButtonWidth, body::kButtonHeight), "No",
            winui::ButtonKind::normal, false, true, 0);
        // No and Escape come first, so they close the question even while a creation runs or in
        // the frame it succeeds. A folder made by then stays.
        if (no.clicked || body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        if (created) return Done<Nothing>{};
        // While a creation is pending, a second Yes or Enter starts nothing.
        if ((yes.clicked || body::take_key(ui, tk::Key::Enter, false)) && !creating) {
          creating.emplace();
          // The answer is not read here; a later call of show picks it up at its top.
          creating->get(folder, std::nullopt, ui.context().repaint_handle(), create_folder);
        }
        return Open{};
      },
      owner);
}

}  // namespace skerrydownloadmanager::dialogs
