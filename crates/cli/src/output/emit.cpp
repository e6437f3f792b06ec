/*
 * Writes text, lines, JSON and progress to stdout or stderr after passing the content through
 * kiln_text::visible. The writers share one Console, whose mutex puts them in order and which
 * remembers where a progress line was left without a newline. An ordinary write ends that line
 * first, while progress on the same stream redraws it.
 */
#include "jvr_cli/output/emit.hpp"

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "kiln_json/compact.hpp"
#include "kiln_text/visible.hpp"

namespace jvr_cli {
namespace {

// The terminal is one per process, and so is what it shows last: whether a progress line
// stands open on it (and on which stream), so that the next line starts on a line of its own.
struct Console {
  std::mutex lock;
  // Null when no progress line is open; read and changed only with lock held.
  std::FILE* open_progress = nullptr;
};

Console& console() {
  static Console shared;
  return shared;
}

// The caller holds Console::lock. The flush makes a progress line, which has no newline, appear at
// once.
void write_locked(std::FILE* stream, std::string_view text) {
  ::flockfile(stream);
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
  ::funlockfile(stream);
}

void write_shown(std::FILE* stream, const std::string& shown) {
  Console& c = console();
  std::lock_guard hold(c.lock);
  // The break goes to the stream that holds the progress line, which may not be the one about to
  // be written.
  if (c.open_progress != nullptr && !shown.starts_with('\n')) write_locked(c.open_progress, "\n");
  c.open_progress = nullptr;
  write_locked(stream, shown);
}

void write_text(std::FILE* stream, std::string_view text) {
  write_shown(stream, kiln_text::visible(text, kiln_text::Breaks::Kept));
}

void write_one_line(std::FILE* stream, std::string_view line) {
  write_shown(stream, kiln_text::visible(line) + "\n");
}

void write_progress(std::FILE* stream, std::string_view line) {
  if (line.starts_with('\r')) line.remove_prefix(1);
  // The carriage return is added after visible has run, so it reaches the terminal as a control
  // character.
  const std::string shown = "\r" + kiln_text::visible(line);
  Console& c = console();
  std::lock_guard hold(c.lock);
  if (c.open_progress != nullptr && c.open_progress != stream) {
    write_locked(c.open_progress, "\n");
  }
  c.open_progress = stream;
  write_locked(stream, shown);
}

}  // namespace

void emit(const nlohmann::json& value) {
  write_one_line(stdout, kiln_json::compact(value));
}

void print(std::string_view text) {
  write_text(stdout, text);
}

void print_err(std::string_view text) {
  write_text(stderr, text);
}

void print_line(std::string_view line) {
  write_one_line(stdout, line);
}

void print_line_err(std::string_view line) {
  write_one_line(stderr, line);
}

void print_progress(std::string_view line) {
  write_progress(stdout, line);
}

void print_progress_err(std::string_view line) {
  write_progress(stderr, line);
}

}  // namespace jvr_cli
