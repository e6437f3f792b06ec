// Requests that wait for an answer: one JSON line each.
#include <algorithm>
#include <cstdio>

#include "jvr_ipc/api.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/model/category.hpp"

namespace skerrydownloadmanager::app {
namespace {

namespace api = jvr_ipc::api;

std::string error_line(std::string error, std::string code = {}) {
  return api::line(api::ErrorAnswer{std::move(error), std::move(code)});
}

// A text in double quotes with its quotes, backslashes and control characters escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
          out += buf;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace

std::string App::answer(const jvr_ipc::Command& command) {
  if (!command.from_remote) {
    if (command.video_lookup || command.video_poll || command.video_pick) {
      return error_line("video look-ups are not available in this build", "unsupported");
    }
    // No remote-control server runs in this build, so there is nothing to pair with.
    if (command.pair) return error_line("the remote control is off", "remote-off");
    if (command.api) {
      settings.automation_api = *command.api;
      list_dirty = true;
      return api::line(api::ApiAnswer{*command.api});
    }
    if (!settings.automation_api) {
      return error_line("the automation API is off (skerrydownloadmanager-cli api on)", "api-off");
    }
  } else if (!settings.remote_on) {
    return error_line("the remote control is off", "remote-off");
  } else if (command.url || command.torrent_file) {
    return error_line("adding downloads from the remote control is not available in this build",
                      "unsupported");
  }

  if (!command.action) {
    if (command.query == "list") return list_answer();
    return error_line("unknown query " +
                      (command.query ? "Some(" + debug_quoted(*command.query) + ")" : "None"));
  }
  const std::string& action = *command.action;
  if (action == "start_queue" || action == "stop_queue") {
    auto it = std::ranges::find_if(
        queues, [&](const queue::Queue& q) { return command.queue && q.name == *command.queue; });
    if (it == queues.end()) return error_line("no such queue", "unknown-queue");
    it->running = action == "start_queue";
    list_dirty = true;
    return api::line(api::ActAnswer{});
  }
  if (action == "pause" || action == "start" || action == "remove" || action == "delete") {
    api::ActAnswer out;
    for (const std::uint64_t id : command.ids) {
      auto it = std::ranges::find(items, id, &model::Item::id);
      if (it == items.end()) {
        out.skipped.push_back({id, "no such download"});
      } else if (action == "pause") {
        out.skipped.push_back({id, "not running"});  // nothing runs in this build
      } else if (action == "start") {
        out.skipped.push_back({id, it->can_start()
                                       ? "starting downloads is not available in this build"
                                       : "complete"});
      } else if (action == "remove") {
        items.erase(it);
        for (auto& q : queues)
          std::erase(q.items, id);
        list_dirty = true;
        out.done.push_back(id);
      } else {
        out.skipped.push_back({id, "deleting files is not available in this build"});
      }
    }
    return api::line(out);
  }
  return error_line("unknown action " + debug_quoted(action));
}

std::string App::list_answer() const {
  api::ListAnswer out;
  for (const auto& item : items) {
    api::DownloadInfo info;
    info.id = item.id;
    info.file = item.file_name;
    // A row's address never holds a password (that lives in its login), so every caller
    // gets it as stored.
    info.url = item.url.str();
    info.path = item.dest.string();
    info.status = std::string(model::to_string(item.status));
    info.size = item.size;
    info.downloaded = item.downloaded;
    info.added = item.added;
    info.category = item.category.key();
    if (item.status == model::Status::Error) info.error = item.error;
    out.downloads.push_back(std::move(info));
  }
  for (const auto& q : queues)
    out.queues.push_back({q.name, q.running, q.items});
  for (const auto& c : model::Category::all())
    out.categories.push_back({c.key(), c.label()});
  {
    std::lock_guard lock(free_space_slot->lock);
    out.free = free_space_slot->bytes;
  }
  return api::line(out);
}

}  // namespace skerrydownloadmanager::app
