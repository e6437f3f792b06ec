/*
 * Draws one frame of the small window that tells how far deleting downloads to the trash has got.
 * The struct's done and total are only read here: count turns them into text, and show turns them
 * into a bar as well. Escape makes show answer Closed and any other frame answers Open, so the end
 * of the work is not reported by this window.
 */
#include "skerrydownloadmanager/dialogs/trash_progress.hpp"

#include <algorithm>
#include <chrono>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/meter.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::dialogs {

std::string TrashProgress::count() const {
  return kiln_i18n::fill(i18n::t("{done} of {total}"),
                         {{"done", i18n::integer(done)}, {"total", i18n::integer(total)}});
}

Outcome<Nothing> TrashProgress::show(tk::Ui& main) const {
  // The worker moves on between frames: the figures are read anew a few times a second.
  main.request_repaint(std::chrono::milliseconds(100));
  return window<Nothing>(
      main, "trashing", std::string(i18n::t("Deleting downloads")), {374, 84}, true,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        const auto& colours = theme::colors();
        winui::Painter p = body::painter(ui, corner, width);
        const std::string_view text = i18n::t("Putting the files in the trash...");
        winui::readable(
            ui, winui::text(p, corner.x + 11, corner.y + 21, text, colours[palette::Role::text]),
            "trashing-text", text);
        // One string serves both the drawing and the screen reader, so the two cannot differ.
        const std::string figures = count();
        winui::readable(ui,
                        winui::text(p, corner.x + 11, corner.y + 38, figures,
                                    colours[palette::Role::text_muted]),
                        "trashing-count", figures);
        // A total of 0 would divide by zero, so it shows an empty bar. The smaller of done and
        // total keeps the bar within its frame: 3 of 12 gives 0.25, and 7 of 5 gives 1.
        const float fraction = total == 0 ? 0.F : float(std::min(done, total)) / float(total);
        winui::meter_in(p, body::at(corner, width, 11, 52, 352, 16), fraction,
                        colours[palette::Role::meter_fill]);
        if (body::take_key(ui, tk::Key::Escape, false)) return Closed{};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
