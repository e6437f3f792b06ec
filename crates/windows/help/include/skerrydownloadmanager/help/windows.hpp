#pragma once
// The Help menu's windows: About, Keyboard shortcuts, Tell a friend and Check for updates.

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/update/update.hpp"

namespace skerrydownloadmanager::help {

struct About {
  static dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main);
};

// The keys and what they do, in the order the window lists them.
inline constexpr std::size_t kShortcutRows = 26;
extern const std::array<std::pair<std::string_view, std::string_view>, kShortcutRows> kShortcuts;

struct Shortcuts {
  static dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main);
};

// The message to send, with the program's home page.
std::string friend_message();
// The mailto: address of a message: form-encoded, "+" written "%20".
std::string mail_address(std::string_view subject, std::string_view body);

struct TellFriend {
  // A source text, translated when drawn.
  std::optional<std::string_view> status;
  bool failed = false;
  // The mail program's start: 0 running, 1 it opened, 2 it failed.
  std::shared_ptr<std::atomic<int>> mail;

  // `copy` puts the text on the clipboard and tells whether it could.
  dialogs::Outcome<dialogs::Nothing> show(tk::Ui& main, std::string_view message,
                                          const std::function<bool(std::string)>& copy);
};

// What the Updates window asks of the controller.
struct UpdatesLinks {
  bool& update_check;                            // the window's copy of the setting
  std::function<std::shared_ptr<Slot>()> check;  // a new check
  std::function<std::shared_ptr<update::Job>(update::JobRequest)> start_job;
  update::Kind kind;
  bool foreign = false;  // this copy came from the system's package manager
  int architecture = 0;  // as the release file names count them
};

// One frame of the Updates window; done with true when the program must exit.
dialogs::Outcome<bool> show_updates(tk::Ui& main, Updates& updates, UpdatesLinks& links);

}  // namespace skerrydownloadmanager::help
