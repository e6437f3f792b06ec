// The Schedule page: when the selected queue starts and stops, how often a file is retried,
// whether the computer is woken for it and what happens when it is done.
#include <algorithm>
#include <array>

#include "jvr_platform/file_dialog.hpp"
#include "jvr_platform/wake.hpp"
#include "jvr_toolkit/viewport.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/scheduler/scheduler.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/wake/wake.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::scheduler {
namespace {

using dialogs::body::at;
using palette::Role;
using wake::Support;

constexpr std::string_view kWakeHelp = "queues-and-scheduler.md#wake-the-computer-to-run-a-queue";
constexpr std::string_view kOpenFileKey = "sched-open-file";
// The position is the index into the form's days, so Sunday must stay first.
constexpr std::array<std::string_view, 7> kDays{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                "Thursday", "Friday", "Saturday"};
// The position in this list is the number kept in turn_off_choice, so reordering would change what
// a stored choice means.
constexpr std::array<std::string_view, 3> kTurnOffs{"Shut down", "Sleep", "Hibernate"};

// Measures the translated caption, not the key, and rounds up so that positions built on it stay
// on whole pixels.
float caption_width(tk::Ui& ui, std::string_view text) {
  return std::ceil(winui::text_width_font(ui.context(), winui::tahoma(), i18n::t(text)).x);
}

// Returns a translation key, not the finished text; the caller translates it.
std::optional<std::string_view> support_reason(Support s) {
  switch (s) {
    case Support::NeedsAdmin:
      return "Only an administrator can allow this";
    case Support::NoAlarm:
      return "This computer has no wake alarm that programs can set";
    case Support::MacAdmin:
      return "On macOS, only an administrator can schedule a wake";
    default:
      return std::nullopt;
  }
}

// The line under the wake box. Empty text means that nothing is drawn, and link holds an
// untranslated key, which schedule_page also compares to choose what the link opens.
struct Note {
  std::string text;
  bool error = false;
  std::optional<std::string_view> link;
};

Note wake_line(Support s, const Form& form, const queue::Queue& queue,
               const std::optional<std::string>& wake_error) {
  // Limits from power options are mentioned only when a wake is wanted, that is, with both boxes
  // ticked. Missing rights or a missing alarm are reported either way.
  const bool asked = form.wake && form.start_at_on;
  switch (s) {
    case Support::TimersOff:
      if (asked)
        return {std::string(i18n::t("Windows' power options don't allow wake timers")), true,
                "Change"};
      return {};
    case Support::BatteryOff:
      if (asked)
        return {std::string(i18n::t("On battery, Windows' power options don't allow wake timers")),
                true, "Change"};
      return {};
    case Support::NotOnBattery:
      if (asked)
        return {std::string(i18n::t("Windows allows wake timers only while plugged in")), false,
                "Change"};
      return {};
    case Support::Supported: {
      if (!asked) return {};
      if (wake_error) return {*wake_error, true, std::nullopt};
      // The form's edits are applied to a copy, so the note shows the wake time for what is on the
      // page now while the queue itself stays untouched.
      queue::Queue copy = queue;
      form.apply_to(copy);
      const clock::LocalTime now = clock::now();
      const std::chrono::local_seconds local{std::chrono::local_days{now.date}.time_since_epoch() +
                                             std::chrono::seconds{now.seconds_of_day}};
      const auto start = wake::next_start(copy.schedule, local);
      // No start to come, for instance with no day ticked, means no note.
      if (!start) return {};
      const auto at = wake::wake_for(*start, local);
      // Splits the moment into its own date and the seconds into that day. The date is taken from
      // the wake time because a wake shortly before midnight belongs to the day before the start.
      const auto day = std::chrono::floor<std::chrono::days>(at);
      const auto seconds = std::uint32_t((at - day).count());
      return {wake_note(std::chrono::year_month_day{day}, seconds), false, std::nullopt};
    }
    case Support::NeedsAdmin:
      return {std::string(i18n::t("Only an administrator can allow this")), false,
              "How to allow it"};
    case Support::NoAlarm:
      return {std::string(i18n::t("This computer has no wake alarm that programs can set")), false,
              std::nullopt};
    case Support::MacAdmin:
      return {std::string(i18n::t("On macOS, only an administrator can schedule a wake")), false,
              "How to allow it"};
  }
  return {};
}

}  // namespace

