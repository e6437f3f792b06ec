// Requests that wait for an answer: one JSON line each.
#include <algorithm>
#include <cstdint>
#include <unordered_set>

#include <asio/strand.hpp>

#include "app/core/debug_text.hpp"
#include "app/outside/error_line.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/disk/probe.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/command.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/dialogs/turn_off.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace api = jvr_ipc::api;

// On the blocking pool, given up after the probe's limit: a dead network drive never hangs it.
asio::awaitable<void> measure_into(std::shared_ptr<FreeSpace> slot, std::filesystem::path folder) {
  const auto volume = co_await jvr_engine::disk::probe(std::move(folder));
  std::lock_guard lock(slot->lock);
  if (volume) slot->bytes = volume->free;
}

// Bytes per second as a whole number: negative gives 0, too large the largest.
std::uint64_t whole_rate(double rate) {
  if (!(rate > 0)) return 0;
  if (rate >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(rate);
}

}  // namespace

// The last measured free space of the downloads' disk; a new measurement starts on a blocking
// worker when there was none yet or the last began 10 seconds ago or more.
std::optional<std::uint64_t> App::measure_free_space() const {
  constexpr auto kRemeasure = std::chrono::seconds(10);
  const auto now = Clock::now();
  std::optional<std::uint64_t> last;
  bool start = false;
  {
    std::lock_guard lock(work.free_space_slot->lock);
    last = work.free_space_slot->bytes;
    if (!work.free_space_slot->measured || now - *work.free_space_slot->measured >= kRemeasure) {
      work.free_space_slot->measured = now;
      start = true;
    }
  }
  if (start && links.runtime) {
    // A measurement that throws leaves the last one standing, as one that found no volume.
    kiln_tasks::spawn(asio::make_strand(links.runtime->context()), "free space",
                      measure_into(work.free_space_slot,
                                   model::category_folder(model::Category{}, list.download_dir.path,
                                                          list.settings.category_dirs)),
                      jvr_crash::logs::log_fault);
  }
  return last;
}

std::string App::answer(const jvr_ipc::Command& command) {
  // Pairing is the user's own act at this computer: the automation switch does not guard it.
  if (command.pair && !command.from_remote) return pair_answer(work.remote);
  if (!command.from_remote) {
    if (command.video_lookup || command.video_poll || command.video_pick) {
      return api::line(quality_menu(command));
    }
    if (command.api) {
      list.settings.automation_api = *command.api;
      links.list_dirty = true;
      return api::line(api::ApiAnswer{*command.api});
    }
    if (!list.settings.automation_api) {
      return error_line("the automation API is off (skerrydownloadmanager-cli api on)", "api-off");
    }
  } else if (!list.settings.remote_on) {
    return error_line("the remote control is off", "remote-off");
  } else if (command.url || command.torrent_file) {
    return remote_add(command);
  }

  if (!command.action) {
    if (command.query == "list") return list_answer();
    return error_line("unknown query " +
                      (command.query ? "Some(" + debug_quoted(*command.query) + ")" : "None"));
  }
  const std::string& action = *command.action;
  if (action == jvr_ipc::action::add) return add_answer(command);
  if (action == jvr_ipc::action::start_queue || action == jvr_ipc::action::stop_queue) {
    // Without a name the main queue is meant.
    const auto it = command.queue
                        ? std::ranges::find(list.queues, *command.queue, &queue::Queue::name)
                        : list.queues.begin();
    if (it == list.queues.end()) return error_line("no such queue", "unknown-queue");
    const auto index = static_cast<std::size_t>(it - list.queues.begin());
    if (action == jvr_ipc::action::start_queue) {
      start_queue(index);
    } else {
      stop_queue(index);
      // Stopping is the one way to call a queue's work off from outside; its turn-off goes too.
      cancel_turn_off();
    }
    links.list_dirty = true;
    return api::line(api::ActAnswer{});
  }
  if (action == jvr_ipc::action::pause || action == jvr_ipc::action::start ||
      action == jvr_ipc::action::remove || action == jvr_ipc::action::remove_with_files) {
    return act_answer(action, command.ids);
  }
  return error_line("unknown action " + debug_quoted(action));
}

