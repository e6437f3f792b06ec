#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "jvr_crash/report/report.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_crash::report {
namespace {

constexpr std::size_t kLogLines = 150;

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Beside the dump, replacing an earlier report of it; the user's alone either way.
void write_beside(const std::filesystem::path& path, std::string_view text) {
  kiln_os::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!fd) return;
  ::fchmod(fd.get(), 0600);
  write_all(fd.get(), text);
}

std::filesystem::path write_report(const Sources& sources, Kind kind, std::string_view text) {
  if (sources.dump) {
    std::filesystem::path path = *sources.dump;
    path.replace_extension("txt");
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    write_beside(path, text);
    return path;
  }
  const std::filesystem::path folder = monitor::crashes_dir(sources.data);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::string stem = monitor::stem(kind, sources.now);
  auto file = monitor::create_new(folder, stem, ".txt");
  if (!file) return folder / (stem + ".txt");
  write_all(file->fd.get(), text);
  return file->path;
}

}  // namespace

Sources Sources::here(std::filesystem::path data) {
  Sources sources;
  sources.data = std::move(data);
  sources.now = std::chrono::system_clock::now();
  if (const char* home = std::getenv("HOME"); home != nullptr && kiln_text::valid_utf8(home)) {
    sources.home = home;
  }
  return sources;
}

const Thread* Made::frozen_window_thread() const {
  if (kind != Kind::Freeze || !analysis || !notes.freeze) return nullptr;
  return window_thread(*analysis, *notes.freeze);
}

Made make(Kind kind, protocol::Notes notes, Sources sources) {
  Input input;
  input.analysis = sources.analysis;
  input.notes = notes;
  input.kind = kind;
  input.time = rfc3339(sources.now);
  for (const std::string& line : logs::tail(sources.data, "jvr", kLogLines))
    input.log.push_back(hide_url_secrets(line));
  if (sources.dump) input.dump_name = kiln_text::lossy_utf8(sources.dump->filename().native());

  Made made;
  made.text = scrub(text(kind, input), sources.home);
  made.signature = signature(kind, input);
  made.path = write_report(sources, kind, made.text);
  made.analysis = std::move(sources.analysis);
  made.notes = std::move(notes);
  made.dump = std::move(sources.dump);
  made.kind = kind;
  return made;
}

}  // namespace jvr_crash::report
