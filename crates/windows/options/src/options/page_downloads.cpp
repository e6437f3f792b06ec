// The Downloads page: which windows a new or finished download opens, the queue panels,
// duplicates, the User-Agent, and the download-complete snooze with its "Resume now".
#include <array>

#include "draw.hpp"
#include "jvr_engine/agent/automatic.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/regional/regional.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

// An entry's position is the value stored in duplicate_action, so reordering these texts would
// change what saved settings mean. A new one goes at the end, together with the limit of 3 in
// downloads().
constexpr std::array<std::string_view, 4> kDuplicateEntries{
    "Show a dialog and ask what to do.", "Add the duplicate with a numbered file name",
    "Add the duplicate and overwrite the existing file",
    "If existing file is complete, show download complete dialog; otherwise resume it."};

// The hover of the automatic agent: where it comes from, then the agent itself.
std::string agent_hover() {
  // An empty result means the browser is still being looked for; a result without a label means it
  // was found but isn't a known one. The label may be read just in the last branch, after both
  // tests.
  const std::optional<jvr_engine::agent::Automatic> found = jvr_engine::agent::AUTOMATIC.get();
  std::string first;
  if (!found)
    first = i18n::t("Looking for your default browser...");
  else if (!found->label)
    first = i18n::t("Your default browser isn't one JVR knows: a current Chrome's User-Agent");
  else
    first = kiln_i18n::fill(i18n::t("Your default browser's User-Agent: {browser}"),
                            {{"browser", *found->label}});
  // The agent is added in all three cases, so the hover shows what automatic() gives even while
  // the search is running.
  return first + "\n" + jvr_engine::agent::automatic();
}

}  // namespace

// Draws the page from top to bottom and writes straight into edited. The snooze line and the
// User-Agent block are separate methods that take the same origin and width, so their offsets are
// measured from the page's corner too.
void OptionsDialog::downloads(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  draw::header(ui, o, width, icons::Icon::page_downloads, "Default download settings", 222, 58,
               398);

  // Measured to know where the button will begin, since the caption on its left is right-aligned
  // against it. A button 73 wide starts at 319 and the caption ends at 306. The limit of 160 and
  // the right edge of 392 must match those given to button_right.
  const float edit_w = winui::button_fit_width(ui.context(), "Edit...", 73, 160);
  const float edit_x = 392 - edit_w;
  if (draw::button_right(ui, o, width, "Edit...", 392, 89, 160).clicked)
    sub_ = sub::Progress{edited.show_progress};
  winui::text_right_within(p, o.x + edit_x - 13, o.y + 104,
                           i18n::t("Customize \"Download progress\" dialog"),
                           draw::colour(Role::text), o.x + 6);
  winui::checkbox_light_until(ui, o.x + 24, o.y + 120, edited.show_start_dialog,
                              "Show start download dialog", true);
  // Can be changed just while the start dialog is switched off. Its value isn't cleared when the
  // dialog is switched on, so the earlier choice is still there afterwards.
  winui::checkbox_light_until(ui, o.x + 50, o.y + 141, edited.only_add_to_queue,
                              "Do not start downloading, only add files to the queue",
                              !edited.show_start_dialog);
  winui::checkbox_light_until(ui, o.x + 24, o.y + 160, edited.show_complete,
                              "Show download complete dialog", true);
  snooze_line(ui, o, width);
  winui::etched_h(p, o.x + 21, o.y + 198, 381);
  winui::checkbox_light_until(
      ui, o.x + 24, o.y + 212, edited.start_immediately,
      "Start downloading immediately while displaying \"Download File Info\" dialog", true);
  winui::checkbox_light_until(ui, o.x + 24, o.y + 241, edited.queue_panel_later,
                              "Show queue selection panel on pressing \"Download Later\" button",
                              true);
  winui::checkbox_light_until(ui, o.x + 24, o.y + 266, edited.queue_panel_batch,
                              "Show queue selection panel on closing batch download dialogs", true);
  winui::checkbox_light_until(ui, o.x + 24, o.y + 290, edited.ignore_mtime,
                              "Ignore file modification time changes when resuming a download",
                              true);
  winui::etched_h(p, o.x + 21, o.y + 314, 381);
  winui::text(p, o.x + 21, o.y + 334, i18n::t("If a duplicate download link is added:"),
              draw::colour(Role::text));
  // A stored value beyond the list is shown as the last entry, which keeps the index inside the
  // four texts. The setting itself isn't corrected: a stored 7 shows entry 3 and stays 7 until
  // something is picked.
  const std::size_t shown = std::min<std::size_t>(edited.duplicate_action, 3);
  if (const auto picked = winui::combo_light(ui, draw::box(o, width, 21, 340, 401, 361),
                                             kDuplicateEntries, shown, true, "opt-duplicate"))
    edited.duplicate_action = static_cast<std::uint8_t>(*picked);
  winui::etched_h(p, o.x + 21, o.y + 367, 381);
  user_agent(ui, o, width);
  winui::etched_h(p, o.x + 21, o.y + 426, 381);
  // edit_x was computed for the upper button, but it fits here as well because this one has the
  // same caption, right edge and greatest width.
  winui::text_right_within(p, o.x + edit_x - 17, o.y + 451, i18n::t("Virus checking settings"),
                           draw::colour(Role::text_disabled), o.x + 6);
  draw::button_right(ui, o, width, "Edit...", 392, 436, 160, false);
}

