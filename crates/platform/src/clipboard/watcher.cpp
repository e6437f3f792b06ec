#include <string_view>
#include <utility>

#include "jvr_platform/clipboard.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform::clipboard {
namespace {

// The last text seen: unknown (nothing read since watching began), none, or a text.
struct Unknown {};
using Seen = std::variant<Unknown, std::monostate, std::string>;

}  // namespace

Watcher::Watcher(Reader& reader, std::shared_ptr<Source> source, Timing timing, Log log)
    : reader_(reader), source_(std::move(source)), timing_(timing), log_(std::move(log)) {}

Watcher::~Watcher() {
  if (thread_.joinable()) {
    thread_.request_stop();
    cv_.notify_all();
    thread_.join();
  }
}

void Watcher::watch(bool on) {
  // Off and on again between two looks still forgets the last text.
  if (watching_.exchange(on) != on && on) ++turned_on_;
  if (!on) return;
  // Without the thread copied links aren't offered.
  std::call_once(started_, [&] {
    thread_ = kiln_tasks::start_thread("clipboard watch", told_to(log_),
                                       [this](std::stop_token stop) { run(stop); });
  });
}

std::optional<std::string> Watcher::copied() {
  std::lock_guard lock(mutex_);
  return std::exchange(copied_, std::nullopt);
}

void Watcher::set_ui_pass(UiPass pass) {
  std::lock_guard lock(mutex_);
  ui_pass_ = std::move(pass);
}

void Watcher::run(std::stop_token stop) {
  std::optional<std::uint64_t> recorded;
  Seen last = Unknown{};
  std::uint64_t turned_on = 0;
  const auto sleep = [&](std::chrono::milliseconds d) {
    std::unique_lock lock(mutex_);
    return !cv_.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
  };
  while (sleep(timing_.period)) {
    if (!watching_ || turned_on != turned_on_) {
      recorded.reset();
      last = Unknown{};
      turned_on = turned_on_;
      if (!watching_) continue;
    }
    const std::uint64_t sequence = source_->sequence();
    if (recorded == sequence && !std::holds_alternative<Unknown>(last)) continue;
    const std::uint64_t ticket = reader_.ask_quietly();
    std::optional<Answer> got;
    for (auto waited = std::chrono::milliseconds(0); waited < timing_.limit;
         waited += timing_.poll) {
      Answer a = reader_.answer(ticket);
      if (!std::holds_alternative<Pending>(a)) {
        got = std::move(a);
        break;
      }
      if (!sleep(timing_.poll)) return;
    }
    // No answer in time: keep the old sequence, so the next look tries again.
    if (!got) continue;
    // Switched off, or off and on, during the read: this text belongs to the old watch.
    if (!watching_ || turned_on != turned_on_) continue;
    recorded = sequence;
    if (std::holds_alternative<Unknown>(last) && log_)
      log_(LogLevel::Info, "clipboard: watching for copied links");
    const auto& text = std::get<std::optional<std::string>>(*got);
    if (!text) {
      last = std::monostate{};
      continue;
    }
    std::string now = std::string(kiln_text::trim_ascii(*text));
    const bool first = std::holds_alternative<Unknown>(last);
    const bool same =
        std::holds_alternative<std::string>(last) && std::get<std::string>(last) == now;
    if (!first && !same) {
      UiPass pass;
      {
        std::lock_guard lock(mutex_);
        copied_ = now;
        pass = ui_pass_;
      }
      if (pass) pass();
    }
    last = std::move(now);
  }
}

}  // namespace jvr_platform::clipboard
