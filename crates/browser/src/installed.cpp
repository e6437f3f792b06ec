/*
 * Lists the browsers that desktop entries announce, the user's applications folder first and the
 * system ones after it. Each .desktop file passes through one chain, from file name to parsed
 * entry to program, and whatever fails a step is skipped without an error. add makes the last
 * check, so the result holds existing programs without repeats.
 */
#include "jvr_browser/installed.hpp"

#include <algorithm>
#include <set>
#include <string_view>
#include <system_error>

#include "jvr_browser/browsers.hpp"
#include "jvr_platform/desktop_entry.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_browser::browsers {
namespace {

namespace fs = std::filesystem;
namespace desktop = jvr_platform::desktop;

bool browses(const desktop::Entry& entry) {
  return std::ranges::find(entry.categories, "WebBrowser") != entry.categories.end() ||
         std::ranges::find(entry.mime_types, "x-scheme-handler/https") != entry.mime_types.end();
}

std::vector<fs::path> entries_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  // A missing or unreadable folder sets ec, which ends the loop and leaves the list empty.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".desktop") files.push_back(it->path());
  }
  std::ranges::sort(files);
  return files;
}

void add(std::vector<Installed>& out, Installed entry) {
  std::error_code ec;
  if (!fs::is_regular_file(entry.program, ec)) return;
  for (const Installed& known : out) {
    // Either match is enough: of two programs under one name only the first found is kept.
    if (known.name == entry.name ||
        kiln_text::same_ascii(known.program.string(), entry.program.string()))
      return;
  }
  out.push_back(std::move(entry));
}

}  // namespace

std::vector<Installed> installed_browsers() {
  std::vector<fs::path> folders{desktop::data_home() / "applications"};
  for (const fs::path& dir : desktop::data_dirs())
    folders.push_back(dir / "applications");
  std::vector<Installed> out;
  std::set<std::string, std::less<>> ids;
  for (const fs::path& folder : folders) {
    for (const fs::path& file : entries_in(folder)) {
      // The file name is claimed before the entry is read, so a user's file hides a system file of
      // the same name even when it is no browser itself.
      if (!ids.insert(file.filename().string()).second) continue;
      const auto entry = desktop::read_entry(file);
      if (!entry || !browses(*entry)) continue;
      const auto words = desktop::exec_words(entry->exec);
      if (words.empty()) continue;
      const auto program = desktop::on_path(words.front());
      if (!program) continue;
      std::string name = windows_named(program->string())
                             .value_or(entry->name.empty() ? file.stem().string() : entry->name);
      add(out, Installed{std::move(name), *program});
    }
  }
  return out;
}

}  // namespace jvr_browser::browsers
