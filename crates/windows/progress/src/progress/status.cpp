// The "Download status" page: the address, six rows of figures or the explanation of a
// failure, the server or helper line and the rename row.
#include <algorithm>
#include <cmath>

#include "jvr_engine/download/snapshot.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "progress/place.hpp"
#include "skerry_rename/name.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/whereis/line.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using jvr_engine::download::ConnStatus;
using jvr_engine::download::ConnView;
using jvr_engine::download::RunState;
using jvr_engine::download::Snapshot;
using palette::Role;

constexpr float kRight = 520;

// One row of figures. The label is both the key given to i18n::t and the name given to the
// copyable value; y and column are offsets within the page.
struct Row {
  std::string_view label;
  float y;
  float column;
  Role colour;
};
// The order is tied to values in status_page, which is read by the same index. A column of 135
// marks a row whose value sits in the common column; the widths are minimums there, and longer
// translated labels push the values to the right.
constexpr Row kRows[] = {
    {"Status", 61, 102, Role::progress_status}, {"File size", 80, 135, Role::text},
    {"Downloaded", 96, 135, Role::text},        {"Transfer rate", 112, 135, Role::text},
    {"Time left", 128, 135, Role::text},        {"Resume capability", 145, 135, Role::text},
};

float width_of(tk::Ui& ui, std::string_view text) {
  return winui::text_width_font(ui.context(), winui::tahoma(), text).x;
}

// One value: cut at the right edge, copyable, whole on hover when cut.
void value_line(tk::Ui& ui, winui::Painter& p, float x, float y, float right, std::string_view text,
                palette::Colour colour, std::string_view name) {
  const winui::Fitted f = winui::text_fit(p, x, y, text, colour, right);
  tk::Response r = winui::copyable(ui, f.rect, name, text, f.cut);
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

// True in the engine's closing states, or when all bytes of a known, non-zero size are in. A
// connection still being opened rules out the second case.
bool finishing(const Snapshot& s) {
  if (s.state == RunState::Finishing || s.state == RunState::Verifying ||
      s.state == RunState::Merging)
    return true;
  const bool connecting =
      std::ranges::any_of(jvr_engine::download::shown_conns(s),
                          [](const ConnView& c) { return c.status.is<ConnStatus::Connecting>(); });
  return s.size && *s.size != 0 && s.downloaded >= *s.size && !connecting;
}

// A service's own text wins, then "Finishing..." for anything but a torrent, then receiving or
// connecting. For a video or torrent without a receiving connection in the snapshot, a live speed
// above zero counts as receiving too.
std::string downloading_text(const model::Item& item, const Snapshot* s) {
  if (auto at = item.at_service()) return *at;
  bool receiving = s && std::ranges::any_of(
                            jvr_engine::download::shown_conns(*s),
                            [](const ConnView& c) { return c.status.is<ConnStatus::Receiving>(); });
  if (!receiving && (item.video || item.torrent)) receiving = item.live && item.live->speed > 0;
  if (!item.torrent && s && finishing(*s)) return std::string(i18n::t("Finishing..."));
  return std::string(i18n::t(receiving ? "Receiving data..." : "Connecting..."));
}

// Checking and finishing texts are asked for first and replace the plain status when present. With
// explained set, the row says just "Error", since status_page prints the reason below; otherwise
// the reason goes into the row itself, or "unknown" if there is none.
std::string status_text(const model::Item& item, const Snapshot* s, bool explained) {
  if (auto checking = item.torrent_checking()) return *checking;
  if (auto f = item.finishing(false)) return *f;
  switch (item.status) {
    case model::Status::Queued:
      return std::string(i18n::t("Waiting"));
    case model::Status::Stopped:
      return std::string(i18n::t("Paused"));
    case model::Status::Complete:
      return std::string(i18n::t("Complete"));
    case model::Status::Error:
      if (explained) return std::string(i18n::t("Error"));
      return kiln_i18n::fill(
          i18n::t("Error: {error}"),
          {{"error", item.error ? *item.error : std::string(i18n::t("unknown"))}});
    case model::Status::Downloading:
      return downloading_text(item, s);
  }
  return {};
}

bool past_last_byte(const model::Item& item, const Snapshot* s) {
  return !item.torrent && s && model::every_byte_in(*s);
}

}  // namespace

