// The File types and Save to pages: what the browser integration takes, and the categories
// with their folders.
#include <array>

#include "draw.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/settings/categories.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// Ties the folder picker's answer to its request: start_pick and picked in save_to() must use the
// same id.
constexpr std::string_view kFolderPick = "options-category-folder";
// The categories that the restore button resets. Both the question's list of names and
// restore_builtins() read this array, so what the user is asked about is what gets reset. The
// question's text also promises that General and Torrents stay, so neither may be added without
// changing it.
constexpr std::array<model::Category::Tag, 5> kRestored{
    model::Category::Tag::Compressed, model::Category::Tag::Documents, model::Category::Tag::Music,
    model::Category::Tag::Programs, model::Category::Tag::Video};

// Takes off trailing slashes of both kinds, however many: "/data/music//" becomes "/data/music". A
// lone "/" becomes empty, so the result is for comparing and not for use as a path.
std::string without_slashes(std::string_view text) {
  while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
    text.remove_suffix(1);
  return std::string(text);
}

std::string trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // Text of nothing but blanks ends here; substr would throw if it were given npos as a start.
  if (first == std::string_view::npos) return {};
  // For "  a b " the first kept character is at 2 and the last at 4, which gives a length of 3 and
  // "a b". Blanks inside the text stay.
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

}  // namespace

