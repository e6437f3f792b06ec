// The General page: how the program starts and lives in the notification area, the recorded
// shortcut that shows or hides the main window, and the browsers whose downloads are captured.
#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "draw.hpp"
#include "jvr_platform/data_dir.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/options/shortcut.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// The English source text, which general() translates before drawing. The colon belongs to the
// visible label only, since box_name() trims it for the accessible name.
constexpr std::string_view kShortcutLabel = "Shortcut to show or hide window:";

// The label's text without its trailing colon and white space: the box's name.
std::string_view box_name(std::string_view label) {
  // Takes one character per pass, so colons and spaces go in whatever order they end the text:
  // "Keys : " becomes "Keys". A label made of nothing else ends up empty, which the first test
  // handles.
  while (!label.empty() && (label.back() == ':' || label.back() == ' '))
    label.remove_suffix(1);
  // Still a view into the caller's text, so it must not outlive it; general() copies it into a
  // string before handing it on.
  return label;
}

// Four strips one unit thick, all lying inside `r`, so the frame never grows past the box it
// borders. Call it after filling the box, or the fill covers it.
void outline(tk::Ui& ui, tk::Rect r, palette::Colour c) {
  winui::solid(ui, {r.min, {r.max.x, r.min.y + 1}}, c);
  winui::solid(ui, {{r.min.x, r.max.y - 1}, r.max}, c);
  winui::solid(ui, {r.min, {r.min.x + 1, r.max.y}}, c);
  winui::solid(ui, {{r.max.x - 1, r.min.y}, r.max}, c);
}

// Takes this frame's presses of `key` (with any modifiers) out of the input.
void take_presses(tk::Ui& ui, tk::Key key) {
  // Edits the frame's shared event list itself, so whatever reads the events later in this frame
  // no longer finds the press. Releases of the same key stay in the list.
  std::erase_if(ui.events(), [&](const tk::Event& e) {
    const auto* k = std::get_if<tk::ev::Key>(&e);
    return k && k->pressed && k->key == key;
  });
}

// Only looks and removes nothing, so the press still reaches the control it landed on. Presses
// inside `r` don't count, because the shortcut box handles its own clicks by toggling the
// recording.
bool pressed_outside(tk::Ui& ui, tk::Rect r) {
  return std::ranges::any_of(ui.events(), [&](const tk::Event& e) {
    const auto* b = std::get_if<tk::ev::PointerButton>(&e);
    return b && b->pressed && !r.contains(b->pos);
  });
}

}  // namespace