std::string helper_line(const jvr_tools::streams::Helper& reason) {
  using Kind = jvr_tools::streams::Helper::Kind;
  switch (reason.kind) {
    case Kind::Live:
      return std::string(i18n::t("yt-dlp downloads it itself: a live stream"));
    case Kind::Pieces:
      return std::string(i18n::t("yt-dlp downloads it itself: a stream in pieces"));
    case Kind::Protocol:
      return kiln_i18n::fill(i18n::t("yt-dlp downloads it itself: {protocol}"),
                             {{"protocol", kiln_text::ascii_upper(reason.protocol)}});
    case Kind::Protected:
      return std::string(i18n::t("yt-dlp downloads it itself: protected (DRM)"));
    // Leaves the switch for the general sentence after it, which gives no reason.
    case Kind::NoAddress:
      break;
  }
  return std::string(i18n::t("yt-dlp downloads it itself"));
}

void Progress::status_page(tk::Ui& ui, float x, float y, const model::Item& item,
                           const Snapshot* snapshot, std::optional<double> fraction) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  // Such an error gets its reason as a wrapped paragraph in place of the five lower rows; other
  // errors keep the rows and have the reason in the first.
  const bool explained = item.status == model::Status::Error && item.web_page().has_value();

  // The address.
  std::string address = item.url.str();
  // A live video shows the snapshot's address; failing that, a video shows its stored file
  // address, and the item's own address remains if there is neither.
  if (item.video && item.live && snapshot)
    address = snapshot->url.str();
  else if (const auto& file_url = *item.file_url; item.video && file_url)
    address = file_url->str();
  value_line(ui, p, x + 33, y + 44, x + kRight, i18n::ltr(address), colours[Role::text], "url");

  // Common column of the five lower rows, and the least one for the server and rename rows. It
  // starts at 135 and grows with the widest label: 110.2 is rounded up to 111, and the margin of
  // 33 and a gap of 6 make it 150.
  float shared = 135;
  for (const Row& r : kRows)
    if (r.column == 135)
      shared = std::max(shared, std::ceil(width_of(ui, i18n::t(r.label))) + 33 + 6);
  const float status_column = std::max(102.f, std::ceil(width_of(ui, i18n::t("Status"))) + 39);

  std::string resume;
  // Not yet known is a third state and leaves the value blank.
  if (item.resumable) resume = i18n::t(*item.resumable ? "Yes" : "No");
  const bool running = item.status == model::Status::Downloading;
  // Must stay in step with kRows. The rate is blank when the item is not downloading or has all
  // its bytes, so an old speed does not linger.
  const std::string values[] = {
      status_text(item, snapshot, explained),
      item.size ? model::size3(*item.size) : std::string(),
      downloaded_text(item.downloaded, fraction),
      running && !past_last_byte(item, snapshot) ? model::rate(item.live ? item.live->speed : 0)
                                                 : std::string(),
      item.time_left(),
      resume,
  };
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (explained && i > 0) break;
    const Row& r = kRows[i];
    winui::text(p, x + 33, y + r.y, i18n::t(r.label), colours[Role::text]);
    value_line(ui, p, x + (i == 0 ? status_column : shared), y + r.y, x + kRight, values[i],
               colours[r.colour], r.label);
  }
  if (explained)
    winui::paragraph(p, x + 33, y + 80, sentence_start(item.error.value_or("")),
                     colours[Role::text], x + kRight, 16);

  // A video that yt-dlp fetches by itself says why in place of the server line.
  if (const auto& helper = video_helper) {
    value_line(ui, p, x + 33, y + 161, x + kRight, helper_line(*helper), colours[Role::text],
               "helper");
  } else if (!item.torrent && !item.gallery &&
             !(item.video && !item.server && !(snapshot && snapshot->server))) {
    // The snapshot's server replaces the stored one when it has any. No line is drawn for a
    // torrent, a gallery, or a video for which neither source names a server.
    std::optional<whereis::Seen> seen = item.server;
    if (snapshot && snapshot->server) seen = whereis::Seen::from(*snapshot->server);
    winui::text(p, x + 33, y + 161, i18n::t("Server"), colours[Role::text]);
    const float at = std::max(shared, std::ceil(width_of(ui, i18n::t("Server"))) + 39);
    if (!images) images = std::make_shared<tk::Images>(ui.context());
    whereis::line(ui, *images, x + at, y + 161, x + kRight, seen, "progress-" + std::to_string(id));
  }
  rename_row(ui, x, y, item, shared);
}