// Draws what the browser integration takes: file types, excluded sites and addresses, and the
// smallest size. The two large boxes edit the settings directly, the size goes through numbers_,
// and the address list is edited in a dialog of its own.
void OptionsDialog::file_types(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  // A freshly constructed Settings supplies the texts for both "Default" buttons, so the default
  // values aren't repeated on this page.
  const settings::Settings defaults{};
  draw::header(ui, o, width, icons::Icon::page_file_types, "Downloaded file types", 254, 63, 405);
  winui::text(p, o.x + 21, o.y + 103,
              i18n::t("Automatically start downloading the following file types:"), text);
  winui::multiline_light(ui, draw::box(o, width, 22, 110, 402, 169), edited.auto_types,
                         "auto-types", true);
  if (draw::button_right(ui, o, width, "Default", 389, 175, 200).clicked)
    edited.auto_types = defaults.auto_types;
  winui::text(p, o.x + 21, o.y + 222,
              i18n::t("Don't start downloading automatically from the following sites:"), text);
  winui::multiline_light(ui, draw::box(o, width, 22, 229, 402, 278), edited.excluded_sites,
                         "excluded-sites", true);
  const tk::Rect note =
      winui::text(p, o.x + 21, o.y + 293, i18n::t("(separate names by spaces)"), text);
  const std::array<winui::DesignedButton, 1> site_default{{{"Default", 316, 73}}};
  // The note's drawn width goes into the button's placement, so that a longer translation doesn't
  // run under it. A note 180 wide gives 180 + 21 + 8 = 209 as the bound on the left.
  const auto placed = winui::button_row(ui.context(), site_default, 8, note.width() + 21 + 8, 200);
  if (winui::button(ui, dialogs::body::at(o, width, placed[0].x, 284, placed[0].width, 21),
                    "Default", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    edited.excluded_sites = defaults.excluded_sites;
  winui::text(p, o.x + 21, o.y + 327,
              i18n::t("Don't start downloading automatically from the following addresses:"), text);
  const std::array<winui::DesignedButton, 1> edit_list{{{"Edit list ...", 22, 135}}};
  const auto list_at = winui::button_row_from_left(ui.context(), edit_list, 260, 389, 260);
  if (winui::button(ui, dialogs::body::at(o, width, list_at[0].x, 334, list_at[0].width, 21),
                    "Edit list ...", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    // The dialog gets the list as text; excluded_addresses itself isn't changed by the click.
    sub_ = sub::Addresses{address_text(edited.excluded_addresses)};
  }
  const auto [drawn, cut] = winui::label_into(
      p, o.x + 21, o.y + 383, i18n::t("Don't take files smaller than (KB, 0 = any size):"), text,
      o.x + 316, o.x + 6);
  // The hover with the full label is added just when the label had to be cut.
  if (cut)
    winui::full_on_hover(ui, drawn, i18n::t("Don't take files smaller than (KB, 0 = any size):"),
                         "types-min", 383);
  // Zero has to be allowed, since the label gives it the meaning of any size.
  winui::number_field(ui, draw::box(o, width, 316, 370, 389, 391), numbers_.capture_min_kb, 0,
                      10'000'000, true);
}

// Loads folder_ with the folder in force for the current category. Whatever was typed there is
// overwritten, so commit_cat_dir() has to come first if the text is to be kept.
void OptionsDialog::refresh_folder() {
  const std::vector<model::Category> all = model::Category::all();
  // Has to come before the clamp: with no categories, size() - 1 would wrap round to a huge index.
  if (all.empty()) return;
  // The list can have become shorter since category_ was set, so an index past the end moves to
  // the last category.
  category_ = std::min(category_, all.size() - 1);
  folder_ = display_dir(model::category_folder(all[category_], downloads_, edited.category_dirs));
}

// Stores the text in folder_ as the current category's own folder, or removes that folder when the
// text is blank or names the default. It relies on folder_ and category_ belonging together.
void OptionsDialog::commit_cat_dir() {
  const std::vector<model::Category> all = model::Category::all();
  // An index past the end is not clamped here as it is in refresh_folder(): that would store one
  // category's folder under another.
  if (category_ >= all.size()) return;
  const model::Category c = all[category_];
  // General's default comes from the plain download folder. For the others the folders edited so
  // far count too, so their fallback is worked out anew on each call.
  const std::filesystem::path base =
      c == model::Category::Tag::General
          ? downloads_
          : model::default_downloads(downloads_, edited.category_dirs);
  const std::string fallback = display_dir(c.default_folder(base));
  const std::string typed = trim_blanks(folder_);
  std::optional<std::string> own;
  // Blanks at the ends and trailing slashes don't make a folder different. If the default is
  // "/data/Music", then typing "/data/Music/ " leaves own empty and the category goes on following
  // its default. A text that does differ is stored as typed, apart from the trimmed blanks.
  if (!typed.empty() && without_slashes(typed) != without_slashes(fallback)) own = typed;
  edited.set_category_dir(settings::published_categories(), c, own);
}

// Resets the kRestored categories by removing the user's changes to them; with no edit and no
// folder of their own left, the built-in values apply again.
void OptionsDialog::restore_builtins() {
  std::vector<std::string> keys;
  for (const model::Category::Tag tag : kRestored)
    keys.push_back(model::Category(tag).key());
  // Edits are matched by key, so those of categories outside kRestored survive.
  std::erase_if(edited.builtin_categories, [&](const model::BuiltinEdit& e) {
    return std::ranges::find(keys, e.category.key()) != keys.end();
  });
  std::erase_if(edited.category_dirs,
                [&](const auto& dir) { return std::ranges::find(keys, dir.first) != keys.end(); });
  // The changed list is published before folder_ is loaded again. The reload can't be left out:
  // folder_ still holds the old folder, and the commit in the next pass of save_to() would store
  // it again as the category's own.
  edited.publish_categories(settings::published_categories());
  refresh_folder();
}

// Draws the categories with their folders. The folder text is shared by whichever category is
// chosen, so it is committed before the choice changes and loaded again afterwards.
void OptionsDialog::save_to(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const std::vector<model::Category> all = model::Category::all();
  if (all.empty()) return;
  // Clamped on each pass because all[category_] is read below and the categories can change
  // between passes.
  category_ = std::min(category_, all.size() - 1);
  draw::header(ui, o, width, icons::Icon::page_save_to, "Categories, file types, folders", 201, 58,
               398);
  draw::group(ui, o, width, 21, 94, 380, 201, "Save To...");
  winui::text(p, o.x + 30, o.y + 127, i18n::t("Category"), text);
  std::vector<std::string> labels;
  for (const model::Category& c : all)
    labels.push_back(c.label());
  const std::vector<std::string_view> views(labels.begin(), labels.end());
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 30, 136, 242, 157), views,
                                             category_, true, "opt-category")) {
    // These three steps depend on their order. The commit stores folder_ under the old category_,
    // then the index moves, then the new category's folder is loaded. With the index moved first,
    // the old folder would be stored under the new category.
    commit_cat_dir();
    category_ = *picked;
    refresh_folder();
  }
  const std::array<std::string_view, 2> pair{"New", "Edit..."};
  // "New" and "Edit..." share the width of the wider caption, held between 73 and 142, so both
  // start and end at the same place.
  const float button_w = std::clamp(
      winui::button_fit_width(ui.context(), winui::widest_label(ui.context(), pair), 73, 142), 73.f,
      142.f);
  if (winui::button(ui, dialogs::body::at(o, width, 392 - button_w, 105, button_w, 21), "New",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    commit_cat_dir();
    category_dialog_.emplace();
  }
  // Taken after the drop-down has been handled, so the rest of the page shows a newly picked
  // category in the same pass.
  const model::Category chosen = all[category_];
  if (winui::button(ui, dialogs::body::at(o, width, 392 - button_w, 137, button_w, 21), "Edit...",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    // The dialog is given the folder worked out from edited.category_dirs, so text typed in the
    // field has to be stored there first.
    commit_cat_dir();
    category_dialog_ = categories::CategoryDialog::edit(
        chosen, model::category_folder(chosen, downloads_, edited.category_dirs));
  }
  const std::string shown = chosen.shown();
  winui::text(p, o.x + 31, o.y + 178,
              kiln_i18n::fill(i18n::t("Automatically put in \"{category}\" category the "
                                      "following file types:"),
                              {{"category", shown}}),
              text);
  // Display alone; the types are changed in the dialog behind "Edit...".
  draw::readonly(ui, draw::box(o, width, 31, 185, 393, 208), chosen.types_text(), false);
  const std::string folder_title = kiln_i18n::fill(
      i18n::t("Default download directory for \"{category}\" category"), {{"category", shown}});
  winui::text(p, o.x + 30, o.y + 230, folder_title, text);
  const float browse_w = winui::button_fit_width(ui.context(), "Browse", 73, 160);
  if (winui::button(ui, dialogs::body::at(o, width, 392 - browse_w, 240, browse_w, 21), "Browse",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    winui::PickRequest request{winui::PickKind::open_folder, folder_title, {}, {}, {}};
    // Hands the current text to the request before it is started, so the picker can open at that
    // folder.
    winui::folder_if_exists(request, folder_);
    winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
  }
  // The field takes the room left of the button: a "Browse" 80 wide starts at 312 and the field
  // ends at 305.
  winui::edit_light_with(ui, draw::box(o, width, 31, 239, 392 - browse_w - 7, 262), folder_, true,
                         false);
  // Asked on each pass, because the answer comes some time after the request. It replaces whatever
  // the field holds, and since the field is drawn above, the new folder becomes visible on the
  // next pass.
  if (const winui::PickAnswer answer = winui::picked(ui, kFolderPick))
    folder_ = display_dir(*answer);
  // Comes after both the field and the picker, the two that can change folder_ above, so that
  // edited has the new folder by the end of the pass without a separate step to apply it.
  commit_cat_dir();
  winui::checkbox_light_until(
      ui, o.x + 33, o.y + 271, edited.change_folder_on_last,
      kiln_i18n::fill(i18n::t("Change folder for \"{category}\" category on last selected"),
                      {{"category", shown}}),
      true);
  winui::checkbox_light_until(ui, o.x + 33, o.y + 306, edited.set_creation_date,
                              "Set file creation date as provided by the server", true);
  tk::Response mark =
      winui::checkbox_light_until(ui, o.x + 33, o.y + 329, edited.mark_downloads,
                                  "Mark downloaded files as coming from the internet", true);
  ui.hover_text(mark, i18n::t("The mark is the address a file came from, kept in the file's "
                              "extended attributes (user.xdg.origin.url), where file managers "
                              "and other programs can read it. Unticked, no download is "
                              "marked."));
  draw::group(ui, o, width, 21, 356, 380, 96, "Temporary directory");
  const float tmp_w = winui::button_fit_width(ui.context(), "Browse", 73, 160);
  // Nothing in this group can be changed: the field is read-only, the button is disabled and its
  // answer isn't used.
  draw::readonly(ui, draw::box(o, width, 30, 371, 390 - tmp_w - 6, 394),
                 i18n::t("Not used: file parts are written next to the file"), false);
  winui::button(ui, dialogs::body::at(o, width, 390 - tmp_w, 372, tmp_w, 21), "Browse",
                winui::ButtonKind::disabled, false, false, 0);
  winui::paragraph(p, o.x + 30, o.y + 409,
                   i18n::t("Skerry Download Manager writes every connection straight into the "
                           "final\nfile (a sparse part file next to it), so no temporary "
                           "directory and no\nassembling step are needed."),
                   text, o.x + 400, 13);
  if (winui::button(ui, dialogs::body::at(o, width, 21, 477, 232, 21),
                    "Restore the built-in categories", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    // Stores the typed folder before the question is put, so answering no leaves it in place.
    commit_cat_dir();
    std::string names;
    for (const model::Category::Tag tag : kRestored) {
      if (!names.empty()) names += ", ";
      // The shipped names are used, since the user may have renamed a category and the question is
      // about what comes back.
      names += model::Category(tag).shipped_shown();
    }
    // The question stays open after this call returns, so its text is kept in a member and not in
    // a local.
    restore_text_ = kiln_i18n::fill(
        i18n::t("Bring back {names} as they were shipped: their names, file types and folders? "
                "Your own categories, General and Torrents stay as they are. Downloads already "
                "moved to General stay there."),
        {{"names", names}});
    // The click just puts the question; no category is reset at this point.
    restore_question_ = dialogs::Confirm{restore_text_, "Restore the built-in categories", kWindow};
  }
}

}  // namespace skerrydownloadmanager::options
