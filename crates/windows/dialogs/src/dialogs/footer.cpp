// The footer of the finished-download notices and the queue of drag-out reports.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

// Drag-out reports waiting to be read; queued is touched only with lock held.
struct Reports {
  std::mutex lock;
  std::vector<DragReport> queued;
};
Reports& reports() {
  // Made on the first call and kept to the end of the program; the language makes that first call
  // thread-safe.
  static Reports r;
  return r;
}

// "&" shows as itself in a menu entry.
std::string literal(std::string_view text) {
  std::string out;
  for (const char c : text) {
    out += c;
    // Doubling does it: "R&D" becomes "R&&D".
    if (c == '&') out += '&';
  }
  return out;
}

}  // namespace

void report_dragged_out(DragReport report) {
  auto& r = reports();
  const std::lock_guard lock(r.lock);
  r.queued.push_back(std::move(report));
}

// Takes the whole queue and leaves it empty, so that each report is handed out once, in the order
// of arrival.
std::vector<DragReport> dragged_out() {
  auto& r = reports();
  const std::lock_guard lock(r.lock);
  return std::exchange(r.queued, {});
}

// Returns a snooze only in the frame in which one is picked; the tick and the open menu live in
// footer between frames.
std::optional<finish::SnoozeFor> complete_footer(tk::Ui& ui, tk::Pos2 corner, float width,
                                                 float top, Footer& footer, float right) {
  constexpr std::string_view kCaption = "Don't show this dialog again";
  const tk::Response box = winui::checkbox_light_until(ui, corner.x + 24, corner.y + top,
                                                       footer.dont_show, kCaption, true);
  const std::string label(i18n::t("Snooze"));
  // Text width plus 30, held between 80 and 160: 65 gives 95, and 40 gives 70, raised to 80.
  const float w = std::clamp(
      std::round(winui::text_width_font(ui.context(), winui::tahoma(), label).x + 8 + 22), 80.f,
      160.f);
  const float caption_end = box.rect.max.x - corner.x;
  // Follows the caption by 12, but starts no further along than right - w: a caption end of 200,
  // right 444 and w 80 give 212, below the limit of 364.
  const float x = std::min(caption_end + 12, right - w);
  const tk::Rect rect = body::at(corner, width, x, top - 4, w, 21);
  const tk::Response pressed = winui::opener_click(
      ui, winui::button(ui, rect, "Snooze", winui::ButtonKind::normal, false, false, 0));
  if (pressed.clicked) footer.menu_open = !footer.menu_open;
  // The order must match finish::SnoozeFor, since the picked index is cast straight to it.
  static constexpr std::array<std::string_view, 4> kEntries{"For 30 minutes", "For 1 hour",
                                                            "For 8 hours", "Until JVR restarts"};
  if (!footer.menu_open) return std::nullopt;
  std::vector<std::string> shown;
  for (const auto entry : kEntries)
    shown.push_back(literal(i18n::t(entry)));
  if (const auto picked =
          winui::drop_list(ui, "complete-snooze", rect, shown, "", footer.menu_open);
      picked && *picked < kEntries.size()) {
    footer.menu_open = false;
    return static_cast<finish::SnoozeFor>(*picked);
  }
  return std::nullopt;
}

}  // namespace skerrydownloadmanager::dialogs
