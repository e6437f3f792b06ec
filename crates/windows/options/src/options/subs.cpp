// The options window's small windows: one at a time, shown right after the window, writing a
// confirmed answer into the edited copy only.
#include <iterator>

#include "bodies.hpp"
#include "draw.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/dialogs/place.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/extension/host_runs.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/options/options.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/number.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::options {
namespace {

using palette::Role;

jvr_platform::DialogFilter txt_filter() {
  return {"TXT", {"txt"}};
}

dialogs::Code panels_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Panels& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::checkbox_light_until(ui, o.x + 14, o.y + 16, d.on,
                              "Show a download button over videos in browsers", true);
  winui::text(p, o.x + 14, o.y + 55, i18n::t("Never show it on these sites:"),
              draw::colour(d.on ? Role::text : Role::text_disabled));
  winui::multiline_light(ui, draw::box(o, width, 14, 62, 366, 117), d.sites, "panel-sites", d.on);
  winui::text(p, o.x + 14, o.y + 133, i18n::t("(separate by spaces; * matches anything)"),
              draw::colour(Role::text));
  const std::array<winui::DesignedButton, 2> row{{{"Export...", 212, 73}, {"Import...", 293, 73}}};
  const auto placed = winui::button_row(ui.context(), row, 8, 160, 140);
  const bool export_clicked =
      winui::button(ui, dialogs::body::at(o, width, placed[0].x, 128, placed[0].width, 21),
                    "Export...", winui::ButtonKind::normal, false, false, 0)
          .clicked;
  const bool import_clicked =
      winui::button(ui, dialogs::body::at(o, width, placed[1].x, 128, placed[1].width, 21),
                    "Import...", winui::ButtonKind::normal, false, false, 0)
          .clicked;
  if (export_clicked) {
    winui::PickRequest r{winui::PickKind::save_file,
                         std::string(i18n::t("Export")),
                         {txt_filter()},
                         {},
                         std::string("sites.txt")};
    winui::start_pick(ui, "opt-panels-export", winui::job_of(std::move(r)));
  }
  if (import_clicked) {
    winui::PickRequest r{
        winui::PickKind::open_file, std::string(i18n::t("Import")), {txt_filter()}, {}, {}};
    winui::start_pick(ui, "opt-panels-import", winui::job_of(std::move(r)));
  }
  if (const winui::PickAnswer path = winui::picked(ui, "opt-panels-export"))
    d.said = export_sites_to(*path, d.sites);
  if (const winui::PickAnswer path = winui::picked(ui, "opt-panels-import"))
    d.said = import_sites_from(*path, d.sites);
  if (!d.said.empty()) {
    const tk::Rect said = winui::fit(p, o.x + 14, o.y + 163, d.said, draw::colour(Role::text),
                                     o.x + 205, "opt-panels-said");
    winui::readable(ui, said, "opt-panels-said-text", d.said);
  }
  return draw::ok_cancel(ui, o, width, 212, 157, true);
}

dialogs::Code keys_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Keys& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::paragraph(p, o.x + 14, o.y + 22,
                   i18n::t("Hold Alt while clicking a link to let the browser download it "
                           "instead of Skerry Download Manager."),
                   draw::colour(Role::text), o.x + 386, 14);
  winui::checkbox_light_until(ui, o.x + 14, o.y + 70, d.take_opened,
                              "Also take files the browser would open (PDF, music, video)", true);
  return draw::ok_cancel(ui, o, width, 232, 127, true);
}

dialogs::Code progress_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Progress& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::checkbox_light_until(ui, o.x + 14, o.y + 16, d.show,
                              "Show download progress dialog when a download starts", true);
  winui::paragraph(p, o.x + 14, o.y + 58,
                   i18n::t("When it is off, downloads go on in the main window's list. "
                           "Double-click one there to see its progress."),
                   draw::colour(Role::text), o.x + 386, 14);
  return draw::ok_cancel(ui, o, width, 232, 117, true);
}

dialogs::Code addresses_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Addresses& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  winui::paragraph(p, o.x + 14, o.y + 20,
                   std::string(i18n::t("One address per line; * stands for any text: ")) +
                       "example.com/private/*",
                   draw::colour(Role::text), o.x + 406, 14);
  winui::multiline_light(ui, draw::box(o, width, 14, 44, 406, 174), d.text, "addresses", true);
  return draw::ok_cancel(ui, o, width, 252, 192, true);
}

// A count typed for an exception: digits with one optional "+", within 32 bits.
std::optional<std::uint32_t> count_of(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
  }
  if (n > 0xffffffffull) return std::nullopt;
  return std::uint32_t(n);
}

