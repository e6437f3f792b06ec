// The window's record: what it starts from, the rules of its fields and the edits of a done
// window.
#include <string>

#include "jvr_engine/download/request_building.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/properties/properties.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"

namespace skerrydownloadmanager::properties {

// Asked in each frame for drawing and once more by `changes_of`, since the download may have
// started or finished in between.
bool address_editable(const model::Item& item, bool other_address) {
  return item.status != model::Status::Complete && !item.live && !other_address && !item.torrent;
}

bool address_ok(std::string_view address, bool editable) {
  // A read-only address was not typed here, so it must not block OK for the other fields.
  if (!editable) return true;
  const auto url = jvr_engine::url::Url::parse(kiln_text::trim_ascii(address));
  return url && jvr_engine::download::supported(*url);
}

std::string file_type(std::string_view file_name, std::string_view shell_name) {
  if (!shell_name.empty()) return std::string(shell_name);
  // Only the last dot counts: "a.tar.gz" gives "GZ File", while "README" and "name." give "File".
  const auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == file_name.size())
    return std::string(i18n::t("File"));
  std::string ext(file_name.substr(dot + 1));
  // Only ASCII letters are raised; the bytes of other UTF-8 letters stay intact.
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return kiln_i18n::fill(i18n::t("{ext} File"), {{"ext", ext}});
}

std::optional<std::string_view> move_refusal(const model::Item& item) {
  // Tested first, so a running download that already has bytes is told to pause.
  if (item.live) return "Pause the download first";
  if (item.status != model::Status::Complete && item.downloaded > 0)
    return "Only a finished download, or one not started yet, can be moved";
  return std::nullopt;
}

tk::Response readonly(tk::Ui& ui, tk::Rect rect, std::string_view text) {
  return winui::readonly_with_icon(ui, rect, text, "props", static_cast<std::int32_t>(rect.min.y),
                                   std::nullopt);
}

std::string window_name(std::uint64_t id) {
  return "properties-" + std::to_string(id);
}

Properties Properties::open(const model::Item& item, debrid::Route route) {
  Properties p;
  p.address = item.file_address().str();
  // Compared as text, before any field can be edited.
  p.other_address = p.address != item.url.str();
  p.description = item.description;
  p.referer = item.referer.value_or("");
  if (item.login) {
    p.login_user = item.login->user;
    p.login_password = item.login->password;
  }
  p.route = std::move(route);
  p.id = item.id;
  p.direct = item.direct;
  return p;
}

Changes changes_of(Properties& window, const model::Item& item) {
  Changes c;
  c.id = window.id;
  c.description = window.description;
  if (auto referer = std::string(kiln_text::trim_ascii(window.referer)); !referer.empty())
    c.referer = std::move(referer);
  // A password without a user name is dropped.
  if (!window.login_user.empty()) c.login = model::Login{window.login_user, window.login_password};
  // Text that does not parse, or that parses to the present address, leaves the address unset, so
  // added spaces alone are no edit.
  if (auto parsed = jvr_engine::url::Url::parse(kiln_text::trim_ascii(window.address));
      parsed && address_editable(item, window.other_address) && parsed->str() != item.url.str())
    c.address = std::move(*parsed);
  // Exchanged, not just moved from, because a moved-from optional still holds a value. A second
  // call finds no folder.
  c.folder = std::exchange(window.move_target, std::nullopt);
  // Set only when it differs, so unset means unchanged.
  if (window.direct != item.direct) c.direct = window.direct;
  return c;
}

}  // namespace skerrydownloadmanager::properties