void Progress::rename_row(tk::Ui& ui, float x, float y, const model::Item& item, float shared) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  winui::text(p, x + 33, y + 184, i18n::t("Rename"), colours[Role::text]);
  const float saved_w = std::max(std::ceil(width_of(ui, i18n::t("Saved"))), 38.f);
  const float confirm_w = std::max(std::ceil(width_of(ui, i18n::t("Confirm")) + 20), 52.f);
  // Laid out from the right edge: with the least widths, 520 - 38 - 8 - 52 puts the button at 422,
  // and a field starting at 135 is 281 wide after a gap of 6. Long translations shrink the field,
  // though not below 100.
  const float b = kRight - saved_w - 8 - confirm_w;
  const float c = std::max(shared, std::ceil(width_of(ui, i18n::t("Rename"))) + 39);
  const tk::Rect field = place::sized(x + c, y + 171, std::max(b - 6 - c, 100.f), 21);
  const tk::Rect confirm_rect = place::sized(x + b, y + 171, confirm_w, 21);

  const bool complete = item.status == model::Status::Complete;
  const bool enabled = !complete && !rename_block_reason;
  const tk::Response edit = winui::edit(ui, field, rename_text, enabled, false);
  if (edit.changed) {
    // This stamps the time of the edit, from which the poll then works out the wait, so it must
    // come first. The repaint brings a frame once the wait is over, even if the user touches
    // nothing more.
    on_rename_text_changed(Clock::now());
    if (const auto wait = poll_rename_autosave(Clock::now()))
      ui.request_repaint(std::chrono::duration<double>(*wait + place::kRepaintSlack));
  }
  const auto checked = deferred_rename::validate_name(rename_text);
  const bool blank = !checked && checked.error() == deferred_rename::NameProblem::Empty;
  // An empty field is valid and means no rename; value then stays absent.
  const bool valid = checked || blank;
  std::optional<std::string> value;
  if (checked) value = *checked;
  std::string_view message;
  if (!valid) message = deferred_rename::problem_text(checked.error());
  if (enabled && !valid) winui::error_frame(p, field);

  const bool same = value == pending_name;
  // Off when there is nothing new to confirm: an unchanged blank, or an unchanged name already
  // saved. Clearing the field while "a.zip" is pending leaves value absent and so different from
  // pending_name, which turns the button on to drop the rename.
  const bool can_confirm = enabled && valid && !(same && (blank || saved));
  const tk::Response confirm = winui::button(
      ui, confirm_rect, "Confirm",
      can_confirm ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0);
  const bool asked = (confirm.clicked && can_confirm) ||
                     winui::value_set_by_assistive(ui, edit.id) ||
                     (edit.has_focus && winui::enter_pressed(ui));
  // Enter and assistive input do not pass through can_confirm, so the checks are made again here;
  // a blank with nothing pending is ignored.
  if (asked && enabled && valid && !(blank && !pending_name)) commit_rename(value);

  std::string reason(message);
  // A problem with the typed name is told before the block reason, and a completed download gives
  // no block reason.
  if (reason.empty() && rename_block_reason && !complete) reason = *rename_block_reason;
  if (!reason.empty()) {
    // A hover area with its own id lies over the field, so the reason does not depend on the field
    // being enabled.
    tk::Response area =
        ui.interact(field, tk::Id::of("progress-rename-reason", id), tk::Sense::hover());
    ui.hover_text(area, reason);
    tk::Response on_button = confirm;
    ui.hover_text(on_button, reason);
  }
  // Typing into the field, the user learns at once why the name does not do.
  if (!message.empty() && enabled && edit.has_focus)
    ui.text_at({field.min.x, field.max.y + 2}, message);
  if (saved && enabled)
    winui::text(p, x + kRight - saved_w, y + 184, i18n::t("Saved"), colours[Role::success]);
}

}  // namespace skerrydownloadmanager::progress
