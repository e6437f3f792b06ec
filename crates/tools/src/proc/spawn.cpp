#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_tools/proc.hpp"
#include "jvr_tools/workdir.hpp"
#include "kiln_tasks/thread.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

extern char** environ;

namespace jvr_tools::proc {
namespace {

constexpr std::size_t tail_lines = 20;
constexpr std::size_t warning_entries = 50;
// A helper that writes one endless line keeps only its start.
constexpr std::size_t longest_line = 64 * 1024;

bool mentions(const Command& command, std::string_view name) {
  return std::ranges::any_of(command.env, [&](const auto& change) { return change.first == name; });
}

void keep_line(StderrLines& lines, std::string raw) {
  if (raw.ends_with('\r')) raw.pop_back();
  std::string line = kiln_text::lossy_utf8(raw);
  if (line.starts_with("WARNING:")) {
    std::lock_guard lock(lines.warnings_lock);
    if (lines.warnings.size() < warning_entries)
      lines.warnings.emplace_back(kiln_text::trim_unicode(std::string_view(line).substr(8)));
  }
  std::lock_guard lock(lines.tail_lock);
  if (lines.tail.size() == tail_lines) lines.tail.pop_front();
  lines.tail.push_back(std::move(line));
}

// Reads to the very end, whatever the bytes: a reader that stopped early would leave the
// helper to die of SIGPIPE and lose the "ERROR:" line it ends with.
void read_stderr(jvr_platform::UniqueFd pipe, std::shared_ptr<StderrLines> lines) {
  std::string partial;
  char buffer[8192];
  while (true) {
    const ssize_t got = ::read(pipe.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const auto feed = chunk.find('\n');
      const auto part = chunk.substr(0, feed);
      if (partial.size() < longest_line)
        partial.append(part.substr(0, longest_line - partial.size()));
      if (feed == std::string_view::npos) break;
      keep_line(*lines, std::exchange(partial, {}));
      chunk.remove_prefix(feed + 1);
    }
  }
  if (!partial.empty()) keep_line(*lines, std::move(partial));
  lines->done.store(true);
}

// What a helper writes as it fails to get memory: Python's, C's and C++'s words, V8's.
bool out_of_memory(std::string_view line) {
  line = kiln_text::trim_unicode(line);
  return line.starts_with("MemoryError") || line.find("Cannot allocate memory") != line.npos ||
         line.find("std::bad_alloc") != line.npos || line.find("Fatal process OOM") != line.npos ||
         line.find("Out of memory") != line.npos || line.find("out of memory") != line.npos;
}

std::string_view without_prefixes(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix))
    text.remove_prefix(prefix.size());
  return text;
}

}  // namespace

void with_usable_path(Command& command) {
  std::optional<std::string> path;
  const auto own =
      std::ranges::find_if(command.env, [](const auto& c) { return c.first == "PATH"; });
  if (own != command.env.end()) {
    if (!own->second) return;
    path = own->second;
  } else if (const char* inherited = ::getenv("PATH")) {
    path = inherited;
  }
  if (!path) return;
  auto joined = jvr_platform::join_search_path(
      jvr_platform::usable_dirs(jvr_platform::split_search_path(*path)));
  std::erase_if(command.env, [](const auto& c) { return c.first == "PATH"; });
  command.env.emplace_back("PATH", std::move(joined));
}

Result<Spawned> spawn(Command command, std::string_view tool) {
  for (const std::string& arg : command.args)
    if (!safe(arg)) return std::unexpected(ProcError(ProcError::BadArgument{}));
  with_usable_path(command);
  const auto defaults = helper_bounds();
  if (!command.bounds.address_space) command.bounds.address_space = defaults.address_space;
  if (!command.bounds.cpu_seconds) command.bounds.cpu_seconds = defaults.cpu_seconds;
  const jvr_platform::TreeBounds bounds = command.bounds;
  if (const auto& work = workdir::folders().work) {
    if (!command.cwd) command.cwd = *work;
    for (std::string_view name : {"TMPDIR", "TEMP", "TMP"})
      if (!mentions(command, name)) command.env.emplace_back(std::string(name), work->string());
  }
  auto child = jvr_platform::ProcessTree::start(command);
  if (!child) return std::unexpected(ProcError(ProcError::Start{std::string(tool), child.error()}));
  auto lines = std::make_shared<StderrLines>();
  auto pipe = child->take_stderr();
  if (!pipe) {
    lines->done.store(true);
  } else {
    // Not kept: it ends with the last writer of the pipe, the helper or what it started. One
    // that throws, or gets no thread, has read all it will.
    auto failed = [lines](const kiln_tasks::Fault& fault) {
      jvr_crash::logs::log_fault(fault);
      lines->done.store(true);
    };
    kiln_tasks::start_detached("helper stderr", std::move(failed), read_stderr, std::move(pipe),
                               lines);
  }
  return Spawned(std::move(*child), std::string(tool), std::move(lines), bounds);
}

void Spawned::settle() const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!lines_->done.load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::vector<std::string> Spawned::warnings() const {
  std::lock_guard lock(lines_->warnings_lock);
  return lines_->warnings;
}

ProcError Spawned::failure() {
  // Reaped, so that the memory it held is known.
  child_.kill();
  settle();
  std::lock_guard tail_lock(lines_->tail_lock);
  const auto& tail = lines_->tail;
  using Why = ProcError::Stopped::Why;
  const auto signal = child_.end_signal();
  if (signal == SIGXCPU && bounds_.cpu_seconds)
    return ProcError(ProcError::Stopped{tool_, Why::Cpu, *bounds_.cpu_seconds});
  // The last words of a helper refused memory name the refusal, never the bound behind it.
  // yt-dlp's own words for a refused allocation are an empty "ERROR:" line; what it held then
  // tells instead.
  const auto peak = child_.peak_bytes();
  if (bounds_.address_space &&
      (std::ranges::any_of(tail, out_of_memory) ||
       (peak && *peak + *bounds_.address_space / 8 >= *bounds_.address_space)))
    return ProcError(ProcError::Stopped{tool_, Why::Memory, *bounds_.address_space >> 20});
  if (signal) return ProcError(ProcError::Stopped{tool_, Why::Signal, std::uint64_t(*signal)});
  std::string message = "it stopped without saying why";
  if (!tail.empty()) {
    const auto error = std::find_if(tail.rbegin(), tail.rend(), [](const std::string& line) {
      return line.starts_with("ERROR:");
    });
    const std::string& line = error != tail.rend() ? *error : tail.back();
    message = kiln_text::trim_unicode(without_prefixes(line, "ERROR:"));
  }
  std::lock_guard warnings_lock(lines_->warnings_lock);
  auto hint_in = [&](std::string_view text) {
    return cookie_trouble(text) && text != message && message.find(text) == std::string::npos;
  };
  std::optional<std::string> hint;
  for (const std::string& warning : lines_->warnings)
    if (!hint && hint_in(warning)) hint = warning;
  for (const std::string& line : tail) {
    if (hint) break;
    const auto text =
        kiln_text::trim_unicode(without_prefixes(without_prefixes(line, "ERROR:"), "WARNING:"));
    if (hint_in(text)) hint = std::string(text);
  }
  if (hint) message += " (" + *hint + ")";
  return ProcError(ProcError::Failed{tool_, std::move(message)});
}

}  // namespace jvr_tools::proc
