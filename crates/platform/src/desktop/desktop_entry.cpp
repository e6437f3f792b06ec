/*
 * Reads and writes the pieces of desktop entries and finds the folders, entries and programs they
 * refer to. Text read from an entry passes two layers: read_entry undoes the file's string
 * escapes, then exec_words undoes the quoting of the command line; exec_quoted applies both in the
 * opposite order. The folder functions read the environment anew on each call and feed
 * find_application, which searches the user's folder before the system's. Tools run through
 * tool_output are first located with on_path.
 */
#include "jvr_platform/desktop_entry.hpp"

#include <unistd.h>

#include <cstdlib>

#include "file_icons/ini.hpp"
#include "jvr_platform/run_captured.hpp"

namespace jvr_platform::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Empty parts are dropped and the last part needs no semicolon: "a;;b" and "a;b;" both give a and
// b.
std::vector<std::string> list_of(std::string_view value) {
  std::vector<std::string> out;
  while (!value.empty()) {
    const auto semi = value.find(';');
    if (std::string_view part = value.substr(0, semi); !part.empty()) out.emplace_back(part);
    if (semi == std::string_view::npos) break;
    value.remove_prefix(semi + 1);
  }
  return out;
}

std::string value_of(const IniSection& group, std::string_view key) {
  const auto it = group.find(key);
  return it == group.end() ? std::string() : it->second;
}

fs::path home() {
  const char* h = std::getenv("HOME");
  return h ? fs::path(h) : fs::path("/");
}

fs::path xdg_folder(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // Only an absolute value counts; an empty or relative one gives way to the folder under home.
  if (v && *v == '/') return v;
  return home() / fallback;
}

// A colon-separated list of absolute folders; relative ones are left out, as the standard asks.
std::vector<fs::path> xdg_dirs(const char* variable, std::string_view fallback) {
  const char* v = std::getenv(variable);
  std::string_view dirs = v && *v ? v : fallback;
  std::vector<fs::path> out;
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    if (std::string_view one = dirs.substr(0, colon); one.starts_with('/')) out.emplace_back(one);
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return out;
}

}  // namespace

std::string unescape_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and stays as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        // An unknown escape keeps its backslash, so a \" in an Exec value reaches exec_words whole
        // and is undone there.
        out += '\\';
        out += value[i];
    }
  }
  return out;
}

std::optional<Entry> read_entry(const fs::path& file) {
  const auto ini = read_ini(file);
  if (!ini) return std::nullopt;
  const auto group = ini->find("Desktop Entry");
  if (group == ini->end()) return std::nullopt;
  // Missing keys become empty strings or lists, so an entry without Exec is still returned and
  // callers must expect an empty command.
  return Entry{unescape_value(value_of(group->second, "Name")),
               unescape_value(value_of(group->second, "Exec")),
               list_of(value_of(group->second, "MimeType")),
               list_of(value_of(group->second, "Categories"))};
}

std::vector<std::string> exec_words(std::string_view exec) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t'))
      ++i;
    if (i == exec.size()) break;
    std::string word;
    if (exec[i] == '"') {
      // A missing closing quote takes the rest of the text into the word.
      for (++i; i < exec.size() && exec[i] != '"'; ++i) {
        if (exec[i] == '\\' && i + 1 < exec.size()) ++i;
        word += exec[i];
      }
      if (i < exec.size()) ++i;
    }
    // Text right after a closing quote joins the same word: "a b"c gives the one word a bc. A
    // quote further inside a bare word is an ordinary character.
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t')
      word += exec[i++];
    words.push_back(std::move(word));
  }
  return words;
}

// The argument as one word of an Exec line, ready to be put into the file. For a$b the quoting
// rule gives a\$b and the file's escape then "a\\$b"; reading it back takes off one layer in
// read_entry and the other in exec_words.
std::string exec_quoted(std::string_view argument) {
  // The characters the quoting rules reserve. A word free of them goes bare: xdg-open without a
  // desktop session keeps the quotes of a quoted program word and cannot run it.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  // An empty argument takes the quoted way and becomes "", since bare it would vanish from the
  // line.
  if (!argument.empty() && argument.find_first_of(kReserved) == std::string_view::npos) {
    std::string bare;
    for (char c : argument) {
      // A single percent sign starts a field code such as %u, so a literal one is doubled.
      if (c == '%') bare += '%';
      bare += c;
    }
    return bare;
  }
  std::string inner;
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') inner += '\\';
    if (c == '%') inner += '%';
    inner += c;
  }
  // The file's own string escape doubles every backslash once more.
  std::string out = "\"";
  for (char c : inner) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::optional<fs::path> on_path(std::string_view word) {
  if (word.empty()) return std::nullopt;
  // A word with a slash is a path already and is returned without checking that it exists.
  if (word.find('/') != std::string_view::npos) return fs::path(word);
  const char* path = std::getenv("PATH");
  std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const auto colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    if (!folder.empty()) {
      const fs::path candidate = fs::path(folder) / word;
      std::error_code ec;
      if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    // The last folder has no colon after it, so the search ends only once that folder has been
    // tried.
    if (colon == std::string_view::npos) return std::nullopt;
    folders.remove_prefix(colon + 1);
  }
}

fs::path config_home() {
  return xdg_folder("XDG_CONFIG_HOME", ".config");
}

fs::path data_home() {
  return xdg_folder("XDG_DATA_HOME", ".local/share");
}

std::vector<fs::path> data_dirs() {
  return xdg_dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

std::vector<fs::path> config_dirs() {
  return xdg_dirs("XDG_CONFIG_DIRS", "/etc/xdg");
}

std::optional<fs::path> find_application(std::string_view id) {
  // With slashes refused, the lookup stays directly inside each applications folder.
  if (id.empty() || id.find('/') != std::string_view::npos) return std::nullopt;
  // The user's folder comes first, so an entry there hides a system one with the same id.
  std::vector<fs::path> folders{data_home()};
  for (const fs::path& dir : data_dirs())
    folders.push_back(dir);
  for (const fs::path& folder : folders) {
    const fs::path file = folder / "applications" / id;
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) return file;
  }
  return std::nullopt;
}

std::optional<std::string> tool_output(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  const auto program = on_path(argv.front());
  if (!program) return std::nullopt;
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  auto ran = run_captured(*program, args, 10s, 64 * 1024);
  // A failing exit discards whatever the tool printed; success without output gives an empty
  // string, not none.
  if (!ran || ran->exit_code != 0) return std::nullopt;
  return std::move(ran->out);
}

}  // namespace jvr_platform::desktop
