/*
 * Keeps the process's loggers, their filter and the one sink they share, and connects that sink to
 * the writer thread. logger() makes loggers on demand, before or after init(); until init()
 * attaches a Rolling, the sink drops whatever passes their levels. An event is formatted on the
 * calling thread and queued as a string, and flush() waits on that same queue.
 */
#include "jvr_crash/logs/logs.hpp"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include <spdlog/sinks/base_sink.h>

#include "jvr_crash/logs/filter.hpp"
#include "jvr_crash/logs/lines.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_crash::logs {
namespace {

class LineSink final : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void attach(Rolling rolling) {
    // The base sink holds this mutex around sink_it_() too, so no event sees a half-set rolling_.
    std::lock_guard lock(mutex_);
    if (!rolling_) rolling_ = std::move(rolling);
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    if (!rolling_) return;
    spdlog::memory_buf_t line;
    formatter_->format(msg, line);
    if (!rolling_->write(std::string(line.data(), line.size()))) {
      // spdlog's logger catches this and hands it to its error handler, so the code that logs
      // carries on.
      throw spdlog::spdlog_ex("the log's thread is gone");
    }
  }
  void flush_() override {}

 private:
  std::optional<Rolling> rolling_;
};

// The lock guards the filter, the loggers and the slot; the sink has its own mutex.
struct Shared {
  std::mutex lock;
  std::shared_ptr<LineSink> sink = [] {
    auto sink = std::make_shared<LineSink>();
    sink->set_formatter(line_formatter());
    return sink;
  }();
  std::vector<Directive> filter = default_directives();
  std::map<std::string, std::shared_ptr<spdlog::logger>, std::less<>> loggers;
  std::optional<Rolling> slot;
};

Shared& shared() {
  // Loggers are used until the very end of the process, from any thread.
  static Shared* state = new Shared;
  return *state;
}

std::vector<Directive> filter_from_env() {
  const char* text = std::getenv("JVR_LOG");
  if (!text || !kiln_text::valid_utf8(text)) return default_directives();
  return parse_directives(text).value_or(default_directives());
}

}  // namespace

void init(const std::filesystem::path& data, const char* name) {
  const std::filesystem::path folder = dir(data);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return;
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  auto inner = Inner::open(folder, name);
  if (!inner) return;
  auto rolling = Rolling::over(std::move(*inner), name);
  if (!rolling) return;

  Shared& s = shared();
  std::lock_guard lock(s.lock);
  // The first set-up wins. A later one drops its only sender here, which ends the writer thread it
  // had started.
  if (s.slot) return;
  s.slot = *rolling;
  s.filter = filter_from_env();
  // Loggers made before this point got their level from the default list.
  for (auto& [target, logger] : s.loggers)
    logger->set_level(level_for(s.filter, target));
  s.sink->attach(*rolling);
}

void flush(std::chrono::seconds limit) {
  std::optional<Rolling> rolling;
  {
    Shared& s = shared();
    std::lock_guard lock(s.lock);
    // Copied out so that the wait below does not hold the lock that logger() needs.
    rolling = s.slot;
  }
  if (rolling) rolling->flush(limit);
}

spdlog::logger& logger(std::string_view target) {
  Shared& s = shared();
  std::lock_guard lock(s.lock);
  auto it = s.loggers.find(target);
  if (it == s.loggers.end()) {
    auto made = std::make_shared<spdlog::logger>(std::string(target), s.sink);
    made->set_level(level_for(s.filter, target));
    it = s.loggers.emplace(std::string(target), std::move(made)).first;
  }
  // The reference stays valid because no logger is ever removed from the map.
  return *it->second;
}

}  // namespace jvr_crash::logs
