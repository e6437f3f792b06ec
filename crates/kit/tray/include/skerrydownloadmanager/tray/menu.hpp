#pragma once
// The notification-area icon's commands and its menu as a list of entries, which the
// program's popup menu shows at the icon's menu request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skerrydownloadmanager::tray {

struct TrayCmd {
  enum class Kind : std::uint8_t {
    Show,
    Toggle,
    AddUrl,
    Batch,
    BatchClipboard,
    LimiterOn,
    LimiterOff,
    Scheduler,
    StartQueue,
    StopQueue,
    Options,
    Exit,
    ShowDownload,
  };
  Kind kind = Kind::Show;
  std::uint64_t download = 0;  // ShowDownload's download id
  bool operator==(const TrayCmd&) const = default;
  // The variant's name; ShowDownload with its id in parentheses.
  std::string debug() const;
};

struct Entry {
  enum class Kind : std::uint8_t { Item, Check, Submenu, Separator };
  Kind kind = Kind::Item;
  std::string source;  // the English label
  std::string label;   // as shown, translated
  std::optional<TrayCmd> cmd;
  bool enabled = true;
  bool checked = false;
  std::vector<Entry> children;
};

class Menu {
 public:
  // The menu, top to bottom, labels translated; the limiter's check items as given.
  explicit Menu(bool limiter_on);

  const std::vector<Entry>& entries() const { return entries_; }
  // The labelled entries in menu order, submenus before their children: nine items, two
  // check items, two submenus.
  std::vector<const Entry*> labelled() const;
  // Translates every label again, after a change of the interface language.
  void relabel();
  void set_limiter(bool on);
  // Start is enabled while the main queue stands, Stop while it runs.
  void set_queue_running(bool running);
  // The "Downloads in progress" submenu: one entry per (download id, name); disabled when
  // empty.
  void set_in_progress(const std::vector<std::pair<std::uint64_t, std::string>>& downloads);

 private:
  Entry* find(std::string_view source);
  std::vector<Entry> entries_;
};

// A download's name as its entry shows it: the first 48 characters, then "…" when there were
// more. The popup shows an "&" of the name as itself, never as an access key.
std::string shorten(std::string_view name);

}  // namespace skerrydownloadmanager::tray