dialogs::Code exception_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Exception& d,
                             std::uint32_t limit) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  winui::text_right_within(p, o.x + 70, o.y + 26, i18n::t("Server:"), text, o.x + 4);
  winui::edit_light_with(ui, draw::box(o, width, 78, 12, 288, 35), d.host, true, false);
  winui::text_right_within(p, o.x + 70, o.y + 57, i18n::t("Connections:"), text, o.x + 4);
  winui::spin_box(ui, draw::box(o, width, 78, 43, 138, 66), d.count_text, 1, limit, true,
                  "opt-exception-number");
  const auto count = count_of(d.count_text);
  const bool ok = d.host.find_first_not_of(" \t\r\n") != std::string::npos && count &&
                  *count >= 1 && *count <= limit;
  return draw::ok_cancel(ui, o, width, 136, 85, ok);
}

dialogs::Code login_body(tk::Ui& ui, float width, tk::Pos2 o, sub::Login& d) {
  winui::Painter p = dialogs::body::painter(ui, o, width);
  const palette::Colour text = draw::colour(Role::text);
  winui::text_right_within(p, o.x + 70, o.y + 26, i18n::t("Site/path:"), text, o.x + 4);
  winui::edit_light_with(ui, draw::box(o, width, 78, 12, 288, 35), d.site, true, false);
  winui::text_right_within(p, o.x + 70, o.y + 57, i18n::t("User:"), text, o.x + 4);
  winui::edit_light_with(ui, draw::box(o, width, 78, 43, 288, 66), d.user, true, false);
  winui::text_right_within(p, o.x + 70, o.y + 88, i18n::t("Password:"), text, o.x + 4);
  winui::edit_light_with(ui, draw::box(o, width, 78, 74, 288, 97), d.password, true, true);
  const bool ok = d.site.find_first_not_of(" \t\r\n") != std::string::npos;
  return draw::ok_cancel(ui, o, width, 136, 117, ok);
}

struct Shown {
  std::string_view window;
  std::string_view title;
  tk::Vec2 size;
};

Shown shown_of(tk::Ui& main, const Sub& s) {
  return std::visit(
      [&]<typename T>(const T& d) -> Shown {
        if constexpr (std::is_same_v<T, sub::Panels>)
          return {"opt-panels", "Download panels", {380, 190}};
        else if constexpr (std::is_same_v<T, sub::Keys>)
          return {"opt-keys", "Keys", {400, 160}};
        else if constexpr (std::is_same_v<T, sub::Progress>)
          return {"opt-progress", "Download progress dialog", {400, 150}};
        else if constexpr (std::is_same_v<T, sub::Exception>)
          return {"opt-exception", d.index ? "Edit exception" : "New exception", {300, 118}};
        else if constexpr (std::is_same_v<T, sub::Login>)
          return {"opt-login", d.index ? "Edit login" : "New login", {300, 150}};
        else if constexpr (std::is_same_v<T, DnsEdit>)
          return {"opt-dns", "DNS settings", {400, 312}};
        else if constexpr (std::is_same_v<T, sub::Test>)
          return {"opt-test", "Test browser integration", {440, test_height(d)}};
        else if constexpr (std::is_same_v<T, sub::Account>)
          return {"opt-account",
                  "Add an account",
                  {420, 300 + dialogs::grow_extra(main.context(), "opt-account")}};
        else if constexpr (std::is_same_v<T, sub::Pair>)
          return {"opt-pair", "Pair a device", {360, 420}};
        else
          return {"opt-addresses", "Addresses left to the browser", {420, 230}};
      },
      s);
}

}  // namespace

bool OptionsDialog::preset(std::string_view name) {
  constexpr std::array<std::pair<std::string_view, std::uint64_t>, 12> kPages{{
      {"general", kGeneral},
      {"file-types", kFileTypes},
      {"save-to", kSaveTo},
      {"downloads", kDownloads},
      {"connection", kConnection},
      {"proxy", kProxy},
      {"sites", kSites},
      {"accounts", kAccounts},
      {"sounds", kSounds},
      {"regional", kRegional},
      {"archives", kArchives},
      {"remote", kRemote},
  }};
  for (const auto& [page_name, id] : kPages)
    if (page_name == name) {
      tab = id;
      return true;
    }
  if (name == "panels")
    sub_ = sub::Panels{edited.video_panel_sites, {}, edited.video_panel};
  else if (name == "keys")
    sub_ = sub::Keys{edited.capture_opened};
  else if (name == "progress")
    sub_ = sub::Progress{edited.show_progress};
  else if (name == "addresses")
    sub_ = sub::Addresses{address_text(edited.excluded_addresses)};
  else if (name == "dns")
    sub_ = DnsEdit::from(edited);
  else if (name == "login")
    sub_ = sub::Login{};
  else if (name == "account") {
    tab = kAccounts;
    sub_ = sub::Account{};
  } else if (name == "test") {
    tab = kGeneral;
    sub_ = sub::Test{extension::checks(edited.advanced_integration)};
  } else
    return false;
  return true;
}

