/*
 * Builds the formatter that turns a log event into one line, and names the calling thread for it.
 * line_formatter() ties three custom flags, for level, thread and message, into an spdlog pattern.
 * The thread flag asks thread_label() while it formats, so formatting must run on the thread that
 * logged the event. The widest name and the next thread number are process-wide, shared by all
 * copies of the formatter.
 */
#include "jvr_crash/logs/lines.hpp"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>

#include "kiln_text/visible.hpp"

namespace jvr_crash::logs {
namespace {

// Only grows, so lines written before a longer name appeared keep their narrower padding.
std::atomic<std::size_t> widest_name{0};
// Starts at 2 because the first thread is "main" and takes no number.
std::atomic<std::uint64_t> next_thread_number{2};

std::string own_name() {
  // Linux limits a thread name to 15 characters and the closing zero.
  char name[16] = {};
  if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0) return {};
  return name;
}

// A new thread starts with the name of the thread that made it; only a name of its own
// counts, so the first thread's name marks one that gave none.
const std::string& first_thread_name() {
  static const std::string name = [] {
    char buf[16] = {};
    // This file holds the first thread's name whichever thread reads it.
    std::FILE* comm = std::fopen("/proc/self/comm", "r");
    if (!comm) return std::string();
    const bool ok = std::fgets(buf, sizeof buf, comm) != nullptr;
    std::fclose(comm);
    if (!ok) return std::string();
    std::string text(buf);
    // A name of 15 characters fills the buffer before its newline is read, so the newline may be
    // absent.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }();
  return name;
}

class LevelFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    // Stays for err and for critical, which have no case of their own.
    const char* text = "ERROR";
    switch (msg.level) {
      case spdlog::level::trace:
        text = "TRACE";
        break;
      case spdlog::level::debug:
        text = "DEBUG";
        break;
      case spdlog::level::info:
        text = " INFO";
        break;
      case spdlog::level::warn:
        text = " WARN";
        break;
      default:
        break;
    }
    // Copies exactly five characters, so every text above must have that length.
    dest.append(text, text + 5);
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<LevelFlag>();
  }
};

class ThreadFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg&, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string name = thread_label();
    std::size_t width = widest_name.load();
    // A failed exchange reloads width, so the loop ends once this name is stored or another thread
    // has stored one at least as long.
    while (name.size() > width && !widest_name.compare_exchange_weak(width, name.size())) {
    }
    // After a successful exchange width still holds the old value. With a widest name of 10,
    // "main" gets six spaces.
    width = std::max(width, name.size());
    for (std::size_t i = name.size(); i < width; ++i)
      dest.push_back(' ');
    dest.append(name.data(), name.data() + name.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<ThreadFlag>();
  }
};

// The logged text as a reader of the file may be shown it: one line, no terminal control, no
// broken byte (kiln_text::visible). The program's own words pass as they are.
class MessageFlag final : public spdlog::custom_flag_formatter {
 public:
  void format(const spdlog::details::log_msg& msg, const std::tm&,
              spdlog::memory_buf_t& dest) override {
    const std::string_view text(msg.payload.data(), msg.payload.size());
    if (!kiln_text::may_need_escape(text)) {
      dest.append(text.data(), text.data() + text.size());
      return;
    }
    const std::string shown = kiln_text::visible(text);
    dest.append(shown.data(), shown.data() + shown.size());
  }
  std::unique_ptr<custom_flag_formatter> clone() const override {
    return std::make_unique<MessageFlag>();
  }
};

}  // namespace

std::string thread_label() {
  if (::syscall(SYS_gettid) == ::getpid()) return "main";
  std::string name = own_name();
  if (!name.empty() && name != first_thread_name()) return name;
  // Drawn at a thread's first unnamed call and kept for its life, so all its lines carry the same
  // number.
  thread_local const std::uint64_t number = next_thread_number.fetch_add(1);
  return fmt::format("ThreadId({:02})", number);
}

std::unique_ptr<spdlog::formatter> line_formatter() {
  auto formatter =
      std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::utc, "\n");
  // The flags must be added before set_pattern(), which compiles the pattern with the flags known
  // by then.
  formatter->add_flag<LevelFlag>('*')
      .add_flag<ThreadFlag>('&')
      .add_flag<MessageFlag>('~')
      .set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %* %& %n: %~");
  return formatter;
}

}  // namespace jvr_crash::logs
