/*
 * Makes a finished report from what is known about a crash: it gathers the input, renders text and
 * signature, and writes the text to disk. `Sources::here` sets the folder, time and home, `take`
 * adds the dump's analysis, and `make` consumes both with the notes. A write that fails doesn't
 * stop `make`, which still returns the text.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_crash/monitor/paths.hpp"
#include "jvr_crash/report/report.hpp"
#include "kiln_atomic/private_write.hpp"
#include "kiln_os/unique_fd.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_crash::report {
namespace {

constexpr std::size_t kLogLines = 150;

// Continues after a short write and retries one cut off by a signal; another failure ends it
// silently, with the file holding what was written so far.
void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reports and dumps show what the program held: a folder made here is the user's alone. A
// failure shows when the file is written.
void make_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  // True only when the folder was created now, so an existing folder keeps its permissions.
  if (std::filesystem::create_directories(folder, ignored)) {
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
  }
}

std::filesystem::path write_report(const Sources& sources, Kind kind, std::string_view text) {
  if (sources.dump) {
    std::filesystem::path path = *sources.dump;
    path.replace_extension("txt");
    make_folder(path.parent_path());
    // Beside the dump, replacing an earlier report of it; a failure leaves the made report.
    kiln_atomic::private_write(path, text);
    return path;
  }
  const std::filesystem::path folder = monitor::crashes_dir(sources.data);
  make_folder(folder);
  const std::string stem = monitor::stem(kind, sources.now);
  auto file = monitor::create_new(folder, stem, ".txt");
  // The path the report would have had; a returned path is no proof that the file exists.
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

void Sources::take(std::expected<Analysis, std::string> read) {
  // A failed read also drops an earlier analysis, and the report is then made from the notes and
  // the log.
  if (read) {
    analysis = std::move(*read);
    return;
  }
  analysis.reset();
  logs::logger("jvr_crash::report")
      .warn("crash report: the dump couldn't be read: {}", read.error());
}

// The pointer leads into this object's own `analysis` and lasts no longer than it.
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
  // Moved out last: `write_report` still needs `sources.dump`.
  made.analysis = std::move(sources.analysis);
  made.notes = std::move(notes);
  made.dump = std::move(sources.dump);
  made.kind = kind;
  return made;
}

}  // namespace jvr_crash::report
