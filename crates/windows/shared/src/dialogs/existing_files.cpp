// The question about files already in a torrent's folder.
#include "skerrydownloadmanager/dialogs/existing_files.hpp"

#include <memory>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {

// The path is turned into display text once, and `icons` stays empty because no toolkit context is
// at hand yet. `n` counts the first file too.
ExistingFiles::ExistingFiles(const std::filesystem::path& first_path, std::size_t n,
                             std::string_view owner_name)
    : first(model::display_path(first_path)), count(n), owner(owner_name) {}

// Draws from the top down, each block placed by the line count of the one before, so longer
// translations push the rest lower. No is the default button here and Enter answers No, unlike in
// the question about creating a folder.
Outcome<Nothing> ExistingFiles::show(tk::Ui& main) {
  crash::window("existing-files");
  return question<Nothing>(
      main, "existing-files", std::string(i18n::t("Files already there")), {460, 206}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        winui::Painter p = body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        const float x = corner.x, top = corner.y;
        const std::string_view intro =
            i18n::t("Some of the torrent's files are already in this folder:");
        const int l1 =
            winui::paragraph(p, x + 11, top + 21, intro, colours[palette::Role::text], x + 449, 18);
        winui::readable(ui, body::at(corner, width, 11, 9, 438, 18 * float(l1)), "existing-intro",
                        intro);
        // `y` is the file's baseline relative to the window's corner: 39 after an intro of one
        // line, 57 after two.
        float y = 21 + 18 * float(l1);
        // Made on the first frame drawn and kept for the later ones, so the pictures are not built
        // anew each time.
        if (!icons) icons = std::make_shared<tk::Images>(ui.context());
        fileicons::paint_at(ui, *icons, fileicons::What::file(first), x + 11, top + y - 12, 16);
        // The isolate mark keeps the path in left-to-right order inside right-to-left text. The
        // wrapped form is drawn and shown on hover, while the readable label gets the plain
        // `first`.
        const std::string path = kiln_i18n::wrap(U'\u2066', first);
        const winui::Fitted line =
            winui::text_fit(p, x + 31, top + y, path, colours[palette::Role::text], x + 449);
        if (line.cut) winui::full_on_hover(ui, line.rect, "existing-files-path", path);
        winui::readable(ui, line.rect, "existing-files-first", first);
        // `next` is the baseline of the closing question. With a one-line intro and three files,
        // "and 2 other files" stands at 57 and `next` grows from 63 to 81, so the gap of 24 is
        // kept.
        float next = y + 24;
        if (count >= 2) {
          // The file named above is left out of the number, so a count of 2 gives "and 1 other
          // file".
          const std::string others =
              i18n::tn(count - 1, "and {n} other file", "and {n} other files");
          const tk::Rect drawn =
              winui::text(p, x + 11, top + y + 18, others, colours[palette::Role::text_muted]);
          winui::readable(ui, drawn, "existing-files-others", others);
          next += 18;
        }
        const std::string_view use =
            i18n::t("Use them for this torrent? What matches it is kept, the rest replaced.");
        const int l2 =
            winui::paragraph(p, x + 11, top + next, use, colours[palette::Role::text], x + 449, 18);
        // The hint starts below however many lines the question took.
        winui::paragraph(p, x + 11, top + next + 18 * float(l2),
                         i18n::t("No goes back, to choose another folder."),
                         colours[palette::Role::text_muted], x + 449, 18);
        const tk::Response yes = winui::button(ui, body::at(corner, width, 294, 172, 73, 21), "Yes",
                                               winui::ButtonKind::normal, false, false, 0);
        const tk::Response no = winui::button(ui, body::at(corner, width, 376, 172, 73, 21), "No",
                                              winui::ButtonKind::default_, true, false, 0);
        if (yes.clicked) return Done<Nothing>{};
        // Escape and Enter both end as Closed, so a stray Enter cannot agree to files being
        // replaced.
        if (no.clicked || body::take_key(ui, tk::Key::Escape, true) ||
            body::take_key(ui, tk::Key::Enter, false))
          return Closed{};
        return Open{};
      },
      owner);
}

}  // namespace skerrydownloadmanager::dialogs
