// The desktop's default application for a type, read from the association files themselves:
// asking xdg-mime or xdg-settings runs some forty short processes, a tenth of a second of CPU
// that every start of the program would pay.
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "jvr_platform/desktop_entry.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_platform::desktop {
namespace {

namespace fs = std::filesystem;

// "GNOME:Unity" names two desktops, each with its own file before the common one.
std::vector<std::string> desktop_names() {
  const char* v = std::getenv("XDG_CURRENT_DESKTOP");
  std::string_view names = v ? v : "";
  std::vector<std::string> out;
  while (!names.empty()) {
    const auto colon = names.find(':');
    std::string one(kiln_text::trim_ascii(names.substr(0, colon)));
    for (char& c : one)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!one.empty() && one.find('/') == std::string::npos) out.push_back(std::move(one));
    if (colon == std::string_view::npos) break;
    names.remove_prefix(colon + 1);
  }
  return out;
}

// The files in the order the association standard gives: per folder the desktop's own lists,
// then the common one; the user's configuration, the system's, then the data folders.
std::vector<fs::path> association_files() {
  std::vector<fs::path> folders{config_home()};
  for (const fs::path& dir : config_dirs())
    folders.push_back(dir);
  folders.push_back(data_home() / "applications");
  for (const fs::path& dir : data_dirs())
    folders.push_back(dir / "applications");
  const auto names = desktop_names();
  std::vector<fs::path> files;
  for (const fs::path& folder : folders) {
    for (const std::string& name : names)
      files.push_back(folder / (name + "-mimeapps.list"));
    files.push_back(folder / "mimeapps.list");
  }
  // The older name some systems still ship.
  files.push_back(data_home() / "applications" / "defaults.list");
  for (const fs::path& dir : data_dirs())
    files.push_back(dir / "applications" / "defaults.list");
  return files;
}

// The first installed id the file's defaults give the type.
std::optional<std::string> default_in(const fs::path& file, std::string_view type) {
  // Shared with every program: what stands in its place must not hold the start.
  auto text = kiln_os::read_regular(file, kiln_os::bound::kRecord);
  if (!text) return std::nullopt;
  std::istringstream in(std::move(*text));
  bool defaults = false;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = kiln_text::trim_ascii(line);
    if (text.starts_with('[')) {
      defaults = text == "[Default Applications]";
      continue;
    }
    const auto eq = text.find('=');
    if (!defaults || eq == std::string_view::npos) continue;
    if (kiln_text::trim_ascii(text.substr(0, eq)) != type) continue;
    std::string_view ids = text.substr(eq + 1);
    while (!ids.empty()) {
      const auto semi = ids.find(';');
      const std::string id(kiln_text::trim_ascii(ids.substr(0, semi)));
      if (!id.empty() && find_application(id)) return id;
      if (semi == std::string_view::npos) break;
      ids.remove_prefix(semi + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> default_application(std::string_view type) {
  for (const fs::path& file : association_files())
    if (auto id = default_in(file, type)) return id;
  return std::nullopt;
}

}  // namespace jvr_platform::desktop
