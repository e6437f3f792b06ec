#pragma once
// Group B of the application state: the list and its organisation.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager/app/clock.hpp"
#include "skerrydownloadmanager/app/later.hpp"
#include "skerrydownloadmanager/app/row_cache.hpp"
#include "skerrydownloadmanager/app/view_keys.hpp"
#include "skerrydownloadmanager/app/window_slot.hpp"
#include "skerrydownloadmanager/finish/finish.hpp"
#include "skerrydownloadmanager/list/state.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"
#include "skerrydownloadmanager/quota/quota.hpp"
#include "skerrydownloadmanager/selection/selection.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"
#include "skerrydownloadmanager/settings/view.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::app {

// A duplicate-link question and what it holds back (held.hpp).
struct DuplicateQuestion;

// The default download folder, and whether it was given (headless --downloads).
struct DownloadDir {
  std::filesystem::path path;
  bool given = false;
};

// The download limit's state for this run; none of it is saved.
struct QuotaState {
  quota::Quota count;
  std::vector<std::uint64_t> stopped;  // stopped by the limit; started again after it
  bool reached = false;

  bool holds(std::uint64_t id) const { return std::ranges::find(stopped, id) != stopped.end(); }
};

struct List;

// How many rows each view holds, counted in one pass over the list (view.cpp).
class ViewCounts {
 public:
  explicit ViewCounts(const List& list);
  std::uint64_t of(const View& v) const;

 private:
  struct PerCategory {
    model::Category category;
    std::uint64_t all = 0;
    std::uint64_t complete = 0;
  };
  std::vector<PerCategory> categories_;
  std::uint64_t all_ = 0;
  std::uint64_t complete_ = 0;
  std::vector<std::uint64_t> queues_;  // the rows of each queue's members
};

struct List {
  List();
  ~List();

  std::vector<model::Item> items;
  selection::Selection selection;
  std::vector<std::uint64_t> move_many_ids;
  std::vector<queue::Queue> queues;
  std::map<std::uint64_t, std::pair<Clock::time_point, std::uint32_t>> queue_members;
  settings::Settings settings;
  list::ListState list_state = list::ListState::defaults();
  View view;
  DownloadDir download_dir;
  std::vector<themefile::Entry> theme_files;
  std::map<std::uint64_t, later::KeptAnswer> kept_answers;
  std::deque<std::pair<NewUrl, jvr_ipc::Command>> new_urls;
  std::deque<WindowSlot<DuplicateQuestion>> duplicate_queue;
  WindowSlot<DuplicateQuestion> duplicate_shown;
  QuotaState quota;
  std::set<std::uint64_t> groups;
  std::optional<std::int64_t> complete_snoozed_until;
  bool complete_snoozed_to_restart = false;
  // The list's texts and sort keys of the last frames (rows.cpp, view.cpp).
  mutable RowCache kept_rows;

  // Whether the view shows the row (view.cpp).
  bool in_view(const View& shown, const model::Item& item) const;
  // The current view's downloads in display order.
  std::vector<const model::Item*> view_items() const;
  // Drops the kept texts when the language, the date formats or the time zone changed.
  void renew_texts() const;
  std::vector<std::uint64_t> view_ids() const;
  // A clicked row that is not selected alone, else the selection (targets.cpp).
  std::vector<std::uint64_t> targets(std::optional<std::uint64_t> clicked) const;
  // The folder, resolved, when it lies inside a download folder or one the user chose before.
  std::optional<std::filesystem::path> inside_download_folders(std::string_view dir) const;
  // The download folder and every category's folder.
  std::vector<std::filesystem::path> category_folders() const;
  finish::Snooze snooze() const { return {complete_snoozed_until, complete_snoozed_to_restart}; }
};

}  // namespace skerrydownloadmanager::app