// Shows either the note about queue processing or, during a snooze, how long it lasts with a link
// to end it.
void OptionsDialog::snooze_line(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  // A snooze lasts until a restart or until a moment. Past the return below, at least one of the
  // two is set, so until can be read wherever until_restart is false.
  const bool snoozed = snooze_.until_restart || snooze_.until;
  if (!snoozed) {
    winui::text(p, o.x + 31, o.y + 191,
                i18n::t("Note: These settings don't relate to queue processing"),
                draw::colour(Role::text));
    return;
  }
  // The line turns back into the note when the snooze's moment comes.
  if (!snooze_.until_restart && *snooze_.until > now_)
    ui.request_repaint(std::chrono::seconds(*snooze_.until - now_));
  std::string line;
  // The restart form wins if a moment is set too.
  if (snooze_.until_restart) {
    line = i18n::t("Download complete is snoozed until JVR restarts");
  } else {
    // Stays empty if the moment can't be turned into local time; the sentence is then drawn
    // without a time.
    std::string time;
    if (const auto local = clock::local_at(*snooze_.until))
      time = regional::clock_time(local->hour(), local->minute(), local->second());
    line = kiln_i18n::fill(i18n::t("Download complete is snoozed until {time}"),
                           {{"time", i18n::ltr(time)}});
  }
  const std::string_view resume = i18n::t("Resume now");
  // The link is measured before the line is drawn, because the line has to leave room for it. The
  // 14 is the 6 + 3 + 5 used below for the dot and its gaps: a link 70 wide cuts the line at 318,
  // so it starts at 332 at the latest and ends at 402.
  const float resume_w = winui::text_width_font(ui.context(), winui::tahoma(), resume).x;
  const tk::Rect drawn = winui::fit(p, o.x + 31, o.y + 191, line, draw::colour(Role::text),
                                    o.x + 402 - resume_w - 14, "snooze-line");
  // The dot and the link follow the end of the text as drawn, so they sit close behind a short
  // line instead of at the right edge.
  const float end = drawn.max.x - o.x;
  winui::separator_dot(p, o.x + end + 6, o.y + 191, draw::colour(Role::text_muted));
  if (winui::link(ui, p, o.x + end + 6 + 3 + 5, o.y + 191, "Resume now", "snooze-resume")) {
    // The click just raises a flag and asks for another pass; snooze_ isn't touched here, so the
    // line still shows the snooze until that has been changed elsewhere.
    resume_now_ = true;
    ui.request_repaint();
  }
}

// Shows the agent for manually added downloads, either the automatic one for reading or the user's
// own for editing. automatic_agent_ decides which, and edited.user_agent is kept in step with it.
void OptionsDialog::user_agent(tk::Ui& ui, tk::Pos2 o, float width) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const float box_w = winui::checkbox_caption_end(ui.context(), 0, "Automatic");
  // The checkbox is placed from the right edge at 402, so a longer caption grows to the left and
  // the label before it gets less room.
  const float box_x = 402 - (box_w + 2);
  // Kept for comparison, since the checkbox call changes the flag.
  const bool was = automatic_agent_;
  tk::Response automatic =
      winui::checkbox_light_until(ui, o.x + box_x, o.y + 378, automatic_agent_, "Automatic", true);
  const std::string hover = agent_hover();
  ui.hover_text(automatic, hover);
  // Acts on the change alone, or it would overwrite what the user types on the next pass. Ticking
  // empties the stored agent, and a typed one is lost; unticking fills in the automatic agent, so
  // there is a complete text to start editing from.
  if (was != automatic_agent_)
    edited.user_agent = automatic_agent_ ? std::string() : jvr_engine::agent::automatic();
  winui::fit(p, o.x + 21, o.y + 388, i18n::t("User-Agent for manually added downloads:"),
             draw::colour(Role::text), o.x + box_x - 6, "opt-user-agent");
  const tk::Rect field = draw::box(o, width, 21, 398, 402, 421);
  if (automatic_agent_) {
    // The field gets a local copy. The automatic agent is thus displayed without being written
    // into edited.user_agent.
    std::string shown = jvr_engine::agent::automatic();
    tk::Response r = winui::edit_light_with(ui, field, shown, false, false);
    ui.hover_text(r, hover);
  } else {
    // Here the field works on the setting itself, so typing needs no separate step to store it.
    winui::edit_light_with(ui, field, edited.user_agent, true, false);
  }
}

}  // namespace skerrydownloadmanager::options
