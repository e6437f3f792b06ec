#pragma once
// The options window: every setting behind two rows of tabs, edited in a private copy of the
// settings that reaches the live ones only through OK, and the small windows its pages open.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_debrid/service_kind.hpp"
#include "jvr_engine/dns/choice.hpp"
#include "jvr_engine/net/adapters.hpp"
#include "jvr_remote/remote.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/debrid/signin.hpp"
#include "skerrydownloadmanager/dialogs/category_dialog.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/extension/state.hpp"
#include "skerrydownloadmanager/finish/finish.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::options {

// Page ids, as the tabs carry them.
enum Page : std::uint64_t {
  kGeneral = 0,
  kFileTypes = 1,
  kSaveTo = 2,
  kDownloads = 3,
  kConnection = 4,
  kProxy = 5,
  kSites = 6,
  kAccounts = 7,
  kSounds = 8,
  kRegional = 9,
  kArchives = 10,
  kRemote = 11,
};
// The order Ctrl+Tab and the arrow keys walk the pages in.
inline constexpr std::array<std::uint64_t, 12> kKeyOrder{0, 1, 2, 3, 4, 11, 5, 6, 7, 8, 9, 10};

inline constexpr float kWidth = 430;
inline constexpr float kHeight = 506;
inline constexpr std::string_view kWindow = "options";

// One tab of a row: its English label, page id and span from the content's left edge.
struct TabSpec {
  std::string_view label;
  std::uint64_t id = 0;
  float left = 0;
  float right = 0;
  float label_x = 0;
  bool operator==(const TabSpec&) const = default;
};
using TabRow = std::array<TabSpec, 6>;
// The row laid out again for the labels' widths `widths` (translated, in the dialog font):
// the first tab keeps its left, the last its right.
TabRow tab_row_for(const TabRow& specs, std::span<const float> widths);
// The page after (`step` 1) or before (-1) the page in key order, wrapping.
std::uint64_t next_page(std::uint64_t page, int step);

// The state of one list on a page: kept while the window is open, across tab changes.
struct ReportState {
  std::optional<std::size_t> selected;
  std::string label;  // the list's name for screen readers
  std::size_t first = 0;
  float wheel = 0;
  bool show_selection = false;
};

// A folder as the pages show it: with one "/" at its end; a root stays as it is.
std::string display_dir(const std::filesystem::path& path);

// The number boxes' texts, read into the settings only on OK.
struct Numbers {
  std::string connections;
  std::string limits_mb;
  std::string capture_min_kb;
  std::string limits_hours;
  std::string remote_port;
};
Numbers numbers_of(const settings::Settings& s);
// Writes the texts into `s`; a text that is no number gives the setting's fallback, and a port
// outside 1024..65535 keeps `old_port`.
void read_numbers(const Numbers& texts, std::uint16_t old_port, settings::Settings& s);
// The port text's port, or `old_port` when it is none from 1024 to 65535.
std::uint16_t port_of(std::string_view text, std::uint16_t old_port);

// The small windows the pages open; at most one is open at a time.
namespace sub {
struct Panels {
  std::string sites;
  std::string said;  // the last import or export message
  bool on = true;
};
struct Keys {
  bool take_opened = true;
};
struct Progress {
  bool show = true;
};
struct Addresses {
  std::string text;
};
struct Exception {
  std::optional<std::size_t> index;  // none for a new one
  std::string host;
  std::string count_text = "1";
};
struct Login {
  std::optional<std::size_t> index;  // none for a new one
  std::string site;
  std::string user;
  std::string password;
};
// The "Add an account" window: what is typed and the sign-in it runs.
struct Account {
  std::string token;
  std::string user;
  std::string password;
  debrid::SignIn signin;
  jvr_debrid::ServiceKind service = jvr_debrid::ServiceKind::TorBox;
};
// The browser-integration test: its lines, made when it opened or after a set-up.
struct Test {
  std::vector<extension::Check> checks;
};
struct Pair {};
}  // namespace sub

