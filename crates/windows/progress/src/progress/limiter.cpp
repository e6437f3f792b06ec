// The "Speed Limiter" and "Options on completion" pages.
#include <algorithm>

#include "jvr_engine/download/snapshot.hpp"
#include "progress/place.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/dropdown.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using palette::Role;

// A number field: digits only after an edit; committed when left, on Enter, or when a screen
// reader set it.
bool number_field(tk::Ui& ui, tk::Rect rect, std::string& text, bool enabled) {
  const tk::Response r = winui::edit_right(ui, rect, text, enabled);
  // Filters whatever the edit brought in, pasted text included: "12 KB" becomes "12".
  if (r.changed) text = digits_only(text);
  return r.lost_focus || (r.has_focus && winui::enter_pressed(ui)) ||
         winui::value_set_by_assistive(ui, r.id);
}

}  // namespace

// Fills the page's fields from the item, weakest source first: the live job's limit, then the
// item's own limit, which overwrites it and also ticks the remember box. With neither, the fields
// keep what they held.
void Progress::load_limiter(const model::Item& item) {
  // limiter_page tests this flag, so later frames keep what the user typed instead of loading the
  // item again.
  limiter_loaded = true;
  if (item.torrent && item.torrent->upload_limit) {
    limit_uploads = true;
    upload_text = kb_text(*item.torrent->upload_limit);
  }
  if (item.live)
    if (const auto rate = item.live->job.speed_limit()) {
      use_limiter = true;
      limit_text = kb_text(*rate);
    }
  if (item.own_limit) {
    use_limiter = true;
    remember_limit = true;
    limit_text = kb_text(*item.own_limit);
  }
}

void Progress::limiter_page(tk::Ui& ui, float x, float y, const model::Item& item) {
  if (!limiter_loaded) load_limiter(item);
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  winui::text(p, x + 33, y + 51, i18n::t("Transfer rate"), colours[Role::text]);
  const auto* snapshot = item.last_snapshot.get();
  // A plain download can have all its bytes and still be Downloading; its rate is not drawn then.
  // Torrents keep theirs.
  const bool all_in = !item.torrent && snapshot && model::every_byte_in(*snapshot);
  if (item.status == model::Status::Downloading && !all_in)
    winui::text(p, x + 136, y + 51, model::rate(item.live ? item.live->speed : 0),
                colours[Role::text]);

  // The boxes below flip these members in place, so the old values are copied first; comparing
  // them after drawing is how a click is noticed.
  const bool limiter_was = use_limiter, remember_was = remember_limit, uploads_was = limit_uploads;
  winui::checkbox_light_until(ui, x + 33, y + 64, use_limiter, "Use Speed Limiter", true, 286.f);
  const auto label_colour = [&](bool on) {
    return colours[on ? Role::text : Role::progress_label_disabled];
  };
  // With a torrent the label must end at 284, before the upload column that begins at 290;
  // otherwise it may run on to 525.
  winui::fit(p, x + 33, y + 92, i18n::t("Maximum download speed:"), label_colour(use_limiter),
             x + (item.torrent ? 284 : 525), "limit-label");
  const bool committed =
      number_field(ui, place::span(x + 33, y + 100, x + 110, y + 123), limit_text, use_limiter);
  winui::text(p, x + 118, y + 113, i18n::t("KBytes/sec"), label_colour(use_limiter));

  // The box has no caption of its own because its text takes two lines, drawn separately below.
  // caption_click makes both lines act on the same flag, and expose then reports one joined name
  // with the flag as it stands after that click.
  const tk::Response remember =
      winui::checkbox_light_until(ui, x + 33, y + 134, remember_limit, "", true);
  const std::string remember_name =
      std::string(i18n::t("Remember Speed Limiter settings for this file")) + " " +
      std::string(i18n::t("on download stop/resume"));
  winui::text(p, x + 51, y + 137, i18n::t("Remember Speed Limiter settings for this file"),
              colours[Role::text]);
  winui::text(p, x + 51, y + 150, i18n::t("on download stop/resume"), colours[Role::text]);
  winui::caption_click(ui, place::span(x + 51, y + 127, x + 501, y + 154), "remember-limit",
                       remember_limit);
  winui::expose(ui, remember, tk::Role::check_box, remember_name, true, remember_limit);

  bool upload_committed = false;
  if (item.torrent) {
    winui::checkbox_light_until(ui, x + 290, y + 64, limit_uploads, "Limit uploading", true, 524.f);
    winui::fit(p, x + 290, y + 92, i18n::t("Maximum upload speed:"), label_colour(limit_uploads),
               x + 525, "upload-label");
    upload_committed = number_field(ui, place::span(x + 290, y + 100, x + 367, y + 123),
                                    upload_text, limit_uploads);
    winui::text(p, x + 375, y + 113, i18n::t("KBytes/sec"), label_colour(limit_uploads));
  }
  // Comes after the boxes and fields, so that the decision sees this frame's text and ticks
  // together. Typing alone decides nothing until the field is committed or a box changes.
  decide_limit(use_limiter != limiter_was, remember_limit != remember_was, committed);
  if (item.torrent) decide_upload(limit_uploads != uploads_was, upload_committed);
}

