/*
 * Counts down to a sleep, hibernation or shutdown and builds the command that carries it out. On
 * each frame show works out the time left from the deadline, draws it in whole seconds and reads
 * the buttons and keys. It answers Done when the time is up or the first button is clicked, and
 * Closed for Cancel, Escape or Enter. It starts no command itself: that is the separate step
 * execute, which hands the list from turn_off_argv to run_or_tell.
 */
#include "skerrydownloadmanager/dialogs/turn_off.hpp"

#include <algorithm>
#include <array>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;
using Clock = std::chrono::steady_clock;

// Returns the untranslated sentence with {n} still in it, since show translates first and puts the
// number in afterwards. ShutDown leaves the switch for the last return, which also covers a value
// outside the cases.
std::string_view countdown_source(queue::TurnOff action) {
  switch (action) {
    case queue::TurnOff::Sleep:
      return "The computer will go to sleep in {n} seconds.";
    case queue::TurnOff::Hibernate:
      return "The computer will hibernate in {n} seconds.";
    case queue::TurnOff::ShutDown:
      break;
  }
  return "The computer will shut down in {n} seconds.";
}

// Draws the line at content (11, y) and lets screen readers read it.
void countdown_line(tk::Ui& ui, tk::Pos2 corner, float width, float y, std::string_view text,
                    std::string_view name) {
  winui::Painter p = body::painter(ui, corner, width);
  const tk::Rect drawn =
      winui::text(p, corner.x + 11, corner.y + y, text, theme::colors()[Role::text]);
  winui::readable(ui, drawn, name, text);
}

}  // namespace

// Rounds up when at least a millisecond is left over and drops anything smaller: 29.5 s shows 30,
// 29.0005 s shows 29. Zero and negative times return early, because a negative count cast to
// unsigned would become a huge number.
std::uint64_t seconds_shown(Clock::duration remaining) {
  if (remaining <= Clock::duration::zero()) return 0;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(remaining);
  const auto rest = remaining - whole;
  const auto n = static_cast<std::uint64_t>(whole.count());
  return rest > std::chrono::nanoseconds(999'999) ? n + 1 : n;
}

// The program comes first, then the verb, then the optional flag: a forced Hibernate gives
// systemctl, hibernate, -i. An action needs its own case here, or the list would hold no verb.
std::vector<std::string> turn_off_argv(queue::TurnOff action, bool force) {
  std::vector<std::string> argv{"systemctl"};
  switch (action) {
    case queue::TurnOff::Sleep:
      argv.emplace_back("suspend");
      break;
    case queue::TurnOff::Hibernate:
      argv.emplace_back("hibernate");
      break;
    case queue::TurnOff::ShutDown:
      argv.emplace_back("poweroff");
      break;
  }
  // Ignores the inhibitors of other programs; the services still stop cleanly.
  if (force) argv.emplace_back("-i");
  return argv;
}

// Looks at action and force but not at the deadline, so a call acts at once however much time is
// left.
void execute(const TurnOffCountdown& countdown) {
  run_or_tell(turn_off_argv(countdown.action, countdown.force));
}

Outcome<Nothing> TurnOffCountdown::show(tk::Ui& main) {
  // Read once per frame, so the text and the decision below use the same moment. A deadline 3 s in
  // the past becomes exactly zero, which the test for the end relies on.
  const Clock::duration remaining = std::max(deadline - Clock::now(), Clock::duration::zero());
  // The clock is read only when a frame runs. Without this request an idle window would neither
  // count down nor notice the deadline.
  main.request_repaint(std::chrono::milliseconds(250));
  const std::string count = kiln_i18n::fill(i18n::t(countdown_source(action)),
                                            {{"n", i18n::integer(seconds_shown(remaining))}});
  return question<Nothing>(
      main, "turn-off", std::string(i18n::t("Skerry Download Manager")), {374, 100}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        // Above the program's other windows, a notice that opened later among them: the
        // computer must not turn off behind a window.
        ui.command(tk::cmd::RaiseWithoutFocus{});
        countdown_line(ui, corner, width, 21, i18n::t("The download queue is done."),
                       "turn-off-done");
        countdown_line(ui, corner, width, 34, count, "turn-off-count");
        // The order matters: the code below takes index 0 as the button that acts and index 1 as
        // the default, Cancel.
        static constexpr std::array<winui::DesignedButton, 2> kButtons{
            winui::DesignedButton{"Turn off now", 94, 90},
            winui::DesignedButton{"Cancel", 194, 73}};
        const auto places = winui::button_row_from_left(ui.context(), kButtons, 10, 363, 200);
        std::array<tk::Response, 2> pressed{};
        for (std::size_t i = 0; i < kButtons.size() && i < places.size(); ++i)
          pressed[i] = winui::button(
              ui, body::at(corner, width, places[i].x, 63, places[i].width, body::kButtonHeight),
              kButtons[i].label, i == 1 ? winui::ButtonKind::default_ : winui::ButtonKind::normal,
              i == 1, false, 0);
        // The ways to cancel are tested before the deadline, so a click on Cancel in the very
        // frame where the time runs out still cancels.
        if (pressed[1].clicked) return Closed{};
        if (body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        // Enter presses the default button, Cancel.
        if (body::take_key(ui, tk::Key::Enter, false)) return Closed{};
        if (pressed[0].clicked || remaining == Clock::duration::zero()) return Done<Nothing>{};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
