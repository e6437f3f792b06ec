/*
 * Fills, draws and reads back the small window that adds a category or changes an existing one.
 * `edit` copies a stored category into the fields, while a dialog with no `category` adds a new
 * one. `show` runs once a frame: the text boxes write straight into the dialog's fields, and
 * `locked` and `name_taken` then decide from those fields what can be typed and whether OK works.
 * The text leaves through `result` on OK alone, so Cancel and Escape hand nothing back.
 */
#include "skerrydownloadmanager/dialogs/category_dialog.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"

#include "kiln_i18n/case.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::categories {
namespace {

using palette::Role;
constexpr std::string_view kFolderPick = "category-folder";

// Lowercased by Unicode rules, so names that differ only in case, such as "Été" and "ÉTÉ", count
// as one.
std::string name_key(std::string_view text) {
  return kiln_i18n::unicode_lower(text);
}

}  // namespace

CategoryDialog CategoryDialog::edit(model::Category category, const std::filesystem::path& folder) {
  CategoryDialog dialog;
  dialog.name = category.shown();
  if (category.is_custom()) {
    // A custom category's types are looked up by its id; when the lookup finds none, the field
    // keeps its default.
    if (auto own = model::custom(category.id())) dialog.types = own->types;
  } else {
    dialog.types = category.types_text();
  }
  dialog.folder = folder.string();
  dialog.category = category;
  return dialog;
}

// For these two only the folder can be changed. A dialog that adds a category is never locked.
bool CategoryDialog::locked() const {
  return category && (*category == model::Category::Tag::General ||
                      *category == model::Category::Tag::Torrents);
}

// The typed name is compared with each name both as stored and as translated, because the user may
// know a category by either.
bool CategoryDialog::name_taken(std::span<const std::string> names) const {
  const std::string typed = name_key(kiln_text::trim_unicode(name));
  const std::string own = category ? name_key(category->shown()) : std::string();
  for (const std::string& n : names) {
    const std::string plain = name_key(n);
    const std::string translated = name_key(i18n::t(n));
    if (typed != plain && typed != translated) continue;
    // The category's own name is no clash: editing "Music" and typing "music" matches that entry,
    // which is skipped, and the search goes on.
    if (category && (plain == own || translated == own)) continue;
    return true;
  }
  return false;
}

Edited CategoryDialog::result() const {
  return {std::string(kiln_text::trim_unicode(name)), normalize_types(types),
          std::string(kiln_text::trim_unicode(folder)), category};
}

dialogs::Outcome<Edited> CategoryDialog::show(tk::Ui& main, std::span<const std::string> names,
                                              std::string_view owner) {
  const std::string title(i18n::t(category ? "Category properties" : "Add category"));
  return dialogs::window<Edited>(
      main, "category-edit", title, {420, 196}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<Edited> {
        namespace body = dialogs::body;
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        auto at = [&](float x, float y, float w, float h) {
          return body::at(corner, width, x, y, w, h);
        };
        auto label = [&](float y, std::string_view text) {
          winui::text_right_within(p, corner.x + 90, corner.y + y, i18n::t(text),
                                   colours[Role::text], corner.x);
        };
        const bool fixed = locked();
        label(26, "Name:");
        const tk::Response name_box = winui::edit(ui, at(98, 12, 310, 23), name, !fixed, false);
        // Asked for once; a request on every frame would pull the focus back out of the other
        // fields.
        if (!fixed && !focus_sent) {
          focus_sent = true;
          ui.request_focus(name_box.id);
        }
        label(57, "File types:");
        winui::edit(ui, at(98, 43, 310, 23), types, !fixed, false);
        winui::fit(p, corner.x + 98, corner.y + 80,
                   i18n::t("Extensions separated by spaces, for example MP4 MKV R0*"),
                   colours[Role::text], corner.x + 408, "category-types-hint");
        label(112, "Folder:");
        const float browse_w = winui::button_width(ui.context(), i18n::t("Browse..."));
        // The button ends at x 408 and the box 8 before its left edge: a button 73 wide starts at
        // 335, and the box runs from 98 to 327.
        winui::edit(ui, at(98, 98, 408 - browse_w - 8 - 98, 23), folder, true, false);
        if (winui::button(ui, at(408 - browse_w, 99, browse_w, 21), "Browse...",
                          winui::ButtonKind::normal, false, false, 0)
                .clicked) {
          winui::PickRequest request = *winui::picker(kFolderPick);
          winui::folder_if_exists(request, kiln_text::trim_unicode(folder));
          winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
        }
        // Asked on every frame, not just after the click, since the choice comes in whenever the
        // picker is finished.
        if (auto chosen = winui::picked(ui, kFolderPick)) folder = chosen->string();

        const bool taken = !fixed && name_taken(names);
        if (taken) {
          const std::string_view warning = i18n::t("There is already a category with this name");
          const tk::Rect drawn =
              winui::fit(p, corner.x + 98, corner.y + 142, warning, colours[Role::warning],
                         corner.x + 408, "category-taken");
          winui::readable(ui, drawn, "category-taken-text", warning);
        }
        const bool empty = kiln_text::trim_unicode(name).empty();
        // A locked category can be confirmed whatever its name, as that name cannot be changed
        // here.
        const bool enabled = fixed || (!empty && !taken);
        const tk::Response ok = winui::why_disabled(
            ui,
            winui::button(ui, at(254, 164, 73, 21), "OK",
                          enabled ? winui::ButtonKind::default_ : winui::ButtonKind::disabled,
                          false, false, 0),
            !enabled && empty, i18n::t("Type the category's name"));
        const tk::Response cancel = winui::button(ui, at(335, 164, 73, 21), "Cancel",
                                                  winui::ButtonKind::normal, false, false, 0);
        // Leaving is tested first, so it wins over OK in the same frame. Enter is not even taken
        // while OK is disabled.
        if (cancel.clicked || body::take_key(ui, tk::Key::Escape, false)) return dialogs::Closed{};
        if (enabled && (ok.clicked || body::take_key(ui, tk::Key::Enter, false)))
          return dialogs::Done<Edited>{result()};
        return dialogs::Open{};
      },
      owner);
}

}  // namespace skerrydownloadmanager::categories
