// "Download complete": what finished, from where and to where, and the means to open it.
#include "skerrydownloadmanager/dialogs/complete.hpp"

#include <array>

#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/drag_out.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"
#include "skerrydownloadmanager/dialogs/save_as.hpp"
#include "skerrydownloadmanager/dialogs/upkeep.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::dialogs {
namespace {

namespace fs = std::filesystem;
using palette::Role;

// The drawing works in offsets from the centre of r, so the icon keeps its size whatever r is: 15
// units across, from cx - 7 to cx + 8, and 14 down. The 27 by 20 handle in show() leaves room for
// it on each side.
void handle_face(winui::Painter& p, tk::Rect r) {
  const auto& c = theme::colors();
  p.list()->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y},
                          winui::draw_colour(c[Role::field]));
  p.list()->AddRect({r.min.x, r.min.y}, {r.max.x, r.max.y},
                    winui::draw_colour(c[Role::field_border]));
  // A page with an arrow leaving it.
  const float cx = (r.min.x + r.max.x) / 2;
  const float cy = (r.min.y + r.max.y) / 2;
  const ImU32 ink = winui::draw_colour(c[Role::text]);
  p.list()->AddRect({cx - 7, cy - 7}, {cx + 2, cy + 7}, ink);
  p.list()->AddLine({cx - 3, cy}, {cx + 7, cy}, ink, 1.5f);
  // The tip lies one unit past the end of the line above, at cx + 8 against cx + 7, so the line's
  // blunt end stays hidden inside the arrowhead.
  p.list()->AddTriangleFilled({cx + 8, cy}, {cx + 4, cy - 4}, {cx + 4, cy + 4}, ink);
}

}  // namespace

// Copies out of the item what the window shows, so the window goes on showing the state at
// completion even if the item changes or leaves the list.
Complete Complete::of(const model::Item& item, std::vector<fs::path> watched) {
  Complete c;
  c.watched = std::move(watched);
  c.address = item.url.str();
  c.dest = item.dest;
  c.notes = item.notices;
  c.id = item.id;
  // An item whose size isn't known shows the bytes it received: no size and 5000 downloaded gives
  // 5000.
  c.size = item.size.value_or(item.downloaded);
  c.moved_away = item.moved_away;
  return c;
}