// Where a DNS test thread leaves its answer: empty while it runs, then the text and whether
// the DNS answered. The window and the thread hold it together.
struct DnsTestSlot {
  std::mutex mutex;
  std::optional<std::pair<std::string, bool>> result;
};

// The DNS settings window's edit of the DNS keys.
struct DnsEdit {
  std::string provider;
  std::string servers;
  std::string tls_name;
  std::string doh_url;
  std::string nextdns_id;
  std::shared_ptr<DnsTestSlot> test;  // the last test started here
  bool fallback = false;
  std::uint8_t mode = 3;  // 1 plain, 2 TLS, 3 HTTPS

  static DnsEdit from(const settings::Settings& s);
  void write_back(settings::Settings& s) const;
};

// The name every DNS test asks for.
inline constexpr std::string_view kDnsTestHost = "example.com";
// Starts a test of the edit's choice on a thread of its own; its slot is `edit.test`.
void start_dns_test(DnsEdit& edit, const jvr_engine::dns::DnsChoice& choice,
                    tk::RepaintHandle repaint);

using Sub = std::variant<sub::Panels, sub::Keys, sub::Progress, sub::Addresses, sub::Exception,
                         sub::Login, DnsEdit, sub::Test, sub::Account, sub::Pair>;

// The id a new account gets: one above the largest in the list, 1 for an empty list.
std::uint64_t next_account_id(std::span<const settings::DebridAccount> accounts);
// What the Accounts page's list shows of an account's state.
std::string account_state(const settings::DebridAccount& account);

// The address lines of the Addresses window: trimmed, empty ones left out, in order.
std::vector<std::string> address_lines(std::string_view text);
// The site words of a file added to `sites`: the file's first 5,000 words, those that are site
// patterns and not there yet in any ASCII case. The new list, joined by single spaces, and how
// many were added.
std::pair<std::string, std::size_t> import_sites(std::string_view sites, std::string_view file);
// The words of `sites` joined by single spaces.
std::string single_spaced(std::string_view sites);
// The host and port of a proxy address ("http://user@host:port/"), split at the last colon;
// none without a port.
std::optional<std::pair<std::string, std::string>> proxy_host_port(std::string_view proxy);
// A password as the logins list shows it: one "*" per character.
std::string masked(std::string_view password);
// The learned limits the exceptions list adds below the saved ones: (host, "{n} (auto)") for
// each host that is not saved, in any ASCII case.
std::vector<std::pair<std::string, std::string>> learned_rows(
    std::span<const std::pair<std::string, std::uint32_t>> saved,
    std::span<const std::pair<std::string, std::uint32_t>> learned);

// The addresses one a line, as the Addresses window edits them.
std::string address_text(std::span<const std::string> addresses);
// The words of `sites`, each followed by a line feed.
std::string export_sites(std::string_view sites);
// The Download panels' Export and Import with the file the user picked: `sites` written one a
// line, or the site words of the file's first megabyte added to `sites` (see import_sites). A
// FIFO, a folder or a device picked is refused without waiting on it. The sentence the window
// shows, for a refusal too ("The file could not be read: a FIFO, not a file").
std::string export_sites_to(const std::filesystem::path& file, std::string_view sites);
std::string import_sites_from(const std::filesystem::path& file, std::string& sites);

class OptionsDialog {
 public:
  // `learned`: the connection limits the downloads have learned, as (host, limit).
  static OptionsDialog make(const settings::Settings& live, std::filesystem::path downloads,
                            std::vector<std::pair<std::string, std::uint32_t>> learned = {});