void OptionsDialog::sub_dialog(tk::Ui& main) {
  if (!sub_) return;
  Sub open = std::move(*std::exchange(sub_, std::nullopt));
  if (std::holds_alternative<sub::Pair>(open) && !remote_) return;
  const Shown w = shown_of(main, open);
  bool set_up = false;
  const dialogs::Code code = dialogs::show_code(
      main,
      {w.window, std::string(i18n::t(w.title)), w.size, false, dialogs::Level::normal, false,
       kWindow},
      [&](tk::Ui& ui, float width, tk::Pos2 o) {
        return std::visit(
            [&]<typename T>(T& d) -> dialogs::Code {
              if constexpr (std::is_same_v<T, sub::Panels>)
                return panels_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, sub::Keys>)
                return keys_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, sub::Progress>)
                return progress_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, sub::Exception>)
                return exception_body(ui, width, o, d, edited.many_connections ? 128 : 32);
              else if constexpr (std::is_same_v<T, sub::Login>)
                return login_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, DnsEdit>)
                return dns_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, sub::Test>)
                return test_body(ui, width, o, d, set_up);
              else if constexpr (std::is_same_v<T, sub::Account>)
                return account_body(ui, width, o, d);
              else if constexpr (std::is_same_v<T, sub::Pair>)
                return pair_window(ui, width, o);
              else
                return addresses_body(ui, width, o, d);
            },
            open);
      });
  if (auto* test = std::get_if<sub::Test>(&open)) {
    if (set_up) extension::set_up(main.context().repaint_handle());
    if (const std::uint64_t done = extension::SET_UP_DONE.load(); done != set_up_seen_) {
      set_up_seen_ = done;
      test->checks = extension::checks(edited.advanced_integration);
    }
  }
  if (code == dialogs::Code::open) {
    // The count-down of the code moves.
    if (std::holds_alternative<sub::Pair>(open))
      main.request_repaint(std::chrono::milliseconds(500));
    sub_ = std::move(open);
    return;
  }
  main.request_repaint();
  if (auto* account = std::get_if<sub::Account>(&open); account && code != dialogs::Code::done)
    account->signin.cancel();
  if (std::holds_alternative<sub::Pair>(open) && remote_) remote_->stop_pairing();
  if (code != dialogs::Code::done) return;
  std::visit(
      [&]<typename T>(T& d) {
        if constexpr (std::is_same_v<T, sub::Panels>) {
          edited.video_panel = d.on;
          edited.video_panel_sites = single_spaced(d.sites);
        } else if constexpr (std::is_same_v<T, sub::Keys>) {
          edited.capture_opened = d.take_opened;
        } else if constexpr (std::is_same_v<T, sub::Progress>) {
          edited.show_progress = d.show;
        } else if constexpr (std::is_same_v<T, sub::Exception>) {
          const std::uint32_t limit = edited.many_connections ? 128 : 32;
          const std::string_view host = kiln_text::trim_unicode(d.host);
          const std::pair<std::string, std::uint32_t> entry{
              std::string(host),
              std::clamp<std::uint32_t>(count_of(d.count_text).value_or(1), 1, limit)};
          auto& list = edited.conn_exceptions;
          if (d.index && *d.index < list.size())
            list[*d.index] = entry;
          else
            list.push_back(entry);
        } else if constexpr (std::is_same_v<T, sub::Login>) {
          settings::SiteLogin entry{std::string(kiln_text::trim_unicode(d.site)), d.user,
                                    d.password};
          auto& list = edited.site_logins;
          if (d.index && *d.index < list.size())
            list[*d.index] = std::move(entry);
          else
            list.push_back(std::move(entry));
        } else if constexpr (std::is_same_v<T, DnsEdit>) {
          d.write_back(edited);
        } else if constexpr (std::is_same_v<T, sub::Account>) {
          if (auto account = signed_in(d)) {
            account->id = next_account_id(edited.debrid_accounts);
            edited.debrid_accounts.push_back(std::move(*account));
          }
        } else if constexpr (std::is_same_v<T, sub::Addresses>) {
          edited.excluded_addresses = address_lines(d.text);
        }
      },
      open);
}

}  // namespace skerrydownloadmanager::options
