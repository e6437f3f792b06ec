#pragma once
// The Scheduler window: a working copy of the queues and the download limits that the window
// edits, handed to the controller only as `Action` records.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/confirm.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/queue/queue.hpp"
#include "skerrydownloadmanager/scheduler/action.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace skerrydownloadmanager::scheduler {

// One queue's schedule as the window edits it: flags and texts as typed.
struct Form {
  bool start_on_startup = false;
  bool start_at_on = false;
  queue::TimeOfDay start_time{23, 0, 0};
  bool once = false;
  std::chrono::year_month_day once_date{};
  std::array<bool, 7> days{true, true, true, true, true, true, true};  // Sunday first
  bool wake = false;
  bool stop_at_on = false;
  queue::TimeOfDay stop_time{7, 30, 0};
  bool retries_on = false;
  std::string retries_text = "10";
  bool open_file_on = false;
  std::string open_file_text;
  bool hang_up = false;
  bool exit_when_done = false;
  bool turn_off_on = false;
  std::size_t turn_off_choice = 0;  // ShutDown, Sleep, Hibernate
  bool force_close = false;
  std::string files_at_once_text = "4";

  // `today` stands in for a missing or impossible single-start date.
  static Form of(const queue::Queue& queue, std::chrono::year_month_day today);
  // Writes the form into the queue; its name, items, kind and running flag stay.
  void apply_to(queue::Queue& queue) const;

  bool operator==(const Form&) const = default;
};

// An unsigned 32-bit decimal with one optional leading "+"; none for anything else.
std::optional<std::uint32_t> parse_u32(std::string_view text);

// The default name of the n-th queue.
std::string queue_name(std::size_t n);

// The date n months on, its day lowered until it exists.
std::chrono::year_month_day add_months(std::chrono::year_month_day date, int n);

// The first day the month calendar shows for the month: the week's first day on or before it.
std::chrono::year_month_day calendar_start(std::chrono::year_month_day month,
                                           std::uint8_t week_start);

// The sentence under a queue whose start wakes the computer.
std::string wake_note(std::chrono::year_month_day date, std::uint32_t seconds);

// Which picker segment holds the keyboard, and the digits typed into it.
struct Pickers {
  std::string typed;
  std::optional<std::string> focus;
  std::size_t segment = 0;

  bool operator==(const Pickers&) const = default;
};

// A list's selection and scroll, kept from frame to frame.
struct ListView {
  std::optional<std::size_t> selected_row;
  std::size_t scroll = 0;
  float wheel_rest = 0;
  bool reveal = false;

  bool operator==(const ListView&) const = default;
};

void close_pickers(tk::Ui& ui, Pickers& pickers);
void time_picker(tk::Ui& ui, tk::Rect rect, queue::TimeOfDay& time, bool enabled,
                 std::string_view id, Pickers& pickers);
void date_picker(tk::Ui& ui, tk::Rect& rect, std::chrono::year_month_day& date, bool enabled,
                 Pickers& pickers);

struct Scheduler {
  std::vector<queue::Queue> queues;
  std::vector<Form> forms;
  // The keys of the controller's queues the window copied or made.
  std::vector<std::uint64_t> held;
  std::string limits_mb_text;
  std::string limits_hours_text;
  Limits limits;
  std::pair<std::vector<queue::Queue>, Limits> applied;
  // By queue key: the ids as last seen in the controller.
  std::map<std::uint64_t, std::vector<std::uint64_t>> seen_items;
  std::size_t selected = 0;  // the number of queues: the "Download limits" row
  std::size_t tab = 0;       // 0 Schedule, 1 Files in the queue
  ListView tree;
  std::optional<std::string> name_prompt;
  std::optional<dialogs::Confirm> delete_confirm;
  std::size_t delete_index = 0;
  Pickers pickers;
  ListView files_view;
  bool raise = false;  // brought forward on the next frame

  static Scheduler make(const std::vector<queue::Queue>& live, const settings::Settings& s);
  // The edited result, fresh from the copy and the forms.
  std::pair<std::vector<queue::Queue>, Limits> state() const;
  bool edited() const { return state() != applied; }
  // Appends an Apply when the result differs from the last one handed over.
  void apply(std::vector<Action>& actions);
  void new_queue();
  // Takes in the downloads that joined or left the controller's queues since the last look.
  void sync(const std::vector<queue::Queue>& live);
  // Selects a queue (capped at the last) on a page, as the queue commands do.
  void open_on(std::size_t index, std::size_t page);
  // The controller gave the queues made here keys when it took `apply`, and now lists them
  // first in the same order.
  void keys_given(const Action::Apply& apply, const std::vector<queue::Queue>& live);

  // One frame of the window, its prompt and its question; false once it closed.
  bool show(tk::Ui& main, const std::vector<queue::Queue>& live,
            const std::vector<model::Item>& items, const std::optional<std::string>& wake_error,
            std::vector<Action>& actions);

  // The pages and the tree, drawn inside the window's body.
  void schedule_page(tk::Ui& ui, tk::Pos2 origin, float width,
                     const std::optional<std::string>& wake_error);
  void files_page(tk::Ui& ui, tk::Pos2 origin, float width, const std::vector<model::Item>& items);
  void limits_page(tk::Ui& ui, tk::Pos2 origin, float width);
  // True when the Delete key asked to delete the selected queue.
  bool queue_tree(tk::Ui& ui, tk::Pos2 origin, float width, bool blocked);
};

}  // namespace skerrydownloadmanager::scheduler
