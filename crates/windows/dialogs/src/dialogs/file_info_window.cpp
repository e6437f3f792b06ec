// The file information window each frame: its window, its body, the folder gate and the
// question about the downloads waiting behind it.
#include <algorithm>
#include <cmath>

#include "jvr_crash/logs/logs.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/create_folder.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/dialogs/queue_pick.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/whereis/line.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace fs = std::filesystem;
using palette::Role;

constexpr std::string_view kName = "file-info";
constexpr float kLabelsEnd = 88;
constexpr std::string_view kPickKey = "file-info-save-as";
constexpr float kWaitForName = 0.05f;  // seconds a frame may wait for the name check

// The label drawn so that it ends at content x `end`.
void label(winui::Painter& p, tk::Pos2 corner, float width, float end, float y,
           std::string_view text) {
  const auto colour = theme::colors()[Role::text];
  // With axis() on, the label starts at width - end, the mirror image of the place where it would
  // end: width 570 and end 88 put its start at content x 482.
  if (winui::axis()) {
    winui::text(p, corner.x + (width - end), corner.y + y, text, colour);
    return;
  }
  winui::text_right_within(p, corner.x + end, corner.y + y, text, colour, corner.x);
}

// The folder as the remember box shows it: one trailing separator.
std::string folder_text(const fs::path& folder) {
  std::string text = display_path(folder);
  // Trailing separators are stripped while more than one character is left, then one is added:
  // "D:/Files//" and "D:/Files" both give "D:/Files/", "/" stays as it is, and an empty text
  // becomes "/".
  while (text.size() > 1 && text.ends_with('/'))
    text.pop_back();
  if (!text.ends_with('/')) text += '/';
  return text;
}

}  // namespace

// Tells whether the Save As text can name a file, which decides if dialog() enables the two start
// buttons. The checks on the text come first, so the folder check is asked only about a path that
// has a file name.
bool FileInfo::usable_name(tk::Ui& ui) {
  const std::string_view trimmed = kiln_text::trim_unicode(save_as);
  if (trimmed.empty() || trimmed.ends_with('/') || trimmed.ends_with('\\')) return false;
  const fs::path d = dest();
  if (d.filename().empty()) return false;
  auto is_folder = dir_check.get(d, std::nullopt, ui.context().repaint_handle(),
                                 [](const fs::path& p) { return folder_exists(p); });
  if (!is_folder)
    is_folder =
        dir_check.wait_for(d, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<float>(kWaitForName)));
  // Still unanswered counts as not a folder, so the buttons stay enabled while a slow check runs
  // and go off only once the path is known to be a folder.
  return !is_folder.value_or(false);
}