  // One frame of the window and its child windows; done gives the edited settings with the
  // numbers read in. `snooze` is the controller's download-complete snooze now.
  dialogs::Outcome<settings::Settings> show(tk::Ui& main, const finish::Snooze& snooze,
                                            std::int64_t now);
  // Set by the Downloads page's "Resume now"; the controller takes it before each frame.
  bool take_resume_now() { return std::exchange(resume_now_, false); }
  // Brings the window forward in its next frame.
  void raise() { raise_ = true; }
  // The remote-control service whose state the Remote page shows; none without a data folder.
  OptionsDialog&& with_remote(std::optional<jvr_remote::Remote> remote) && {
    remote_ = std::move(remote);
    return std::move(*this);
  }
  // The port the Remote page's text means, else the port the window opened with.
  std::uint16_t remote_port() const;
  // The service's configuration of the edited settings with that port.
  jvr_remote::Config remote_config() const;
  // "Pair a device...": the edited configuration goes live and a fresh code is offered.
  void pair();
  // Shows the page with that id (screenshots and checks).
  void select(std::uint64_t page) { tab = page; }
  // Shows the page or opens the small window of that name ("sounds", "panels"); false for a
  // name it does not know.
  bool preset(std::string_view name);

  settings::Settings edited;
  settings::Settings snapshot;
  std::uint64_t tab = kGeneral;
  // The General page's shortcut box records keys.
  bool hotkey_recording = false;
  // The controller's word each frame: the edited shortcut could not be registered.
  bool hotkey_taken = false;

 private:
  void body(tk::Ui& ui, float width, tk::Pos2 corner);
  void tab_rows(tk::Ui& ui, tk::Pos2 corner, float width);
  void page(tk::Ui& ui, tk::Pos2 corner, float width);
  void child_windows(tk::Ui& main);
  void sub_dialog(tk::Ui& main);

  // The pages, one method each.
  void general(tk::Ui& ui, tk::Pos2 o, float width);
  void connection(tk::Ui& ui, tk::Pos2 o, float width);
  void file_types(tk::Ui& ui, tk::Pos2 o, float width);
  void save_to(tk::Ui& ui, tk::Pos2 o, float width);
  void downloads(tk::Ui& ui, tk::Pos2 o, float width);
  void snooze_line(tk::Ui& ui, tk::Pos2 o, float width);
  void user_agent(tk::Ui& ui, tk::Pos2 o, float width);
  void proxy(tk::Ui& ui, tk::Pos2 o, float width);
  // The system's adapters, read again every 2 s while a page shows them.
  const std::vector<jvr_engine::net::Adapter>& adapters_now(tk::Ui& ui);
  void adapter_row(tk::Ui& ui, tk::Pos2 o, float width);
  void sites(tk::Ui& ui, tk::Pos2 o, float width);
  void sounds(tk::Ui& ui, tk::Pos2 o, float width);
  void regional(tk::Ui& ui, tk::Pos2 o, float width);
  void archives(tk::Ui& ui, tk::Pos2 o, float width);
  void accounts(tk::Ui& ui, tk::Pos2 o, float width);
  void remote(tk::Ui& ui, tk::Pos2 o, float width);
  dialogs::Code pair_window(tk::Ui& ui, float width, tk::Pos2 o);

  // The Save to page's folder text as the selected category's own folder.
  void commit_cat_dir();
  void refresh_folder();
  void restore_builtins();

  std::filesystem::path downloads_;
  Numbers numbers_;
  finish::Snooze snooze_;
  std::int64_t now_ = 0;
  std::size_t category_ = 0;
  std::string folder_;
  std::optional<std::filesystem::path> seven_zip_;
  std::optional<std::filesystem::path> mossbrook_;
  bool automatic_agent_ = true;
  bool resume_now_ = false;
  bool raise_ = false;
  ReportState sounds_list_;
  ReportState browsers_list_;
  ReportState exceptions_list_;
  ReportState logins_list_;
  std::vector<std::pair<std::string, std::uint32_t>> learned_;
  // The adapters last read, and when.
  std::optional<
      std::pair<std::chrono::steady_clock::time_point, std::vector<jvr_engine::net::Adapter>>>
      adapters_;
  std::size_t cookie_browser_ = 0;
  std::optional<categories::CategoryDialog> category_dialog_;
  std::optional<dialogs::Confirm> restore_question_;
  std::string restore_text_;
  std::optional<Sub> sub_;
  ReportState accounts_list_;
  ReportState devices_list_;
  std::optional<jvr_remote::Remote> remote_;
  std::uint64_t set_up_seen_ = 0;
};

}  // namespace skerrydownloadmanager::options
