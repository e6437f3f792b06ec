// The Sounds page: the four events that can play a sound, each switched on or off, with its
// file chosen through the file picker, cleared or played.
#include <algorithm>
#include <array>
#include <cmath>

#include "draw.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/options/sound.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/window_painter.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// Lists a fixed set of events and edits the on/off flag and file stored for each in the dialog's
// edited settings. Names and entries are matched by position, so the order here must agree with
// that of edited.sounds. The list, its keys and the buttons all work on one selected row, and both
// activating a row and the Browse button lead to the same picker request. The picker's answer is
// collected on its own under a key made from the row number.
constexpr std::array<std::string_view, 4> kEvents{"Download complete", "Download failed",
                                                  "Queue processing started",
                                                  "Queue processing stopped/finished"};

// Gives each row its own picker key, such as "sound-2", so that a chosen file goes to the row it
// was asked for.
std::string sound_pick_key(std::size_t row) {
  return "sound-" + std::to_string(row);
}

}  // namespace

void OptionsDialog::sounds(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  draw::header(ui, o, width, icons::Icon::page_sounds, "Sound settings", 304, 61, 406);
  draw::group(ui, o, width, 25, 102, 383, 299, "Select sounds for Skerry Download Manager events");
  // Painted first over the whole area; the header is laid on top one unit further in, which leaves
  // the edge visible as a frame.
  winui::solid(ui, draw::box(o, width, 33, 112, 399, 362), draw::colour(Role::list_frame));
  winui::solid(ui, draw::box(o, width, 34, 113, 398, 137), draw::colour(Role::header));
  winui::text(p, o.x + 41, o.y + 129, i18n::t("Event"), text);
  winui::fill_l(ui, o.x + 224, o.y + 114, o.x + 224, o.y + 136, draw::colour(Role::header_line));
  winui::text(p, o.x + 231, o.y + 129, i18n::t("Sound file"), text);

  sounds_list_.label = i18n::t("Sounds");
  // The list changes this copy, which is written back before the selection is used by typing, keys
  // and buttons.
  winui::RowListState state{sounds_list_.selected, sounds_list_.first, sounds_list_.wheel,
                            sounds_list_.show_selection};
  auto& entries = edited.sounds;
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 33, 137, 399, 362), "sounds", entries.size(), state,
      sounds_list_.label, [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        winui::fill_l(ui, o.x + 34, top + 16, o.x + 398, top + 16, draw::colour(Role::grid));
        winui::fill_l(ui, o.x + 225, top, o.x + 225, top + 16, draw::colour(Role::grid));
        // The box works on the entry's own flag, so a row can be switched without selecting it
        // first.
        winui::row_check(ui, p, o.x + 39, top + 2, entries[i].first, i18n::t(kEvents[i]),
                         {"sound", i});
        winui::fit(p, o.x + 57, top + 12, i18n::t(kEvents[i]), c, o.x + 221,
                   "sound-event-" + std::to_string(i));
        const std::string& path = entries[i].second;
        // A row without a file ends here, with the second column blank and only the event's name
        // returned.
        if (path.empty()) return std::string(i18n::t(kEvents[i]));
        const std::string name = std::filesystem::path(path).filename().string();
        // The name may run to 394, or to 377 when the row ends short of 398.
        const winui::Fitted f = winui::text_fit(p, o.x + 231, top + 12, name, c,
                                                o.x + 398 - 4 - (row.max.x < o.x + 398 ? 17 : 0));
        // The cell shows just the file name; the full path is passed here for copying.
        winui::copyable(ui, f.rect, "sound-path-" + std::to_string(i), path, true);
        return std::string(i18n::t(kEvents[i])) + ", " + name;
      });
  sounds_list_.selected = state.selected;
  sounds_list_.first = state.first;
  sounds_list_.wheel = state.wheel;
  sounds_list_.show_selection = state.keep_in_view;
  // Holds the row to pick a file for, whether asked for from the list or by the Browse button.
  std::optional<std::size_t> open_picker;
  if (report.focused) {
    std::vector<std::string> names;
    // Typing is matched against the translated names, as they are shown, in lower case for ASCII
    // letters.
    for (const std::string_view e : kEvents)
      names.push_back(kiln_text::ascii_lower(i18n::t(e)));
    if (const auto found = winui::type_to(ui, "sounds", names, sounds_list_.selected))
      sounds_list_.selected = *found;
  }
  // Read after typing may have moved the selection, so the keys and buttons below act on the new
  // row.
  const std::optional<std::size_t> sel = sounds_list_.selected;
  if (sel && report.space) entries[*sel].first = !entries[*sel].first;
  // Delete switches the event off and forgets its file; the row stays, as the events are fixed.
  if (sel && report.del) entries[*sel] = {false, std::string()};
  if (report.activated) open_picker = report.activated;

  const float browse_w = winui::button_fit_width(ui.context(), "Browse...", 73, 212);
  // Centres the button on its designed place from 106 to 179, then keeps it between 21 and 233. A
  // width of 93 gives 96; a width of 212 would start at 36 and is moved to 21.
  const float browse_x =
      std::max(std::min(std::floor(106 + (73 - browse_w) / 2), 233 - browse_w), 21.f);
  const float browse_end = browse_x + browse_w;
  // At least 73 wide, and otherwise no wider than the room from 8 past Browse to 404: if Browse
  // ends at 233, that is 163.
  const float play_w =
      std::min(std::max(73.f, winui::button_fit_width(ui.context(), "Play", 73, 1e4f)),
               std::max(404 - (browse_end + 8), 73.f));
  // Centred on 241 to 314 and kept left of 404, but the gap of 8 after Browse wins. A width of 93
  // gives 231 when Browse ends at 189, and 241 when it ends at 233.
  const float play_x =
      std::max(std::min(std::floor(241 + (73 - play_w) / 2), 404 - play_w), browse_end + 8);
  if (winui::button(ui, dialogs::body::at(o, width, browse_x, 371, browse_w, 21), "Browse...",
                    sel ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0)
          .clicked &&
      sel)
    open_picker = sel;
  // Depends on the file alone, so a sound can be tried while its event is switched off.
  const bool can_play = sel && !entries[*sel].second.empty();
  if (winui::button(ui, dialogs::body::at(o, width, play_x, 371, play_w, 21), "Play",
                    can_play ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                    false, 0)
          .clicked &&
      can_play)
    play_sound(entries[*sel].second);
  if (open_picker && *open_picker < entries.size()) {
    // The picker is titled with the event's name and offers wav files.
    winui::PickRequest request{winui::PickKind::open_file,
                               std::string(i18n::t(kEvents[*open_picker])),
                               {{std::string(i18n::t("Sounds")), {"wav"}}},
                               {},
                               {}};
    winui::start_pick(ui, sound_pick_key(*open_picker), winui::job_of(std::move(request)));
  }
  // Asked on each call, as the answer need not come in the frame that opened the picker.
  if (sel && *sel < entries.size())
    if (const winui::PickAnswer answer = winui::picked(ui, sound_pick_key(*sel))) {
      // Choosing a file also switches the event on.
      entries[*sel] = {true, answer->string()};
    }
}

}  // namespace skerrydownloadmanager::options
