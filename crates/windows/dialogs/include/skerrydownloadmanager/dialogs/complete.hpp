#pragma once
// The notices of finished downloads: "Download complete" for one file and "Downloads complete"
// for a group, with their shared footer ("Don't show this dialog again" and the snooze), and
// the reports of files dragged out of them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/dialogs/notice_icons.hpp"
#include "skerrydownloadmanager/dialogs/open_file.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/launch/launch.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"

namespace skerrydownloadmanager::dialogs {

// Where a file dragged out of a window went: its new path, or a place not learnt.
struct NotLearnt {
  bool operator==(const NotLearnt&) const = default;
};
using DraggedOut = std::variant<std::filesystem::path, NotLearnt>;
struct DragReport {
  std::uint64_t id = 0;
  std::filesystem::path from;  // the file's path when the drag started
  DraggedOut where;
};
void report_dragged_out(DragReport report);
// Takes every report queued so far.
std::vector<DragReport> dragged_out();

// The footer's snooze menu, kept open across frames.
struct Footer {
  bool dont_show = false;
  bool menu_open = false;
};
// Draws the footer at content top `top`; the snooze picked this frame, if any.
std::optional<finish::SnoozeFor> complete_footer(tk::Ui& ui, tk::Pos2 corner, float width,
                                                 float top, Footer& footer, float right);

struct Complete {
  std::string address;
  std::filesystem::path dest;
  std::vector<std::string> notes;
  std::uint64_t id = 0;
  std::uint64_t size = 0;
  std::optional<std::pair<std::filesystem::path, launch::Asked<std::filesystem::path, Opened>>>
      opening;
  Footer footer;
  bool seen = false;
  bool moved_away = false;
  std::optional<finish::SnoozeFor> snooze;
  // Asked before a file that would run as a program is opened.
  std::optional<Confirm> confirm_run;
  std::string confirm_text;
  launch::Asked<int, bool> chooser;

  // Folders a move of the dragged-out file is followed into, besides the desktop's own.
  std::vector<std::filesystem::path> watched;

  static Complete of(const model::Item& item, std::vector<std::filesystem::path> watched);
  std::string name() const { return "complete-" + std::to_string(id); }
  Outcome<Nothing> show(tk::Ui& main);
};

struct FailedOne {
  std::string name;
  std::optional<std::string> error;
  bool operator==(const FailedOne&) const = default;
};
enum class GroupAction : std::uint8_t { ShowInList, Close };

struct GroupDone {
  std::vector<std::uint64_t> ids;  // finished first, then failed
  std::vector<FailedOne> failed;
  std::filesystem::path folder;
  std::uint64_t id = 0;  // the window's number
  std::uint64_t finished = 0;
  std::uint64_t total_bytes = 0;
  // The first download's id: "Open folder" shows its file where it is now.
  std::optional<std::uint64_t> first;
  Footer footer;
  std::optional<finish::SnoozeFor> snooze;
  bool seen = false;

  std::string name() const { return "group-done-" + std::to_string(id); }
  float height() const;
  // `open_path` is where the first download's file is now.
  Outcome<GroupAction> show(tk::Ui& main, const std::filesystem::path& open_path);
};

}  // namespace skerrydownloadmanager::dialogs