std::string App::act_answer(const std::string& action, const std::vector<std::uint64_t>& ids) {
  api::ActAnswer out;
  const bool files = action == jvr_ipc::action::remove_with_files || list.settings.delete_files_too;
  const bool removing =
      action == jvr_ipc::action::remove || action == jvr_ipc::action::remove_with_files;
  auto skip = [&](std::uint64_t id, std::string why) {
    out.skipped.push_back({id, std::move(why)});
  };
  // Thousands of ids: each looked up in one index of the list, the removals made in one pass.
  const auto at = positions();
  std::unordered_set<std::uint64_t> leaving_once;
  std::vector<std::uint64_t> leaving;
  for (const std::uint64_t id : ids) {
    const auto found = at.find(id);
    model::Item* it = found == at.end() ? nullptr : &list.items[found->second];
    // An id asked for twice is gone by its second turn.
    if (it && removing && !it->live && !leaving_once.insert(id).second) it = nullptr;
    if (!it) {
      skip(id, "no such download");
    } else if (it->live) {
      if (action == jvr_ipc::action::pause) {
        it->live->job.cancel();
        mark_changed(*it);
        frames.held.insert(id);
        out.done.push_back(id);
      } else if (action == jvr_ipc::action::start) {
        skip(id, "already running");
      } else {
        skip(id, "running: pause it first");
      }
    } else if (action == jvr_ipc::action::pause) {
      skip(id, "not running");
    } else if (action == jvr_ipc::action::start) {
      if (!it->can_start()) {
        skip(id, "complete");
      } else {
        start(id, false);
        out.done.push_back(id);
      }
    } else {
      leaving.push_back(id);
      out.done.push_back(id);
    }
  }
  // As in the window, the user's choice to take the files along holds for a plain remove.
  if (!leaving.empty()) take_off(leaving, files);
  return api::line(out);
}

std::string App::add_answer(const jvr_ipc::Command& request) {
  // Torrents take the road of every other outside add; only addresses are the API's own.
  jvr_ipc::Command command = request;
  if (auto torrent = outside_torrent(command, std::nullopt, 0)) return std::move(*torrent);
  auto address = address_of(command);
  if (!address) {
    return error_line(
        "that address can't be downloaded: it takes http, https, ftp and ftps "
        "addresses",
        "bad-url");
  }
  std::optional<std::filesystem::path> folder;
  if (command.dir) {
    folder = list.inside_download_folders(*command.dir);
    if (!folder) {
      return error_line(
          "the folder " + debug_quoted(*command.dir) + " is not inside the download folders",
          "bad-folder");
    }
  }
  const std::uint64_t id = add_address(*address, command, folder, "from automation");
  if (command.later) {
    queue_later({id}, false);
  } else {
    start(id, false);
  }
  return api::line(api::AddAnswer::added(id));
}

std::string App::list_answer() const {
  api::ListAnswer out;
  double total = 0;
  for (const auto& item : list.items) {
    api::DownloadInfo info;
    info.id = item.id;
    info.file = item.file_name;
    // Never a user name or password, whoever asks.
    info.url = model::split_login(item.url).first.str();
    info.path = item.dest.string();
    info.status = std::string(model::to_string(item.status));
    info.size = item.size;
    info.downloaded = item.downloaded;
    if (item.live) {
      info.speed = whole_rate(item.live->speed);
      total += item.live->speed > 0 ? item.live->speed : 0;
    }
    info.added = item.added;
    info.category = item.category.key();
    if (item.status == model::Status::Error) info.error = item.error;
    out.downloads.push_back(std::move(info));
  }
  out.speed = whole_rate(total);
  for (const auto& q : list.queues)
    out.queues.push_back({q.name, q.running, q.items});
  for (const auto& c : model::Category::all())
    out.categories.push_back({c.key(), c.label()});
  out.free = measure_free_space();
  if (frames.turn_off) {
    const Clock::duration left = frames.turn_off->deadline - Clock::now();
    out.turn_off =
        api::TurnOffInfo{.action = std::string(queue::to_string(frames.turn_off->action)),
                         .seconds = dialogs::seconds_shown(left),
                         .force = frames.turn_off->force};
  }
  return api::line(out);
}

}  // namespace skerrydownloadmanager::app
