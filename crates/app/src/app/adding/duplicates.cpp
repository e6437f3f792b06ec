// Addresses that are already in the list: add another, overwrite, bring the old one back, or
// hold the addition back and ask.
#include "skerrydownloadmanager/app/duplicates.hpp"

#include <algorithm>
#include <utility>

#include "app/core/app_log.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/app/held.hpp"
#include "skerrydownloadmanager/crash/crash.hpp"
#include "skerrydownloadmanager/model/texts.hpp"

namespace skerrydownloadmanager::app {
namespace {

// The first row with exactly this address text: case, a trailing slash and a fragment count.
std::vector<model::Item>::const_iterator duplicate_of(const std::vector<model::Item>& items,
                                                      std::string_view address) {
  return std::ranges::find_if(items,
                              [&](const model::Item& item) { return item.url.str() == address; });
}

// The id is kept instead of the iterator, because the row can be removed before the result is
// read.
struct Settled {
  DuplicateStep step;
  std::uint64_t id;
};

// The rule for an address: none when no row has it; else the step, with the replacing or the
// bringing back done.
std::optional<Settled> settle(App& app, std::string_view address) {
  const auto row = duplicate_of(app.list.items, address);
  if (row == app.list.items.end()) return std::nullopt;
  // Everything needed from the row is read before the switch: replace with false removes the row
  // through remove_downloads, and the iterator must not be used after that.
  const Settled settled{duplicate_step(model::finished_file_gone(row->status, row->dest),
                                       app.list.settings.duplicate_action),
                        row->id};
  // Only the steps that act on the old row do something here. AddAnother and Ask change nothing
  // and are left to the caller, which finds the step in the result.
  switch (settled.step) {
    case DuplicateStep::ReplaceGone:
      app.replace(settled.id, false);
      break;
    case DuplicateStep::Overwrite:
      // Nothing is deleted at this point. replace with true only fills overwrite_next_, which
      // take_overwrite later ties to the id of the new download.
      app.replace(settled.id, true);
      break;
    case DuplicateStep::BringBack:
      app.open_or_resume(settled.id);
      break;
    case DuplicateStep::AddAnother:
    case DuplicateStep::Ask:
      break;
  }
  return settled;
}

}  // namespace

// A missing finished file outranks the setting: gone with action 3 gives ReplaceGone, not
// BringBack. Without it, 1 to 3 map to their steps and any other number, such as 0 or 7, asks.
DuplicateStep duplicate_step(bool gone, std::uint8_t action) {
  if (gone) return DuplicateStep::ReplaceGone;
  switch (action) {
    case 1:
      return DuplicateStep::AddAnother;
    case 2:
      return DuplicateStep::Overwrite;
    case 3:
      return DuplicateStep::BringBack;
    default:
      return DuplicateStep::Ask;
  }
}

bool App::duplicate_gate(std::string_view address, const jvr_ipc::Command& command) {
  return duplicate_gate(address, Pending{command});
}

// True tells the caller to go on with the addition. False means it is dealt with: the old download
// was brought back, or the addition now waits inside a question.
bool App::duplicate_gate(std::string_view address, Pending pending) {
  // The flag works once: the exchange clears it, so an answered question skips one check and the
  // next address is checked again.
  if (std::exchange(frames.skip_duplicate_check, false)) return true;
  const auto settled = settle(*this, address);
  // The one return covers two cases: no row with the address gives true, a download brought back
  // gives false.
  if (!settled || settled->step == DuplicateStep::BringBack) return !settled;
  if (settled->step == DuplicateStep::Ask) {
    ask_duplicate(settled->id, std::move(pending));
    return false;
  }
  return true;
}

void App::duplicate_row(tk::Ui& ui) {
  bring_next_duplicate();
  if (!list.duplicate_shown) return;
  crash::window("duplicate");
  if (dialogs::is_open(list.duplicate_shown->dialog.show(ui))) return;
  resolve_duplicate();
  ui.request_repaint();
}

// Returns the id of the listed download that stands in for the address, or nothing when a new one
// is to be added. ReplaceGone and Overwrite also return nothing, after settle has done its part.
std::optional<std::uint64_t> App::duplicate_without_window(std::string_view address) {
  if (std::exchange(frames.skip_duplicate_check, false)) return std::nullopt;
  const auto settled = settle(*this, address);
  if (!settled) return std::nullopt;
  switch (settled->step) {
    case DuplicateStep::BringBack:
      return settled->id;
    case DuplicateStep::Ask:
      // Nobody is there to answer the question: the existing download stays as it is.
      log().info("the address is in the list already (download {}): kept", settled->id);
      return settled->id;
    default:
      return std::nullopt;
  }
}

void App::ask_duplicate(std::uint64_t id, Pending pending) {
  auto* row = item(id);
  DuplicateQuestion question{id, std::move(pending),
                             Duplicate{!row ? std::string() : row->file_name}};
  // One question is shown at a time; later ones line up in the order they came.
  if (!list.duplicate_shown) {
    windows.pending_windows.main = true;
    list.duplicate_shown = std::move(question);
  } else {
    list.duplicate_queue.emplace_back().emplace(std::move(question));
  }
}

void App::bring_next_duplicate() {
  // A question whose row has left the list is not shown; its addition is checked afresh. That
  // check can itself raise a question, which fills duplicate_shown and ends the loop.
  while (!list.duplicate_shown && !list.duplicate_queue.empty()) {
    DuplicateQuestion next = std::move(*list.duplicate_queue.front());
    list.duplicate_queue.pop_front();
    if (std::as_const(*this).item(next.id)) {
      list.duplicate_shown = std::move(next);
    } else {
      duplicate_again(std::move(next.pending));
    }
  }
}

void App::resolve_duplicate() {
  if (!list.duplicate_shown || list.duplicate_shown->dialog.state == Duplicate::State::Open) return;
  // The question is moved out and the slot emptied before the answer is acted on, since the calls
  // below can raise a new question that needs the slot.
  DuplicateQuestion question = std::move(*list.duplicate_shown);
  list.duplicate_shown.reset();
  if (question.dialog.state == Duplicate::State::Cancelled) return;
  // The row may have been removed while the question stood open. The answer then refers to
  // nothing, so the address goes through the rule again.
  if (!std::as_const(*this).item(question.id)) {
    duplicate_again(std::move(question.pending));
    return;
  }
  // Choice 3 resumes the old download and drops the addition. Choice 2 registers the overwrite and
  // falls through to the adding below, as does any other choice.
  switch (question.dialog.choice) {
    case 3:
      open_or_resume(question.id);
      return;
    case 2:
      replace(question.id, true);
      break;
    default:
      break;
  }
  if (auto* command = std::get_if<jvr_ipc::Command>(&question.pending.what)) {
    frames.skip_duplicate_check = true;
    handle_command(std::move(*command));
    // Cleared again in case the command never reached the check; a flag left set would let the
    // next unrelated address pass unasked.
    frames.skip_duplicate_check = false;
  } else if (auto* video = std::get_if<PendingVideo>(&question.pending.what)) {
    frames.skip_duplicate_check = true;
    (void)add_video_checked(std::move(video->add), video->start);
    frames.skip_duplicate_check = false;
  } else {
    open_file_info(std::get<NewUrl>(std::move(question.pending.what)), {});
  }
}

void App::duplicate_again(Pending pending) {
  if (auto* command = std::get_if<jvr_ipc::Command>(&pending.what)) {
    handle_command(std::move(*command));
    return;
  }
  if (auto* video = std::get_if<PendingVideo>(&pending.what)) {
    (void)add_video_checked(std::move(video->add), video->start);
    return;
  }
  NewUrl address = std::get<NewUrl>(std::move(pending.what));
  if (!std::exchange(frames.skip_duplicate_check, false)) {
    // A bare address applies the rule here itself, with the settings now in force, and can end up
    // as a new question.
    const auto settled = settle(*this, address.url.str());
    if (settled && settled->step == DuplicateStep::BringBack) return;
    if (settled && settled->step == DuplicateStep::Ask) {
      ask_duplicate(settled->id, Pending{std::move(address)});
      return;
    }
  }
  open_file_info(std::move(address), {});
}

}  // namespace skerrydownloadmanager::app
