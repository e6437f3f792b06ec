#include <cstdlib>
#include <string_view>

#include "jvr_platform/clipboard.hpp"
#include "kiln_tasks/thread.hpp"

namespace jvr_platform::clipboard {

Reader::Reader(std::shared_ptr<Source> source, Log log)
    : source_(std::move(source)), log_(std::move(log)) {
  // Without the thread every ticket stays pending: dialogs simply get no prefill.
  thread_ = kiln_tasks::start_thread("clipboard read", told_to(log_),
                                     [this](std::stop_token stop) { run(stop); });
}

Reader::~Reader() {
  if (thread_.joinable()) {
    thread_.request_stop();
    asked_cv_.notify_all();
    thread_.join();
  }
}

std::uint64_t Reader::give_ticket(bool wake) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(mutex_);
    ticket = ++asked_;
    if (wake) wake_ticket_ = ticket;
  }
  asked_cv_.notify_one();
  return ticket;
}

std::uint64_t Reader::ask() {
  return give_ticket(true);
}

std::uint64_t Reader::ask_quietly() {
  return give_ticket(false);
}

Answer Reader::answer(std::uint64_t ticket) const {
  std::lock_guard lock(mutex_);
  if (answered_ < ticket) return Pending{};
  return text_;
}

void Reader::when_answered(std::uint64_t ticket,
                           std::function<void(std::optional<std::string>)> fn) {
  std::unique_lock lock(mutex_);
  if (answered_ >= ticket) {
    auto text = text_;
    lock.unlock();
    fn(std::move(text));
    return;
  }
  waiters_.push_back({ticket, std::move(fn)});
}

void Reader::set_ui_pass(UiPass pass) {
  std::lock_guard lock(mutex_);
  ui_pass_ = std::move(pass);
}

void Reader::run(std::stop_token stop) {
  for (;;) {
    std::uint64_t n = 0;
    {
      std::unique_lock lock(mutex_);
      if (!asked_cv_.wait(lock, stop, [&] { return asked_ != answered_; })) return;
      n = asked_;
    }
    // Asks that arrive during the read are served together by the next one.
    std::optional<std::string> text = source_->text();
    std::vector<Waiter> due;
    bool wake = false;
    UiPass pass;
    {
      std::lock_guard lock(mutex_);
      text_ = text;
      wake = wake_ticket_ > answered_;
      answered_ = n;
      for (auto it = waiters_.begin(); it != waiters_.end();) {
        if (it->ticket <= n) {
          due.push_back(std::move(*it));
          it = waiters_.erase(it);
        } else {
          ++it;
        }
      }
      pass = ui_pass_;
    }
    for (Waiter& w : due)
      w.fn(text);
    if (wake && pass) pass();
  }
}

std::optional<std::optional<std::string>> Prefill::answer() {
  if (!reader_) return std::nullopt;
  Answer a = reader_->answer(ticket_);
  if (std::holds_alternative<Pending>(a)) return std::nullopt;
  reader_ = nullptr;
  return std::get<std::optional<std::string>>(std::move(a));
}

}  // namespace jvr_platform::clipboard