// Draws the page and applies its input to the selected queue's form in the same pass; the queue
// itself is just read. selected must be a valid index into both forms and queues. Coordinates are
// offsets from c, with 627 as the right edge of the content.
void Scheduler::schedule_page(tk::Ui& ui, tk::Pos2 c, float width,
                              const std::optional<std::string>& wake_error) {
  Form& f = forms[selected];
  const queue::Queue& q = queues[selected];
  const auto& pal = theme::colors();
  winui::Painter p = dialogs::body::painter(ui, c, width);
  // Adds the page origin for each box; until, if given, is the x where the caption has to end, so
  // that it does not run into the control beside it.
  const auto check = [&](float x, float y, bool& value, std::string_view caption, bool enabled,
                         std::optional<float> until = std::nullopt) {
    return winui::checkbox_light_until(ui, c.x + x, c.y + y, value, caption, enabled,
                                       until ? std::optional(c.x + *until) : std::nullopt);
  };

  // These two show the queue's kind and cannot change it here: their responses are not used, and
  // the one that does not apply is disabled.
  winui::radio_light_until(ui, c.x + 228, c.y + 51, !q.sync, "One-time downloading", !q.sync);
  winui::radio_light_until(ui, c.x + 429, c.y + 51, q.sync, "Periodic synchronization", q.sync);
  winui::etched_h(p, c.x + 228, c.y + 71, 399);
  check(228, 79, f.start_on_startup, "Start download on Skerry Download Manager startup", true);
  winui::etched_h(p, c.x + 228, c.y + 99, 399);

  // The picker starts 6 pixels after the caption, within limits: a caption of 100 gives 350,
  // raised to 382, and one of 200 gives 450. At the upper limit the 89 wide picker ends at 538 +
  // 89 = 627.
  const float s = std::clamp(caption_width(ui, "Start download at") + 244 + 6, 382.f, 538.f);
  check(228, 114, f.start_at_on, "Start download at", true, s);
  time_picker(ui, at(c, width, s, 108, 89, 24), f.start_time, f.start_at_on, "start-at", pickers);

  const float d = std::clamp(caption_width(ui, "Once at") + 251 + 6, 337.f, 439.f);
  const tk::Response once =
      winui::radio_light_until(ui, c.x + 235, c.y + 144, f.once, "Once at", f.start_at_on, c.x + d);
  // Kept in a variable because date_picker may widen it, and the warning below has to frame the
  // widened box.
  tk::Rect date_rect = at(c, width, d, 141, 188, 24);
  date_picker(ui, date_rect, f.once_date, f.start_at_on && f.once, pickers);

  const float sat_end = 16 + caption_width(ui, "Saturday") + 4;
  // Moves the day columns right for a long "Daily" caption, as far as Saturday's caption allows.
  // With Daily at 80 and Saturday at 50 the candidates are 337 and 336, so the shift is 26 and
  // Saturday ends at 531 + 26 + 70 = 627. With Daily at 25 the shift is 0.
  const float shift = std::max(std::min(std::max(386 - caption_width(ui, "Saturday"), 310.f),
                                        std::max(310.f, caption_width(ui, "Daily") + 257)) -
                                   310,
                               0.f);
  const float w = 531 + shift + sat_end > 627 ? 0 : shift;
  const tk::Response daily = winui::radio_light_until(ui, c.x + 235, c.y + 173, !f.once, "Daily",
                                                      f.start_at_on, c.x + 310 + w);
  const std::array<tk::Response, 2> radios{once, daily};
  if (once.clicked) f.once = true;
  if (daily.clicked) f.once = false;
  if (f.start_at_on)
    if (const auto moved = winui::radio_keys(ui, radios)) f.once = *moved == 0;
  const std::array<float, 3> columns{310 + w, 420 + w, 531 + w};
  for (std::size_t k = 0; k < 7; ++k) {
    // Columns hold three, three and one day: k = 4 is row 1 of the second column. Saturday stands
    // alone in the last one, with no neighbour to limit its caption.
    const std::size_t column = k < 3 ? 0 : k < 6 ? 1 : 2;
    const std::size_t row = k < 3 ? k : k < 6 ? k - 3 : 0;
    const std::optional<float> until =
        column < 2 ? std::optional(columns[column + 1]) : std::nullopt;
    check(columns[column], 173 + 16 * float(row), f.days[k], kDays[k], f.start_at_on && !f.once,
          until);
  }
  // Warnings that a start will not happen; they block nothing.
  if (f.start_at_on) {
    std::optional<tk::Rect> warned;
    std::string_view why;
    // Dates alone are compared, so today does not count as passed.
    if (f.once && f.once_date < clock::now().date) {
      warned = date_rect;
      why = "This date has passed: the queue will not start";
    } else if (!f.once && std::ranges::none_of(f.days, [](bool b) { return b; })) {
      warned = at(c, width, 306 + w, 169, 627 - (306 + w), 223 - 169);
      why = "No day is ticked: the queue will not start";
    }
    if (warned) {
      winui::error_frame(p, *warned);
      tk::Response area =
          ui.interact(*warned, tk::Id::of("start-warning", selected), tk::Sense::hover());
      ui.hover_text(area, i18n::t(why));
      ui.describe(area, {.role = tk::Role::label, .label = std::string(i18n::t(why))});
    }
  }

  // Waking the computer.
  const Support support = wake::support();
  const bool tickable = wake::can_tick(support);
  // The box works on a copy. Where a wake cannot be ticked it shows as empty, yet the form keeps
  // its setting, because the copy is written back only while the box is enabled.
  bool shown_wake = tickable && f.wake;
  const bool wake_enabled = tickable && f.start_at_on;
  tk::Response wake_box =
      check(228, 229, shown_wake, "Wake the computer to run this queue", wake_enabled);
  if (wake_enabled) f.wake = shown_wake;
  if (!wake_enabled) {
    // A disabled box explains itself: either the start time has to be ticked first, or the
    // computer's own limit is named.
    winui::why_disabled(ui, wake_box, true,
                        tickable ? i18n::t("Tick \"Start download at\" first: the computer is "
                                           "woken for the start time")
                                 : i18n::t(support_reason(support).value_or("")));
  } else {
    ui.hover_text(wake_box,
                  i18n::t("The computer is woken a minute before the start time and kept awake "
                          "while the queue runs. Skerry Download Manager has to be running (it "
                          "can wait in the notification area)."));
  }
  const Note note = wake_line(support, f, q, wake_error);
  if (!note.text.empty()) {
    const float link_w = note.link ? caption_width(ui, *note.link) + 8 : 0;
    // The 383 pixels from 244 to the right edge are shared: the link takes its width and a gap of
    // 8, and the note is fitted into the rest.
    const float room = std::max(383 - link_w, 0.f);
    const tk::Rect drawn =
        winui::fit(p, c.x + 244, c.y + 257, note.text, pal[note.error ? Role::error : Role::text],
                   c.x + 244 + room, "sched-wake-note");
    winui::readable(ui, drawn, "sched-wake-note-text", note.text);
    if (note.link) {
      const float lx = 244 + std::min(drawn.width(), room) + 8;
      // "Change" is the one link that opens the power options; the others lead to the help page
      // and are given the reason if it cannot be opened.
      const bool to_help = *note.link != std::string_view("Change");
      const std::optional<std::string> no_site = to_help ? help::no_site_reason() : std::nullopt;
      // Nothing outside the program is opened while the page is drawn offscreen.
      if (winui::link(ui, p, c.x + lx, c.y + 257, *note.link, "sched-wake-link", no_site) &&
          !tk::offscreen()) {
        if (*note.link == std::string_view("Change"))
          jvr_platform::wake::open_power_options();
        else
          help::open_page(kWakeHelp);
      }
    }
  }
  winui::etched_h(p, c.x + 229, c.y + 267, 398);

  const float t = std::clamp(caption_width(ui, "Stop download at") + 245 + 6, 384.f, 538.f);
  check(229, 283, f.stop_at_on, "Stop download at", true, t);
  time_picker(ui, at(c, width, t, 278, 89, 23), f.stop_time, f.stop_at_on, "stop-at", pickers);
  check(229, 307, f.retries_on, "Number of retries for each file if downloading failed :", true,
        541);
  // Each box is named by the caption drawn right before it.
  winui::number_field(ui, at(c, width, 541, 300, 48, 23), f.retries_text, 1, 9999, f.retries_on);
  winui::etched_h(p, c.x + 229, c.y + 330, 398);

  check(228, 340, f.open_file_on, "Open the following file when done:", true);
  winui::edit(ui, at(c, width, 228, 358, 356, 23), f.open_file_text, f.open_file_on, false);
  const tk::Response browse = winui::button_face(
      ui, at(c, width, 592, 359, 21, 21), "...",
      f.open_file_on ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false);
  if (browse.clicked && f.open_file_on) {
    jvr_platform::FileDialog dialog =
        winui::file_dialog(i18n::t("Open the following file when done"));
    // The dialog is copied into the callback, which may outlive this frame. The key ties the
    // request to the answer fetched below.
    winui::start_pick(ui, kOpenFileKey, [dialog](jvr_platform::DialogStop& stop) mutable {
      return dialog.open_file(&stop);
    });
  }
  // Asked on each frame, not just after the click, because the answer can come in a later one.
  if (const winui::PickAnswer picked = winui::picked(ui, kOpenFileKey))
    f.open_file_text = picked->string();

  check(228, 388, f.hang_up, "Hang up modem when done", true);
  check(228, 406, f.exit_when_done, "Exit Skerry Download Manager when done", true);
  const float caption_end =
      winui::checkbox_caption_end(ui.context(), 228, i18n::t("Turn off computer when done"));
  // The list is at least 119 wide, grows with its longest choice and stops at the room after the
  // caption: with 200 of room, a need of 90 gives 119, 150 gives 150 and 250 gives 200.
  const float room = 627 - (caption_end + 8);
  float need = 0;
  for (const std::string_view choice : kTurnOffs)
    need = std::max(need, caption_width(ui, choice));
  need = std::ceil(need + 5 + 19);
  const float list_w = std::min(std::max(room, 119.f), std::max(119.f, need));
  // The caption has to end where the right-aligned list begins.
  check(228, 424, f.turn_off_on, "Turn off computer when done", true, 627 - list_w);
  if (const auto chosen =
          winui::combo_light(ui, at(c, width, 627 - list_w, 423, list_w, 21), kTurnOffs,
                             f.turn_off_choice, f.turn_off_on, "turn-off"))
    f.turn_off_choice = *chosen;
  check(246, 442, f.force_close, "Force processes to terminate", f.turn_off_on);
}

}  // namespace skerrydownloadmanager::scheduler
