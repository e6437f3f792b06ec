// Desktop entries as the freedesktop.org rules read them: the Exec key of the main group, its
// string escapes, its quoting and its field codes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "jvr_platform/desktop_entry.hpp"
#include "jvr_platform/shell.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform {
namespace {

namespace fs = std::filesystem;

// Splits at unquoted blanks; inside double quotes a backslash escapes the next character.
// The flag of each word says whether it was quoted, where field codes are not expanded.
std::optional<std::vector<std::pair<std::string, bool>>> words(std::string_view exec) {
  std::vector<std::pair<std::string, bool>> out;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  bool was_quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\' && i + 1 < exec.size()) {
        word += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) out.emplace_back(std::exchange(word, {}), was_quoted);
      in_word = was_quoted = false;
      continue;
    }
    in_word = true;
    if (c == '"') {
      quoted = was_quoted = true;
    } else {
      word += c;
    }
  }
  if (quoted) return std::nullopt;
  if (in_word) out.emplace_back(std::move(word), was_quoted);
  return out;
}

}  // namespace

std::optional<std::string> desktop_exec(std::string_view entry) {
  bool in_main = false;
  for (std::string_view rest = entry; !rest.empty();) {
    const auto end = rest.find('\n');
    std::string_view line = kiln_text::trim_ascii(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.starts_with('[')) {
      in_main = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main || !line.starts_with("Exec")) continue;
    std::string_view value = kiln_text::trim_ascii(line.substr(4));
    if (!value.starts_with('=')) continue;
    return desktop::unescape_value(kiln_text::trim_ascii(value.substr(1)));
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> exec_argv(std::string_view exec, const fs::path& file) {
  const auto split = words(exec);
  if (!split || split->empty()) return std::nullopt;
  std::vector<std::string> argv;
  bool gave_file = false;
  for (const auto& [word, quoted] : *split) {
    if (quoted) {
      argv.push_back(word);
      continue;
    }
    std::string arg;
    bool dropped = false;
    for (std::size_t i = 0; i < word.size(); ++i) {
      if (word[i] != '%' || i + 1 == word.size()) {
        arg += word[i];
        continue;
      }
      switch (const char code = word[++i]) {
        case '%':
          arg += '%';
          break;
        case 'f':
        case 'F':
        case 'u':
        case 'U':
          arg += file.string();
          gave_file = true;
          break;
        default:
          // %i, %c, %k and the deprecated codes: nothing of ours to give.
          (void)code;
          dropped = true;
      }
    }
    if (dropped && arg.empty()) continue;
    argv.push_back(std::move(arg));
  }
  if (argv.empty() || argv.front().empty()) return std::nullopt;
  if (!gave_file) argv.push_back(file.string());
  return argv;
}

bool runs_as_program(const fs::path& file) {
  // Opened without waiting: what took the file's place (a FIFO) must not hold the caller.
  const auto opened = kiln_os::open_regular(file);
  if (!opened) return false;
  if ((opened->st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0) return true;
  const std::string ext = kiln_text::ascii_lower(file.extension().string());
  static constexpr std::array<std::string_view, 16> kRunnable{
      ".desktop", ".sh",  ".bash", ".csh", ".zsh", ".run", ".appimage", ".jar",
      ".exe",     ".msi", ".bat",  ".cmd", ".com", ".ps1", ".py",       ".pl"};
  if (std::ranges::find(kRunnable, ext) != kRunnable.end()) return true;
  std::array<char, 4> head{};
  ssize_t got = 0;
  do {
    got = ::pread(opened->fd.get(), head.data(), head.size(), 0);
  } while (got < 0 && errno == EINTR);
  const std::string_view start(head.data(), static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
  return start.starts_with("#!") ||
         start.starts_with(
             "\x7f"
             "ELF") ||
         start.starts_with("MZ");
}

}  // namespace jvr_platform
