#pragma once
// A download's File Properties window: what the file is, where it came from and where it lies,
// with the fields the user may correct. The window never changes the list: the dialog pass
// turns a done window into `Changes` and applies them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_engine/url/url.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/debrid/route.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/model/item.hpp"

namespace skerrydownloadmanager::properties {

// The window's body without a drawn title bar.
inline constexpr tk::Vec2 kWindowSize{477, 420};
inline constexpr std::string_view kBadAddress = "The address must be an http(s) or ftp(s) address";

enum class Outcome : std::uint8_t { open, done, closed };

// The address may be corrected: a download that is not complete, does not run, shows its own
// address and is not a torrent.
bool address_editable(const model::Item& item, bool other_address);
// What OK accepts: any address that cannot be edited; else the trimmed text must parse with a
// scheme the engine fetches.
bool address_ok(std::string_view address, bool editable);
// The Type row: the desktop's name for the type, else "{EXT} File", else "File".
std::string file_type(std::string_view file_name, std::string_view shell_name);
// Why Move is disabled; none when the download may be moved now.
std::optional<std::string_view> move_refusal(const model::Item& item);
// A read-only field without icon, keyed by its top.
tk::Response readonly(tk::Ui& ui, tk::Rect rect, std::string_view text);

struct Properties {
  std::string address;
  std::string description;
  std::string referer;
  std::string login_user;
  std::string login_password;
  std::optional<std::filesystem::path> move_target;
  std::optional<std::string> error;
  debrid::Route route;
  std::uint64_t id = 0;
  // The address shown is not the download's own (a video's stream): an edit is not applied.
  bool other_address = false;
  // Not through a debrid account.
  bool direct = false;
  // "Files..." was pressed; the dialog pass takes it.
  bool files_asked = false;
  // Asked for again while open: the window comes forward.
  bool raise = false;
  // The Type row's text for (file name, language), worked out once for each.
  std::optional<std::pair<std::string, std::string>> typed_for;
  std::string type_text;

  static Properties open(const model::Item& item, debrid::Route route);
  Outcome body(tk::Ui& ui, float x, float y, float width, const model::Item& item);
  // The window "properties-{id}" for one frame.
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main, const model::Item& item);
};

// The window name of a download's Properties.
std::string window_name(std::uint64_t id);

// The accepted edits of one done window.
struct Changes {
  std::uint64_t id = 0;
  std::string description;
  std::optional<std::string> referer;
  std::optional<model::Login> login;
  std::optional<jvr_engine::url::Url> address;
  std::optional<std::filesystem::path> folder;
  std::optional<bool> direct;
};

// The edits of a done window for its download; the picked folder is taken out of the window.
Changes changes_of(Properties& window, const model::Item& item);

}  // namespace skerrydownloadmanager::properties