// Runs once per pass. Opening the file takes several passes: a click or Enter puts a question into
// opening, and a later pass picks up its answer. If the answer is asks, confirm_run takes over,
// and its consent puts a second question into opening. Open{} keeps the window, Done closes it.
Outcome<Nothing> Complete::show(tk::Ui& main) {
  const std::string window_name = name();
  // Once set, seen stays set for the life of the window. Enter depends on it further down.
  if (!seen && notice_seen(main.context(), window_name)) seen = true;
  // The question before a program is run is a window of its own.
  if (confirm_run) {
    const auto answer = confirm_run->show(main);
    // Any final answer takes the question away, but only Done goes on to run the file. A refusal
    // leaves the download's window as it was.
    if (!is_open(answer)) {
      confirm_run.reset();
      if (std::holds_alternative<Done<Nothing>>(answer)) {
        opening.emplace(dest, launch::Asked<fs::path, Opened>{});
        // The lambda gets its own copy of the flag. Capturing the member would capture this, and
        // the record may be gone by the time the lambda runs. The last argument, true here and
        // false for the Open button, tells a run the user has agreed to from a first try.
        const bool away = moved_away;
        opening->second.get(dest, std::nullopt, main.context().repaint_handle(),
                            [away](const fs::path& p) { return open_download_now(p, away, true); });
      }
    }
  }
  // The key is the constant 0, so every pass puts the same question. Until the answer is there the
  // value is false, and "Open with..." stays disabled.
  const bool may_choose = chooser
                              .get(0, std::nullopt, main.context().repaint_handle(),
                                   [](int) { return can_open_with(); })
                              .value_or(false);
  return notice<Nothing>(
      main, window_name, std::string(i18n::t("Download complete")), {455, 215}, true, seen,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> Outcome<Nothing> {
        winui::Painter p = body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        fileicons::paint_at(ui, notice_icons(ui.context()), fileicons::What::folder_open(),
                            corner.x + 10, corner.y + 11, 32, p.mirror);
        winui::text(p, corner.x + 51, corner.y + 21, i18n::t("Download complete"),
                    colours[Role::text]);
        // The line gives the size twice, once as dialog_size words it and once as the whole number
        // of bytes.
        const std::string size_line =
            kiln_i18n::fill(i18n::t("Downloaded {size} ({bytes} Bytes)"),
                            {{"size", dialog_size(size)}, {"bytes", i18n::integer(size)}});
        winui::text(p, corner.x + 51, corner.y + 34, size_line, colours[Role::text]);
        if (!notes.empty()) {
          // Notices share one line with a single space between them: "a" and "b" become "a b". The
          // first gets no leading space because joined is still empty.
          std::string joined;
          for (const auto& n : notes)
            joined += (joined.empty() ? "" : " ") + n;
          // The download's id is part of the name, so the notices of two finished downloads on
          // screen at once don't share one.
          winui::fit(p, corner.x + 51, corner.y + 52, joined, colours[Role::error], corner.x + 444,
                     "complete-notice-" + std::to_string(id));
        }
        winui::text(p, corner.x + 11, corner.y + 72, i18n::t("Address"), colours[Role::text]);
        winui::readonly_field(ui, body::at(corner, width, 11, 78, 434, 23), address,
                              "complete-url");
        winui::text(p, corner.x + 11, corner.y + 117, i18n::t("The file saved as"),
                    colours[Role::text]);
        winui::readonly_field(ui, body::at(corner, width, 11, 124, 434, 23), display_path(dest),
                              "complete-saved");

        static constexpr std::array<winui::DesignedButton, 4> kButtons{
            winui::DesignedButton{"Open", 12, 90}, winui::DesignedButton{"Open with...", 115, 90},
            winui::DesignedButton{"Open folder", 219, 90}, winui::DesignedButton{"Close", 354, 90}};
        const auto places = winui::button_row_from_left(ui.context(), kButtons, 13, 444, 200);
        // The loop stops at the shorter of the two lists. A button without a place isn't drawn,
        // and its entry here keeps its initial value. The indexes are those of kButtons: 0 Open, 1
        // Open with, 2 Open folder, 3 Close.
        std::array<tk::Response, 4> pressed{};
        for (std::size_t i = 0; i < kButtons.size() && i < places.size(); ++i) {
          const tk::Rect r = body::at(corner, width, places[i].x, 157, places[i].width, 21);
          // Without a chooser of the desktop's, Open with is disabled with its reason, as in
          // the row menu.
          const std::optional<std::string_view> reason =
              i == 1 && !may_choose ? std::optional<std::string_view>(
                                          i18n::t("No desktop portal offers a choice of programs"))
                                    : std::nullopt;
          pressed[i] = winui::button_or_reason(
              ui, r, kButtons[i].label,
              i == 0 ? winui::ButtonKind::default_ : winui::ButtonKind::normal, reason, i == 0);
        }
        const auto picked = complete_footer(ui, corner, width, 191, footer, 406);

        tk::Response handle = ui.interact(body::at(corner, width, 414, 187, 27, 20),
                                          tk::Id::of("drag-out-" + std::to_string(id)),
                                          tk::Sense::clicks_and_drags());
        ui.hover_text(handle, i18n::t("Drag the file into a folder or an app"));
        ui.describe(handle,
                    {.role = tk::Role::button,
                     .label = std::string(i18n::t("Drag the file into a folder or an app"))});
        if (handle.hovered) ui.set_cursor(tk::Cursor::Hand);
        handle_face(p, handle.rect);
        // drag_file_out returns at once, since the drag runs on a thread of its own, and this
        // window goes on being drawn meanwhile.
        if (handle.drag_started) drag_file_out(ui, id, dest, watched);

        // Read after drag_file_out, so that the very pass that starts a drag already keeps Enter
        // and Escape from acting on the window.
        const bool dragging = dragging_out();
        bool opened = false;
        if (opening) {
          if (const auto answer = opening->second.answer(opening->first)) {
            // Any answer ends the wait and frees the Open button again. Of the answers, opened
            // closes the window, asks brings up the question about running a program, and anything
            // else leaves the window open for another try.
            opening.reset();
            if (*answer == Opened::opened) opened = true;
            if (*answer == Opened::asks && !confirm_run) {
              confirm_text = runs_as_program_text(dest);
              confirm_run = Confirm{confirm_text, "Open"};
            }
          }
        }
        // A notice never takes the focus: Enter opens only once the user has come to it.
        const bool enter = seen && !dragging && body::take_key(ui, tk::Key::Enter, false);
        // One attempt at a time: while an answer is awaited or the question is up, a second click
        // or Enter does nothing.
        if ((pressed[0].clicked || enter) && !opening && !confirm_run) {
          opening.emplace(dest, launch::Asked<fs::path, Opened>{});
          const bool away = moved_away;
          opening->second.get(
              dest, std::nullopt, ui.context().repaint_handle(),
              [away](const fs::path& f) { return open_download_now(f, away, false); });
        }
        // The footer's choice is left in snooze for the caller to read, because Done<Nothing>
        // carries no value.
        if (picked) snooze = picked;
        if (opened || picked) return Done<Nothing>{};
        // Unlike Open, this button and "Open folder" don't wait for a result: the window closes in
        // the same pass.
        if (pressed[1].clicked) {
          open_download_with(dest, moved_away);
          return Done<Nothing>{};
        }
        if (pressed[2].clicked) {
          show_download_in_folder(dest, moved_away);
          return Done<Nothing>{};
        }
        // Escape also cancels a drag, so during one it must not close the window as well.
        // dragging_out() stays true for half a second after the end, which covers a key press that
        // arrives late.
        if (pressed[3].clicked || (!dragging && body::take_key(ui, tk::Key::Escape, false)))
          return Done<Nothing>{};
        return Open{};
      });
}

}  // namespace skerrydownloadmanager::dialogs
