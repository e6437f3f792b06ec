// "Downloads complete": one notice for a whole group of downloads added together.
#include <algorithm>
#include <array>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/complete.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/dialogs/save_as.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

using palette::Role;

}  // namespace

// Without failures 169; otherwise 191 plus 17 for each failure row, four at most, since show()
// lists three names and one line for the rest: 1 failure gives 208, 4 or 40 give 259.
float GroupDone::height() const {
  if (failed.empty()) return 169;
  return 191 + 17 * static_cast<float>(std::min<std::size_t>(failed.size(), 4));
}

// Draws one frame of the notice. Open folder, Close, Escape and a picked snooze all give Close,
// and Show in list gives an action of its own; until then it returns Open.
Outcome<GroupAction> GroupDone::show(tk::Ui& main, const std::filesystem::path& open_path) {
  const std::string window_name = name();
  // Once set, seen stays set and notice_seen is not asked again; it lets Enter act below.
  if (!seen && notice_seen(main.context(), window_name)) seen = true;
  const float h = height();
  return notice<GroupAction>(
      main, window_name, std::string(i18n::t("Downloads complete")), {455, h}, true, seen,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<GroupAction> {
        winui::Painter p = body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        fileicons::paint_at(ui, notice_icons(ui.context()), fileicons::What::folder_open(),
                            corner.x + 10, corner.y + 11, 32, p.mirror);
        const std::string headline =
            i18n::tn(finished, "{n} download finished", "{n} downloads finished");
        const tk::Rect head =
            winui::text(p, corner.x + 51, corner.y + 21, headline, colours[Role::text]);
        winui::readable(ui, head, "group-done-headline", headline);
        if (!failed.empty()) {
          // head is in screen coordinates. With axis() on, its left edge is reflected back across
          // the body, so that the failures follow the headline in reading order: corner.x 100,
          // width 455 and min.x 400 give 255, plus 6.
          const float from = (winui::axis() ? corner.x * 2 + width - head.min.x : head.max.x) + 6;
          const float dots_end = from + 12;
          // Six dots, one wide and two apart, fill the 12 up to dots_end.
          for (float x = from; x < dots_end; x += 2)
            p.list()->AddRectFilled({x, corner.y + 27}, {x + 1, corner.y + 28},
                                    winui::draw_colour(colours[Role::text_muted]));
          const std::string failures = i18n::tn(failed.size(), "{n} failed", "{n} failed");
          const tk::Rect said =
              winui::text(p, dots_end + 5, corner.y + 21, failures, colours[Role::error]);
          winui::readable(ui, said, "group-done-failed", failures);
        }
        // With no finished download there is no total to show.
        if (finished != 0) {
          winui::text(p, corner.x + 51, corner.y + 34,
                      kiln_i18n::fill(i18n::t("{size} in all"),
                                      {{"size", i18n::ltr(dialog_size(total_bytes))}}),
                      colours[Role::text]);
        }
        winui::text(p, corner.x + 11, corner.y + 72, i18n::t("Saved in"), colours[Role::text]);
        winui::readonly_field(ui, body::at(corner, width, 11, 78, 434, 23), display_path(folder),
                              "group-done-folder");
        if (!failed.empty()) {
          winui::text(p, corner.x + 11, corner.y + 120, i18n::t("Failed:"), colours[Role::text]);
          // Three rows at 137, 154 and 171; the line for the rest takes the fourth at 188, which
          // is the count height() allows for.
          for (std::size_t i = 0; i < failed.size() && i < 3; ++i) {
            const auto& f = failed[i];
            // A missing and an empty error are treated alike: the name stands alone, without a
            // colon.
            const std::string line = f.error && !f.error->empty()
                                         ? i18n::isolate(f.name) + ": " + *f.error
                                         : i18n::isolate(f.name);
            // The index keeps the keys apart when two rows have the same text.
            const std::string key = "group-failed-" + std::to_string(i);
            const tk::Rect r =
                winui::fit(p, corner.x + 24, corner.y + 137 + 17 * static_cast<float>(i), line,
                           colours[Role::error], corner.x + 444, key);
            winui::readable(ui, r, key, line);
          }
          if (failed.size() > 3) {
            // Past the check above, the unsigned difference cannot wrap: 7 failures give "and 4
            // more".
            const std::string more = i18n::tn(failed.size() - 3, "and {n} more", "and {n} more");
            const tk::Rect r =
                winui::text(p, corner.x + 24, corner.y + 188, more, colours[Role::text_muted]);
            winui::readable(ui, r, "group-failed-more", more);
          }
        }
        // Measured from the bottom, so the buttons and the footer move with height(): 111 without
        // failures, 201 with four or more.
        const float row = h - 58;
        static constexpr std::array<winui::DesignedButton, 3> kButtons{
            winui::DesignedButton{"Open folder", 12, 90},
            winui::DesignedButton{"Show in list", 115, 90},
            winui::DesignedButton{"Close", 354, 90}};
        const auto places = winui::button_row_from_left(ui.context(), kButtons, 13, 444, 200);
        // Value-initialised, so a button that got no place still has a response to be read below.
        std::array<tk::Response, 3> pressed{};
        for (std::size_t i = 0; i < kButtons.size() && i < places.size(); ++i)
          pressed[i] = winui::button(
              ui, body::at(corner, width, places[i].x, row, places[i].width, 21), kButtons[i].label,
              i == 0 ? winui::ButtonKind::default_ : winui::ButtonKind::normal, i == 0, false, 0);
        // snooze keeps the pick after this call, while the returned action only says Close.
        if (const auto picked = complete_footer(ui, corner, width, row + 34, footer, 444))
          snooze = picked;
        // A notice never takes the focus: Enter acts only once the user has come to it.
        if (pressed[0].clicked || (seen && body::take_key(ui, tk::Key::Enter, false))) {
          show_download_in_folder(open_path, false);
          return Done<GroupAction>{GroupAction::Close};
        }
        if (pressed[1].clicked) return Done<GroupAction>{GroupAction::ShowInList};
        if (pressed[2].clicked || snooze) return Done<GroupAction>{GroupAction::Close};
        if (body::take_key(ui, tk::Key::Escape, false))
          return Done<GroupAction>{GroupAction::Close};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
