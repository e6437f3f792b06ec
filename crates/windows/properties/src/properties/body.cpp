// The window's content each frame: the file and its type, status, size and server, where it is
// saved and whence it came, the fields that may be corrected, the last result and the buttons.
#include <algorithm>
#include <array>
#include <cmath>

#include "jvr_engine/download/snapshot.hpp"
#include "jvr_platform/type_name.hpp"
#include "kiln_i18n/fill.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/notice_icons.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/properties/properties.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/whereis/line.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/edit_menu.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/structure.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::properties {
namespace {

namespace fs = std::filesystem;
using palette::Role;

// Right end of the value lines, measured from the window's left edge. It leaves 11 units free in
// the 477 wide window, the same margin the labels keep on the left.
constexpr float kRight = 466;
// These captions are measured, not drawn, from this list: the widest translation decides where the
// value column starts. A caption added to that column belongs here too, or a long translation of
// it can run into its value.
constexpr std::array<std::string_view, 8> kLabels{
    "Type:", "Status:", "Size:", "Save To:", "Address:", "Description:", "Referer:", "Server:"};

// Service names are shown as they are in every language; only the text around them is translated.
// A kind outside the cases gives an empty name.
std::string_view service_name(jvr_debrid::ServiceKind kind) {
  switch (kind) {
    case jvr_debrid::ServiceKind::RealDebrid:
      return "Real-Debrid";
    case jvr_debrid::ServiceKind::AllDebrid:
      return "AllDebrid";
    case jvr_debrid::ServiceKind::Premiumize:
      return "Premiumize";
    case jvr_debrid::ServiceKind::TorBox:
      return "TorBox";
    case jvr_debrid::ServiceKind::MegaDebrid:
      return "Mega-Debrid";
  }
  return "";
}

// One value: cut at the window's right edge, copyable, whole on hover when cut.
void value_line(tk::Ui& ui, winui::Painter& p, float x, float y, float right, std::string_view text,
                float row) {
  // Drawing comes first because the fitted text yields both the area that can be copied and
  // whether anything was cut. Only a cut line needs its full text on hover.
  const winui::Fitted f = winui::text_fit(p, x, y, text, theme::colors()[Role::text], right);
  // The key is made from the whole part of `row`, so each value line in the window needs a row of
  // its own: 31 and 69 are distinct, 69 and 69.5 would not be.
  tk::Response r = winui::copyable(ui, f.rect, "props-" + std::to_string(int(row)), text, f.cut);
  ui.describe(r, {.role = tk::Role::label, .label = std::string(text)});
}

}  // namespace

