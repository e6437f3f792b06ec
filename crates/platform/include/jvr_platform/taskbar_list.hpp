#pragma once
// The taskbar button's progress and count as docks and task bars show them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "jvr_platform/desktop_log.hpp"

namespace jvr_platform {

// What the button shows: a bar filled to `thousandths` out of 1000 (none: no bar) and a
// badge with `count` (0: no badge).
struct TaskbarProgress {
  std::optional<std::uint32_t> thousandths;
  std::int64_t count = 0;
  bool operator==(const TaskbarProgress&) const = default;
};

class TaskbarList {
 public:
  virtual ~TaskbarList() = default;
  // Shows the state; returns at once. Callers send only changes.
  virtual void show(const TaskbarProgress& progress) = 0;
};

// The launcher entry of the desktop file `app_id` ("skerrydownloadmanager.desktop") on the
// session bus ($DBUS_SESSION_BUS_ADDRESS, else the user's bus socket): each change is one
// com.canonical.Unity.LauncherEntry Update signal. Without a session bus it shows nothing.
std::unique_ptr<TaskbarList> session_taskbar_list(std::string app_id, Log log);

}  // namespace jvr_platform