// Draws the body of one frame and reads its input. The order matters: the fields, lists and picker
// change the members first, and the buttons at the end judge what this frame has left in them.
// Closed means cancelled, Done carries Start::Now or Start::Later, and Open keeps the window up.
Outcome<Start> FileInfo::dialog(tk::Ui& ui, float width, tk::Pos2 corner) {
  const auto& colours = theme::colors();
  const float extra_h = route_label ? 26 : 0;
  // The right column is 92 wide and grows only for a longer Preview caption: a label width of 110
  // gives extra_w 18 and half 9, and one of 92 or less gives 0.
  const float extra_w =
      std::max(0.f, std::max(73.f, winui::label_width(ui.context(), i18n::t("Preview"), 73)) - 92);
  const float half = std::floor(extra_w / 2);
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };

  // The address.
  label(p, corner, width, kLabelsEnd, 18, i18n::t("URL"));
  const tk::Rect url_rect = at(96, 5, 366, 23);
  if (winui::edit(ui, url_rect, url_text, true, false).changed) url_edited();
  if (bad_address) winui::error_frame(p, url_rect);

  // The category.
  label(p, corner, width, kLabelsEnd, 46, i18n::t("Category"));
  // Both lists are filled together and used by the same index, the names for the dropdown and
  // category_list for set_category. They are kept between frames, and clearing category_names
  // makes the next frame read both again.
  if (category_names.empty()) {
    category_list = model::Category::all();
    category_names = categories::names();
  }
  const std::vector<model::Category>& all = category_list;
  std::vector<std::string_view> shown(category_names.begin(), category_names.end());
  const auto here = std::ranges::find(all, category);
  const std::size_t selected = here == all.end() ? 0 : std::size_t(here - all.begin());
  if (auto picked =
          winui::combo_light(ui, at(96, 36, 174, 21), shown, selected, true, "file-info-category"))
    if (*picked < all.size()) set_category(all[*picked]);
  if (winui::button(ui, at(276, 35, 22, 21), "+", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    add_category = true;

  // Save As, with the folders chosen before.
  label(p, corner, width, kLabelsEnd, 77, i18n::t("Save As"));
  const tk::Response box = winui::combo_edit(ui, at(96, 63, 335, 21), save_as);
  // Focus is requested in the first frame only; asking each time would pull it back from the other
  // fields.
  if (!focus_sent) {
    focus_sent = true;
    ui.request_focus(box.id);
  }
  if (box.changed) name_chosen = true;
  winui::keep_keys(ui, box, false, true, history_open);
  const fs::path parent = dest().parent_path();
  std::optional<std::size_t> current;
  for (std::size_t i = 0; i < folder_history.size(); ++i)
    if (resolve_path(folder_history[i]) == parent) {
      current = i;
      break;
    }
  if (winui::combo_arrow(ui, at(415, 64, 16, 19), "save-as", history_open).clicked ||
      winui::combo_keys(ui, box))
    history_open = !history_open;
  if (!history_open) {
    if (auto step = winui::history_keys(ui, box, folder_history.size(), current)) {
      set_folder(folder_history[*step]);
    }
  } else {
    // Built in the order of folder_history, one entry for each, so that the chosen index fits
    // both.
    std::vector<std::string> folders;
    for (const auto& f : folder_history)
      folders.push_back(display_path(resolve_path(f)));
    if (auto chosen = winui::drop_list(ui, "save-as-history", at(96, 63, 335, 21), folders,
                                       i18n::t("No folders yet"), history_open))
      set_folder(folder_history[*chosen]);
  }

  // The system's own save picker, starting from what the box holds.
  if (winui::button(ui, at(439, 64, 22, 21), "...", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    const fs::path d = dest();
    winui::start_pick(ui, kPickKey,
                      winui::save_as_job(d.filename().string(), d.parent_path().string()));
  }
  if (auto chosen = winui::picked(ui, kPickKey)) set_saved(*chosen);

  // What the category keeps as its folder.
  const std::string remember_caption = kiln_i18n::fill(
      i18n::t("Remember this path for \"{category}\" category"), {{"category", category.shown()}});
  const float caption_end =
      122 + winui::text_width_font(ui.context(), winui::tahoma(), remember_caption).x + 5;
  winui::group_box(p, at(96, 97, 366, 45), std::pair{corner.x + 104, corner.x + caption_end});
  winui::checkbox_light_until(ui, corner.x + 104, corner.y + 90, remember, remember_caption, true);
  std::string remembered_folder =
      folder_text(model::category_folder(category, download_root, category_dirs));
  winui::edit(ui, at(104, 112, 348, 23), remembered_folder, false, false);

  label(p, corner, width, kLabelsEnd - 1, 161, i18n::t("Description"));
  winui::edit(ui, at(96, 148, 366, 23), description, true, false);

  // Whether the address goes through the debrid account that takes it.
  if (route_label) {
    // The box shows the opposite of direct, so the two are equal after the call only if the user
    // toggled it: direct false gives through true, unticking makes through false, and direct
    // becomes true. The server is then asked again, as the facts shown came by the other way.
    bool through = !direct;
    const std::string caption =
        kiln_i18n::fill(i18n::t("Download through {service}"), {{"service", *route_label}});
    winui::checkbox_light_until(ui, corner.x + 96, corner.y + 186, through, caption, true,
                                corner.x + 462);
    if (through == direct) {
      direct = !through;
      look_again();
    }
  }

  // The server line: "..." while the probe runs, then where the server that answered stands.
  label(p, corner, width, kLabelsEnd, 193 + extra_h, i18n::t("Server"));
  if (!images) images = std::make_shared<tk::Images>(ui.context());
  // No answer yet shows the waiting line, facts show the server if the probe saw one, and a string
  // is the error's sentence. Facts without a server leave the row empty.
  if (!answer) {
    whereis::line(ui, *images, corner.x + 96, corner.y + 193 + extra_h, corner.x + 462,
                  std::nullopt, "file-info-server");
  } else if (const auto* facts = std::get_if<ProbeFacts>(&*answer); facts && facts->server) {
    whereis::line(ui, *images, corner.x + 96, corner.y + 193 + extra_h, corner.x + 462,
                  facts->server, "file-info-server");
  }
  if (answer && std::holds_alternative<std::string>(*answer)) {
    const std::string& error = std::get<std::string>(*answer);
    winui::fit(p, corner.x + 96, corner.y + 193 + extra_h, error, colours[Role::error],
               corner.x + 462, "file-info-failed");
    winui::readable(ui, at(96, 180 + extra_h, 366, 16), "file-info-failed", error);
  }

  // The file type, by the Save As text's extension.
  std::string extension = fs::path(save_as).extension().string();
  // extension() keeps its dot, so "Setup.EXE" gives ".EXE" and then "exe"; a name without one asks
  // for the icon of an empty extension.
  if (!extension.empty()) extension.erase(0, 1);
  chrome::ShellIcons::paint_in(ui, *images,
                               {chrome::ShellIcons::LargeFile{kiln_text::ascii_lower(extension)}},
                               corner.x + 500 + half, corner.y + 45);

  // The size.
  std::string size_text = "...";
  if (answer) {
    if (const auto* info = std::get_if<ProbeFacts>(&*answer))
      size_text = info->size ? dialog_size(*info->size) : std::string(i18n::t("unknown"));
    else
      size_text = i18n::t("Error");
  }
  const float size_w = winui::text_width_font(ui.context(), winui::tahoma(), size_text).x;
  const float size_x = 515 + half - std::round(size_w / 2);
  const tk::Rect size_rect = at(size_x, 90, size_w, 16);
  winui::text(p, size_rect.min.x, corner.y + 103, size_text, colours[Role::text]);
  winui::readable(ui, size_rect, "file-info-size", size_text);

  const float preview_w =
      winui::button_fit_width(ui.context(), i18n::t("Preview"), 73, extra_w + 92);
  // Centred in the right column but held between 470 and 562 + extra_w. With extra_w 0 a button 73
  // wide lands at 480; with extra_w 18 one 110 wide lands at 470 and ends at 580.
  const float preview_x = std::max(
      470.f, std::min(std::floor(480 + half + (73 - preview_w) / 2), 562 + extra_w - preview_w));
  winui::why_disabled(ui,
                      winui::button(ui, at(preview_x, 128, preview_w, 21), "Preview",
                                    winui::ButtonKind::disabled, false, false, 0),
                      true, i18n::t("Preview isn't available yet"));

  // The buttons, the keys and the outcome.
  const bool disabled = bad_address || !usable_name(ui);
  const std::string_view why =
      bad_address ? i18n::t("Invalid address") : i18n::t("Type the file's name in Save As");
  const float buttons_y = 206 + extra_h;
  constexpr winui::DesignedButton kRow[] = {
      {"Download Later", 97, 109}, {"Start Download", 225, 109}, {"Cancel", 352, 109}};
  const std::vector<winui::Placed> placed = winui::button_row(ui.context(), kRow, 19, 11, 200);
  const auto row_button = [&](std::size_t i, winui::ButtonKind kind) {
    return winui::button(ui, at(placed[i].x, buttons_y, placed[i].width, 21), kRow[i].label, kind,
                         false, false, 0);
  };
  const tk::Response later = winui::why_disabled(
      ui, row_button(0, disabled ? winui::ButtonKind::disabled : winui::ButtonKind::normal),
      disabled, why);
  const tk::Response now = winui::why_disabled(
      ui, row_button(1, disabled ? winui::ButtonKind::disabled : winui::ButtonKind::default_),
      disabled, why);
  const tk::Response cancel = row_button(2, winui::ButtonKind::normal);
  // Escape and Enter are left alone while a list is open, so that they cannot cancel or start the
  // download from under it.
  const bool lists_shut = !category_open && !history_open;
  // Leaving is looked at before the disabled test, so a bad address or name cannot keep the window
  // open; Enter is looked at after it, so the key cannot start what the button refuses.
  if (cancel.clicked) return Closed{};
  if (lists_shut && body::take_key(ui, tk::Key::Escape, true)) return Closed{};
  if (disabled) return Open{};
  if (now.clicked || (lists_shut && body::take_key(ui, tk::Key::Enter, true)))
    return Done<Start>{Start::Now};
  if (later.clicked) return Done<Start>{Start::Later};
  return Open{};
}

void FileInfo::set_saved(const fs::path& chosen) {
  save_as = display_path(chosen);
  name_chosen = true;
}

bool FileInfo::asks_to_create_folder() const {
  return gate && gate->gate.follow.has_value();
}

// One frame of the window: answers that have arrived are taken in first, then the body is drawn,
// then the outcome passes the folder gate and the question about the waiting downloads before the
// caller sees it.
Outcome<Start> FileInfo::show(tk::Ui& main) {
  const fs::path folder = dest().parent_path();
  take_answer();
  // This may rewrite save_as with a free name, but only while the box still holds the text that
  // was asked about, so typing is kept.
  place.follow(save_as);
  // The route: an account that now takes the address asks the server again through it.
  if (auto label = route.through(url); label != route_label) {
    // With direct set the account is not used, so a new label needs no new probe; otherwise the
    // server must be asked by the new route.
    if (direct)
      route_label = std::move(label);
    else
      look_again();
  }
  // The same sums as in dialog(), which must agree, or the body would not fit the window: the
  // debrid row makes the height 234 + 26 = 260.
  const float extra_h = route_label ? 26 : 0;
  const float extra_w = std::max(
      0.f, std::max(73.f, winui::label_width(main.context(), i18n::t("Preview"), 73)) - 92);
  Outcome<Start> outcome = window<Start>(
      main, kName, i18n::os_text(i18n::t("Download File Info")), {570 + extra_w, 234 + extra_h},
      true, [&](tk::Ui& ui, float width, tk::Pos2 corner) { return dialog(ui, width, corner); });
  outcome = ensure_folder(main, gate, std::move(outcome), folder, kName);
  // asking latches the question, so that it stays up over many frames after a single Closed. In
  // that time the outcome of the window behind it is ignored.
  if (std::holds_alternative<Closed>(outcome) && waiting > 0 && !asking) asking = true;
  if (asking) {
    // The dialogs:: is needed: inside the class, cancel_waiting alone names the member that stores
    // the reply.
    const Outcome<bool> answer_now = dialogs::cancel_waiting(waiting, main);
    // Yes and No both close the window; the reply in cancel_waiting tells the caller which it was.
    if (const auto* done = std::get_if<Done<bool>>(&answer_now)) {
      asking = false;
      cancel_waiting = done->value;
      return Closed{};
    }
    // Closing the question without a reply closes the window too and leaves cancel_waiting as it
    // was.
    if (std::holds_alternative<Closed>(answer_now)) {
      asking = false;
      return Closed{};
    }
    return Open{};
  }
  return outcome;
}

}  // namespace skerrydownloadmanager::dialogs