// Fields are edited in place while the frame is drawn, and the outcome is decided at the very end.
// The item itself is read only here: accepted edits wait in this object until `changes_of`
// collects them.
Outcome Properties::body(tk::Ui& ui, float x, float y, float width, const model::Item& item) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p = dialogs::body::painter(ui, {x, y}, width);
  const tk::Pos2 corner{x, y};
  // Takes edges, not sizes: with c at 87, `at(c, 140, 383, 163)` is a box 296 wide and 23 high.
  auto at = [&](float left, float top, float right, float bottom) {
    return dialogs::body::at(corner, width, left, top, right - left, bottom - top);
  };
  // Translates the caption itself, so callers pass the English text, the same that stands in
  // `kLabels`.
  auto label = [&](float top, std::string_view text) {
    winui::text(p, x + 11, y + top, i18n::t(text), colours[Role::text]);
  };
  tk::Images& icons = dialogs::notice_icons(ui.context());

  // The address follows a video's stream.
  if (other_address || (item.live && item.video)) {
    // Worked out again in each frame while a video runs, since the stream can change under an open
    // window. Once the flag is set the check goes on after the run has ended, so it can also be
    // cleared again.
    const std::string now = item.file_address().str();
    other_address = now != item.url.str();
    // Overwriting is possible because `address_editable` refuses another address than the
    // download's own: the field is read-only in this state and nobody is typing in it.
    if (other_address) address = now;
  }

  // The file.
  fileicons::paint_at(ui, icons, fileicons::What::file(item.file_name), x + 11, y + 11, 32,
                      p.mirror);
  // The file name has no caption, so it starts at a fixed 87 beside the icon and does not follow
  // the value column.
  value_line(ui, p, x + 87, y + 31, x + kRight, item.file_name, 31);
  winui::etched_h(p, x + 11, y + 50, 456);

  // Translated captions differ in width, so the column is measured in each frame and follows a
  // change of language.
  float widest = 0;
  for (const std::string_view l : kLabels)
    widest = std::max(widest, winui::text_width_font(ui.context(), winui::tahoma(), i18n::t(l)).x);
  // Captions start at 11, so adding 17 leaves at least 6 units between the widest one and its
  // value. A widest caption of 62.3 gives 80, which is raised to 87; one of 90.2 gives 91 + 17 =
  // 108.
  const float c = std::max(87.f, std::ceil(widest) + 17);

  // The language is part of the key because the type's name is translated: changing either the
  // file name or the language looks it up again. Other frames reuse `type_text` and skip the
  // desktop lookup.
  const std::pair<std::string, std::string> typed{item.file_name, i18n::code()};
  if (typed_for != typed) {
    const jvr_platform::FileIcons mime(jvr_platform::FileIconPlaces::from_environment(),
                                       [](auto, auto) { return std::nullopt; });
    type_text = file_type(item.file_name,
                          jvr_platform::win32::type_name(mime, item.file_name, i18n::code()));
    // Stored only after the text is ready, so key and text stay a pair. It starts empty, which
    // makes the first frame do the lookup.
    typed_for = typed;
  }
  label(69, "Type:");
  value_line(ui, p, x + c, y + 69, x + kRight, type_text, 69);
  label(88, "Status:");
  value_line(ui, p, x + c, y + 88, x + kRight, item.status_text(), 88);
  label(108, "Size:");
  // An unknown size leaves the value empty instead of showing zero bytes.
  const std::string size = item.size ? kiln_i18n::fill(i18n::t("{size} ({bytes} Bytes)"),
                                                       {{"size", model::dialog_size(*item.size)},
                                                        {"bytes", i18n::integer(*item.size)}})
                                     : std::string();
  value_line(ui, p, x + c, y + 108, x + kRight, size, 108);

  label(128, "Server:");
  // The server of the last snapshot is newer than the one kept with the item and replaces it;
  // without a snapshot the kept one is shown.
  std::optional<whereis::Seen> seen = item.server;
  if (item.last_snapshot && item.last_snapshot->server)
    seen = whereis::Seen::from(*item.last_snapshot->server);
  // A torrent is kept out even when a server was seen, as it has many peers. A gallery or video
  // with a known server still shows it, and gets the general text only without one.
  if (seen && !item.torrent)
    whereis::line(ui, icons, x + c, y + 128, x + kRight, seen, "props-" + std::to_string(id));
  else
    value_line(
        ui, p, x + c, y + 128, x + kRight,
        i18n::t(item.torrent || item.gallery || item.video ? "not one server (peers, or a helper's)"
                                                           : "known once it has run"),
        128);

  // Where it is saved, and Move.
  label(155, "Save To:");
  // A picked folder is previewed with the file name added, but nothing has moved yet: closing the
  // window without OK drops the choice along with the window's other edits.
  const fs::path shown = move_target ? *move_target / item.file_name : item.dest;
  readonly(ui, at(c, 140, 383, 163), shown.string());
  // Asked in each frame, so Move follows a download that starts or stops while the window is open.
  const std::optional<std::string_view> refusal = move_refusal(item);
  tk::Response move = winui::button(
      ui, at(393, 141, 466, 162), "Move",
      refusal ? winui::ButtonKind::disabled : winui::ButtonKind::normal, false, false, 0);
  move = winui::why_disabled(ui, move, refusal.has_value(), refusal.value_or(""));
  // The id in the key keeps the folder pickers of two Properties windows apart.
  const std::string pick_key = "move-to-" + std::to_string(id);
  // The picker only starts here, in the folder the file is in now; its answer is collected by
  // `picked` in a later frame.
  if (move.clicked && !refusal)
    winui::start_pick(ui, pick_key, winui::move_job(pick_key, winui::folder_of(item.dest)));
  if (auto folder = winui::picked(ui, pick_key)) move_target = std::move(*folder);

  // The address and the description.
  label(186, "Address:");
  // Must follow the update of `other_address` above. The same value decides how the field is drawn
  // and whether OK checks its text, so the two agree within a frame.
  const bool editable = address_editable(item, other_address);
  if (editable) {
    // Typing removes the old complaint at once, which gives its place back to the result line. The
    // new text is not checked before OK or Enter.
    if (winui::edit_light_with(ui, at(c, 171, 467, 194), address, true, false).changed)
      error.reset();
  } else {
    readonly(ui, at(c, 171, 467, 194), address);
  }
  label(217, "Description:");
  winui::edit_light_with(ui, at(c, 202, 467, 225), description, true, false);

  // Whence it came.
  winui::etched_h(p, x + 11, y + 233, 456);
  label(251, "The web page from which this file was obtained:");
  value_line(ui, p, x + 11, y + 272, x + kRight,
             item.web_page().value_or(std::string(i18n::t("Unknown"))), 272);
  winui::etched_h(p, x + 11, y + 282, 456);

  // The request's fields.
  const bool open_fields = !item.live && item.status != model::Status::Complete;
  label(308, "Referer:");
  // The referer, login and password share `open_fields`, which is looser than the address rule: a
  // stopped torrent or a video with another address can still have them edited.
  winui::edit_light_with(ui, at(c, 291, 467, 314), referer, open_fields, false);
  winui::text_right_within(p, x + 110, y + 336, i18n::t("Login"), colours[Role::text], x + 11);
  winui::edit_light_with(ui, at(120, 321, 309, 342), login_user, open_fields, false);
  winui::text_right_within(p, x + 110, y + 363, i18n::t("Password"), colours[Role::text], x + 11);
  winui::edit_light_with(ui, at(120, 350, 309, 371), login_password, open_fields, true);
  // The box needs both the route switched on and an account that takes this address. Otherwise it
  // is not drawn and `direct` keeps its value.
  if (route.on)
    if (const auto account = route.debrid.account_for(item.url)) {
      // The box shows the opposite of what is stored: `direct` false is a ticked box, and clicking
      // it makes `through` false and `direct` true. The local copy is written back only when the
      // fields are open.
      bool through = !direct;
      const std::string caption = kiln_i18n::fill(i18n::t("Through {service}"),
                                                  {{"service", service_name(account->service)}});
      if (winui::checkbox_light_until(ui, x + 322, y + 329, through, caption, open_fields, x + 467)
              .clicked &&
          open_fields)
        direct = !through;
    }

  // The last result.
  winui::etched_h(p, x + 11, y + 378, 456);
  // Stays empty for a complete download. It is also left empty while there is an error, because
  // both are drawn at the same height.
  std::optional<std::string> result_line;
  if (item.status != model::Status::Complete) {
    value_line(ui, p, x + 11, y + 396, x + kRight,
               kiln_i18n::fill(i18n::t("Last try  {last}"), {{"last", item.last_try.value_or("")}}),
               396);
    if (!error)
      result_line = kiln_i18n::fill(i18n::t("Result: {result}"),
                                    {{"result", item.error.value_or(item.status_text())}});
  }
  // The error is kept in English and translated when drawn, so it follows a change of language
  // while it is shown.
  if (error) {
    const tk::Rect at_error = winui::fit(p, x + 11, y + 415, i18n::t(*error), colours[Role::error],
                                         x + 250, "props-error");
    winui::readable(ui, at_error, "props-error", i18n::t(*error));
  } else if (result_line) {
    // Cut at 250, left of Open's designed start at 259. The whole result can be read on hover.
    const winui::Fitted f =
        winui::text_fit(p, x + 11, y + 415, *result_line, colours[Role::text], x + 250);
    if (f.cut) winui::full_on_hover(ui, f.rect, "props-result", *result_line);
    winui::readable(ui, f.rect, "props-result-line", *result_line);
  }

  // The buttons.
  const bool complete = item.status == model::Status::Complete;
  static constexpr std::array<winui::DesignedButton, 1> kOpen{
      winui::DesignedButton{"Open", 259, 73}};
  const auto placed = winui::button_row_from_left(ui.context(), kOpen, 8, 385, 120);
  // Open uses the x and width that the row placement gave it, not its designed 259 and 73.
  tk::Response open_file = winui::button(
      ui, at(placed[0].x, 390, placed[0].x + placed[0].width, 411), "Open",
      complete ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false, 0);
  open_file = winui::why_disabled(ui, open_file, !complete, "The download isn't complete yet");
  // Completeness is tested again next to the click, so opening does not rely on the button's
  // disabled look alone.
  if (open_file.clicked && complete) dialogs::open_download(item.dest, item.moved_away);
  // The torrent test comes first, so for other downloads the button is not even drawn. The flag is
  // only raised here and stays up until the dialog pass takes it.
  if (item.torrent && winui::button(ui, at(170, 390, 248, 411), "Files...",
                                    winui::ButtonKind::normal, false, false, 0)
                          .clicked)
    files_asked = true;
  const bool ok =
      winui::button(ui, at(393, 390, 466, 411), "OK", winui::ButtonKind::default_, false, false, 0)
          .clicked;

  // Escape is tested before OK and Enter, so it wins when both arrive in one frame, and a bad
  // address cannot hold the window open.
  if (winui::escape_pressed(ui)) return Outcome::closed;
  if (ok || winui::enter_pressed(ui)) {
    if (address_ok(address, editable)) return Outcome::done;
    // The window stays open with everything typed still in it. The error row has already been
    // passed in this frame, so the text appears in the next one.
    error = std::string(kBadAddress);
  }
  return Outcome::open;
}

dialogs::Outcome<dialogs::Nothing> Properties::show(tk::Ui& main, const model::Item& item) {
  // The window is named by the download's id, so each download has its own. `Done` carries no
  // data: the caller gets the edits from this object through `changes_of`.
  return dialogs::window<dialogs::Nothing>(
      main, window_name(id), std::string(i18n::t("File Properties")), kWindowSize, false,
      [&](tk::Ui& w, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        switch (body(w, corner.x, corner.y, width, item)) {
          case Outcome::done:
            return dialogs::Done<dialogs::Nothing>{};
          case Outcome::closed:
            return dialogs::Closed{};
          case Outcome::open:
            break;
        }
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::properties