// Runs for every frame the page is shown. Controls write straight into `edited`, while
// hotkey_recording, browsers_list_ and sub_ carry the recording, the list's position and the
// requested sub-dialog from one frame to the next.
void OptionsDialog::general(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  const std::string_view title = "Browser/System Integration";
  // Measures the English title, not its translation, so the offset given to the header is the same
  // in every language: a title 180 wide gives 406 - 180 = 226.
  const float english_w = winui::text_width_font(ui.context(), winui::tahoma_bold(), title).x;
  draw::header(ui, o, width, icons::Icon::page_general, title, 406 - english_w, 63, 405);

  // A portable copy can't start with the computer. The setting is forced off before the box is
  // drawn, so the disabled box shows unchecked and a value stored earlier doesn't survive in
  // `edited`.
  const bool portable = jvr_platform::portable_dir().has_value();
  if (portable) edited.launch_on_startup = false;
  const tk::Response startup =
      winui::checkbox_light_until(ui, o.x + 30, o.y + 94, edited.launch_on_startup,
                                  "Launch Skerry Download Manager on startup", !portable);
  // The hint promises a start with the computer, so it is left out where the box is disabled.
  if (!portable) {
    tk::Response r = startup;
    ui.hover_text(r, i18n::t("Started with the computer, it waits in the notification area"));
  }
  winui::checkbox_light_until(ui, o.x + 30, o.y + 113, edited.clipboard_autostart,
                              "Offer to download links copied to the clipboard", true);
  // Drawn disabled: it shows the stored value but can't change it.
  winui::checkbox_light_until(ui, o.x + 30, o.y + 133, edited.mv2_extensions,
                              "Extend the availability of Manifest 2 Chrome extensions", false);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 152, edited.advanced_integration,
                              "Use advanced browser integration", true);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 172, edited.confirm_delete,
                              "Confirm before deleting downloads", true);
  winui::checkbox_light_until(ui, o.x + 30, o.y + 191, edited.minimize_to_tray,
                              "Minimize to the notification area", true);
  tk::Response keep = winui::checkbox_light_until(ui, o.x + 30, o.y + 210, edited.close_to_tray,
                                                  "Keep running when closing the window", true);
  ui.hover_text(keep, i18n::t("Checked, closing the window keeps JVR running: it hides in the "
                              "notification area when available, or minimizes to the taskbar "
                              "otherwise, and downloads continue; unchecked, closing quits JVR"));

  // "Clear", then the shortcut box left of it.
  std::string& stored = edited.show_hide_hotkey;
  // The width of "Clear" is settled first because the shortcut box is placed from it. With a width
  // of 56, clear_x is 336 and the box spans 204 to 330; a wider button moves the box left, and the
  // box stays 126 wide.
  const float clear_w = winui::button_fit_width(ui.context(), "Clear", 56, 110);
  const float clear_x = 392 - clear_w;
  // Also enabled while recording with nothing stored, so that the button can end a recording. The
  // test is repeated after the click, so a disabled button never clears anything.
  const bool clear_on = !stored.empty() || hotkey_recording;
  if (winui::button(ui, dialogs::body::at(o, width, clear_x, 229, clear_w, 21), "Clear",
                    clear_on ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                    false, 0)
          .clicked &&
      clear_on) {
    // `stored` is a reference into `edited`, so this empties the setting itself.
    stored.clear();
    hotkey_recording = false;
  }

  const std::string_view label = i18n::t(kShortcutLabel);
  const tk::Rect box = draw::box(o, width, clear_x - 132, 229, clear_x - 6, 250);
  // The id is fixed text, so the box keeps its identity while its position and shown value change
  // between frames.
  tk::Response r =
      ui.interact(box, winui::widget_id(ui, "hotkey-recorder", "general"), tk::Sense::clicks());
  if (r.clicked) {
    // A click on the box starts a recording, and a second one ends it with the stored shortcut
    // untouched. Keys arriving in the same frame as the click are not captured.
    hotkey_recording = !hotkey_recording;
  } else if (hotkey_recording) {
    // Looks at this frame's events only; with `none` the recording goes on into the next frame.
    const shortcut::Captured c = shortcut::capture(ui.events());
    switch (c.decision) {
      case shortcut::Decision::accepted:
        // The canonical form is what gets stored; the readable form is made from it again each
        // time the box is drawn.
        stored = c.canonical;
        hotkey_recording = false;
        // The keystroke that ended the recording has done its work. Without this, code that reads
        // the events later in the frame could take the same Escape or Enter as its own.
        take_presses(ui, tk::Key::Escape);
        take_presses(ui, tk::Key::Enter);
        break;
      case shortcut::Decision::cancel:
        // Leaves `stored` alone, so the earlier shortcut stays in force.
        hotkey_recording = false;
        take_presses(ui, tk::Key::Escape);
        break;
      case shortcut::Decision::clear:
        stored.clear();
        hotkey_recording = false;
        take_presses(ui, tk::Key::Escape);
        break;
      case shortcut::Decision::none:
        // No key decided anything, so a press elsewhere ends the recording and keeps the earlier
        // shortcut.
        if (pressed_outside(ui, box)) hotkey_recording = false;
        break;
    }
  }

  // Worked out after the clicks and keys above, so it reflects this frame's changes. The warning
  // is about the stored shortcut, so it is withheld while a new one is being recorded and once the
  // old one is cleared.
  const bool in_use = hotkey_taken && !hotkey_recording && !stored.empty();
  // The warning takes the label's place on screen only; the box's accessible name further down is
  // still made from `label`.
  const std::string_view shown_label = in_use ? i18n::t("This shortcut is already in use") : label;
  // The text may run to clear_x - 138, which is 6 short of the box's left edge at clear_x - 132.
  const winui::Fitted fitted =
      winui::text_fit(p, o.x + 30, o.y + 243, shown_label,
                      draw::colour(in_use ? Role::error : Role::text), o.x + clear_x - 138);
  if (fitted.cut) winui::full_on_hover(ui, fitted.rect, shown_label, "general-hotkey", 243);
  winui::readable(ui, fitted.rect, "general-hotkey-label", shown_label);

  // Fill first, then border, then value: each is painted over the one before.
  winui::solid(ui, box, draw::colour(Role::field));
  outline(ui, box,
          draw::colour(hotkey_recording ? Role::selection
                       : in_use         ? Role::error
                                        : Role::field_border));
  std::string value;
  palette::Colour value_colour = text;
  if (hotkey_recording) {
    const std::string held = shortcut::held(ui.input().modifiers);
    value = held.empty() ? std::string(i18n::t("Press keys...")) : i18n::ltr(held);
    // Held modifiers change without a key press of ours.
    ui.request_repaint(std::chrono::milliseconds(100));
  } else if (stored.empty()) {
    value = i18n::t("None");
    value_colour = draw::colour(Role::text_muted);
  } else {
    // A stored text that doesn't parse is shown as it is, not as "None", so the user can see that
    // something is set and clear it.
    value = jvr_platform::hotkey::Shortcut::parse(stored) ? i18n::ltr(shortcut::display(stored))
                                                          : stored;
    if (in_use) value_colour = draw::colour(Role::error);
  }
  // The same left edge as `box`, before the page offset is added. The value keeps 6 free on both
  // sides, which leaves it 114 of the box's 126.
  const float box_left = clear_x - 132;
  winui::fit(p, o.x + box_left + 6, o.y + 243, value, value_colour, o.x + clear_x - 12,
             "hotkey-value");
  // A button to screen readers, carrying what it shows as its value.
  ui.describe(r, {tk::Role::button, true, std::string(box_name(label)), std::nullopt, value});
  winui::show_focus(ui, r, {{box.min.x + 2, box.min.y + 2}, {box.max.x - 2, box.max.y - 2}});

  // The browsers whose downloads are captured.
  draw::group(ui, o, width, 16, 256, 392, 138, "Capture downloads from the following browsers:");
  browsers_list_.label = i18n::t("Capture downloads from the following browsers:");
  // The list works on a copy of the state, which is written back after the call. show_selection
  // goes in as the fourth value and comes back as keep_in_view.
  winui::RowListState state{browsers_list_.selected, browsers_list_.first, browsers_list_.wheel,
                            browsers_list_.show_selection};
  auto& browsers = edited.browsers;
  const winui::RowListReport report = winui::row_list(
      ui, draw::box(o, width, 30, 266, 362, 322), "browsers", browsers.size(), state,
      browsers_list_.label, [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const float top = row.min.y;
        // The selection's text colour is used only when the list also has the focus; a selected
        // row without it keeps the normal colour.
        const palette::Colour c = selected && focused ? draw::colour(Role::selection_text) : text;
        // Each browser is a pair of name and captured flag, and the check box works on the flag
        // directly. The row's index is part of the id, so the rows' boxes stay distinct.
        winui::row_check(ui, p, o.x + 31 + 5, top + 2, browsers[i].second, browsers[i].first,
                         {"browser", i});
        winui::text(p, o.x + 31 + 23, top + 12, browsers[i].first, c);
        return browsers[i].first;
      });
  // Must come before the typing and Space handling below, which read and change
  // browsers_list_.selected.
  browsers_list_.selected = state.selected;
  browsers_list_.first = state.first;
  browsers_list_.wheel = state.wheel;
  browsers_list_.show_selection = state.keep_in_view;
  // Typing moves the selection only while the list has the focus. The names are lowered in ASCII
  // before they are matched.
  if (report.focused) {
    std::vector<std::string> names;
    for (const auto& b : browsers)
      names.push_back(kiln_text::ascii_lower(b.first));
    if (const auto found = winui::type_to(ui, "browsers", names, browsers_list_.selected))
      browsers_list_.selected = *found;
  }
  // Space toggles the row selected after any move by typing in this frame. The range test matters
  // because the selection outlives the frame: index 2 in a list of two browsers is ignored.
  if (const auto sel = browsers_list_.selected; sel && report.space && *sel < browsers.size())
    browsers[*sel].second = !browsers[*sel].second;

  const std::array<winui::DesignedButton, 2> row{
      {{"Test browser integration...", 30, 180}, {"Add browser...", 286, 106}}};
  // The array holds the designed positions and widths; the buttons are drawn at what button_row
  // returns, so both must be placed together.
  const auto placed = winui::button_row(ui.context(), row, 8, 30, 260);
  // The checks are built at the click from the setting as it now stands in `edited`, including a
  // change made on this page.
  if (winui::button(ui, dialogs::body::at(o, width, placed[0].x, 328, placed[0].width, 21),
                    "Test browser integration...", winui::ButtonKind::normal, false, false, 0)
          .clicked)
    sub_ = sub::Test{extension::checks(edited.advanced_integration)};
  winui::button(ui, dialogs::body::at(o, width, placed[1].x, 328, placed[1].width, 21),
                "Add browser...", winui::ButtonKind::disabled, false, false, 0);
  winui::etched_h(p, o.x + 34, o.y + 356, 357);

  // A text that ends 6 left of its button, whose right edge is at 392.
  const auto right_text = [&](std::string_view line, float y, bool enabled) {
    // The text's end follows the button's width: with 73 it ends at 392 - 73 - 6 = 313, and a
    // wider button pushes it further left. Text that doesn't fit is offered in full on hover.
    const float w = winui::button_fit_width(ui.context(), "Edit...", 73, 160);
    const std::string_view shown = i18n::t(line);
    const winui::Fitted f =
        winui::text_right_within(p, o.x + 392 - w - 6, o.y + y, shown,
                                 draw::colour(enabled ? Role::text : Role::text_disabled), o.x + 8);
    if (f.cut) winui::full_on_hover(ui, f.rect, shown, "general-right", y);
  };
  right_text("Customize keys to prevent or force downloading with JVR", 379, true);
  // The sub-dialogs are only requested here, by setting sub_, and start from the values in
  // `edited`.
  if (draw::button_right(ui, o, width, "Keys...", 392, 365, 160).clicked)
    sub_ = sub::Keys{edited.capture_opened};
  // The menu-items row has no use here: its text ends where its neighbours' do.
  right_text("Customize JVR menu items in context menu of browsers", 419, false);
  draw::button_right(ui, o, width, "Edit...", 392, 406, 160, false);
  right_text("Customize JVR Download panels in browsers", 452, true);
  if (draw::button_right(ui, o, width, "Edit...", 392, 438, 160).clicked)
    sub_ = sub::Panels{edited.video_panel_sites, {}, edited.video_panel};
}

}  // namespace skerrydownloadmanager::options