void Progress::completion_page(tk::Ui& ui, float x, float y, const model::Item& item) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  const tk::Rect label = winui::fit(p, x + 33, y + 45, i18n::t("Save To:"), colours[Role::text],
                                    x + 270, "save-to-label");
  // When mirrored, the returned rectangle is in screen coordinates, so its left edge is turned
  // back into a layout x: with an axis of 548, a label laid out from 33 to 80 sits at 468 to 515,
  // and 548 - 468 gives 80 again.
  const float label_end = winui::axis() ? *winui::axis() - label.min.x : label.max.x;
  // Six past the label but at least 90 in, so short translations share one icon position.
  const float icon_x = std::max(label_end + 6, x + 90);
  if (!images) images = std::make_shared<tk::Images>(ui.context());
  fileicons::paint_at(ui, *images, fileicons::What::file(item.file_name), icon_x, y + 33, 16,
                      winui::axis());
  const float folder_x = icon_x + 20;
  const std::string folder = model::display_path(item.dest.parent_path());
  // The page offset cancels out: the path may reach 507 from the page's left edge, however far the
  // label pushed its start.
  const std::string shown =
      winui::ellipsize_middle(ui.context(), winui::tahoma(), folder, x + 507 - folder_x);
  const tk::Rect folder_rect = winui::text(p, folder_x, y + 45, shown, colours[Role::text]);
  if (shown != folder) winui::full_on_hover(ui, folder_rect, folder, "save-to-path");

  winui::checkbox_light_until(ui, x + 33, y + 55, show_complete, "Show download complete dialog",
                              true);
  winui::etched_h(p, x + 33, y + 74, 474);
  winui::text(p, x + 33, y + 89,
              i18n::t("These settings are unavailable when \"Show download complete dialog\" is "
                      "turned on"),
              colours[Role::text]);
  // when_done returns no order while the dialog is wanted, so the choices below are disabled to
  // match.
  const bool free = !show_complete;
  winui::checkbox_light_until(ui, x + 33, y + 96, hang_up, "Hang up modem when done", free);
  winui::checkbox_light_until(ui, x + 33, y + 114, exit_when_done,
                              "Exit Skerry Download Manager when done", free);
  winui::checkbox_light_until(ui, x + 33, y + 132, turn_off, "Turn off computer when done", free,
                              x + 267);
  // Needs both conditions, as when_done copies this flag into the order just when turn_off is set.
  winui::checkbox_light_until(ui, x + 52, y + 148, force_close, "Force processes to terminate",
                              free && turn_off);
  // The position in this list is what turn_off_kind stores and what when_done uses to index its
  // own table, so both must keep the same order.
  const std::string_view kinds[] = {i18n::t("Shut down"), i18n::t("Sleep"), i18n::t("Hibernate")};
  if (const auto picked = winui::combo_light(ui, place::span(x + 267, y + 134, x + 386, y + 155),
                                             kinds, std::size_t(std::clamp(turn_off_kind, 0, 2)),
                                             free && turn_off, "progress-turn-off"))
    turn_off_kind = int(*picked);
}

}  // namespace skerrydownloadmanager::progress
