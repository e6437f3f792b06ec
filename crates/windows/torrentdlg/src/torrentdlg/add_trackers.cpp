// The add-trackers window each frame, and the check of its lines.
#include "skerrydownloadmanager/torrentdlg/add_trackers.hpp"

#include <algorithm>

#include "jvr_engine/url/url.hpp"
#include "jvr_torrent/trackers.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::torrentdlg {
namespace {

using dialogs::body::at;
using palette::Role;

std::string refused(std::string_view sentence, std::string_view line) {
  return kiln_i18n::fill(i18n::t(sentence), {{"line", kiln_i18n::wrap(U'\u2066', line)}});
}

}  // namespace

std::expected<std::vector<std::string>, std::string> tracker_lines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = kiln_text::trim_unicode(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (line.empty()) continue;
    const auto url = jvr_engine::url::Url::parse(line);
    if (!url || url->host().empty() ||
        (url->scheme() != "http" && url->scheme() != "https" && url->scheme() != "udp"))
      return std::unexpected(refused("Not a tracker address: {line}", line));
    if (!jvr_torrent::trackers::allowed(line, false))
      return std::unexpected(refused(
          "A tracker on this computer or the local network is never contacted: {line}", line));
    if (std::ranges::find(out, line) == out.end()) out.emplace_back(line);
  }
  if (out.empty())
    return std::unexpected(std::string(i18n::t("Enter a tracker's address, one a line")));
  return out;
}

dialogs::Outcome<std::vector<std::string>> AddTrackers::show(tk::Ui& main) {
  crash::window("add-trackers");
  return dialogs::window<std::vector<std::string>>(
      main, "add-trackers", std::string(i18n::t("Add trackers")), {460, 250}, false,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<std::vector<std::string>> {
        winui::Painter p = dialogs::body::painter(ui, corner, width);
        const auto& colours = theme::colors();
        const std::string heading =
            kiln_i18n::fill(i18n::t("Trackers to add to {name}, one address a line:"),
                            {{"name", kiln_i18n::wrap(U'\u2068', name)}});
        winui::fit(p, corner.x + 14, corner.y + 24, heading, colours[Role::text], corner.x + 446,
                   "add-trackers");
        const tk::Response box = winui::multiline_light(ui, at(corner, width, 14, 32, 432, 140),
                                                        text, "add-trackers", true);
        if (!focused) {
          focused = true;
          ui.request_focus(box.id);
        }
        if (box.changed) error.reset();
        const std::string message =
            error ? *error
                  : std::string(i18n::t("Kept with the torrent, after the trackers it has."));
        winui::paragraph(p, corner.x + 14, corner.y + 190, message,
                         colours[error ? Role::error : Role::text_muted], corner.x + 446, 14);
        winui::readable(ui, at(corner, width, 14, 178, 432, 28), "add-trackers-message", message);
        const tk::Response ok = winui::button(ui, at(corner, width, 288, 218, 77, 21), "OK",
                                              winui::ButtonKind::default_, false, false, 0);
        const tk::Response cancel = winui::button(ui, at(corner, width, 371, 218, 77, 21), "Cancel",
                                                  winui::ButtonKind::normal, false, false, 0);
        if (cancel.clicked || winui::escape_pressed(ui)) return dialogs::Closed{};
        if (ok.clicked) {
          auto checked = tracker_lines(text);
          if (checked) return dialogs::Done<std::vector<std::string>>{std::move(*checked)};
          error = std::move(checked.error());
        }
        return dialogs::Open{};
      });
}

}  // namespace skerrydownloadmanager::torrentdlg
