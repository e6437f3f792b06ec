#include "file_icons/ini.hpp"

#include <sstream>

#include "desktop/shared_file.hpp"

namespace jvr_platform {
namespace {

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return std::string(s.substr(first, last - first + 1));
}

}  // namespace

std::optional<Ini> read_ini(const std::filesystem::path& path) {
  // The desktop's files are shared with every program: a FIFO or a device in the place of one
  // must not hold the start.
  auto text = desktop::read_shared(path);
  if (!text) return std::nullopt;
  std::istringstream in(std::move(*text));
  Ini ini;
  IniSection* section = nullptr;
  for (std::string raw; std::getline(in, raw);) {
    const std::string line = trimmed(raw);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = &ini[line.substr(1, line.size() - 2)];
      continue;
    }
    const auto eq = line.find('=');
    if (!section || eq == std::string::npos) continue;
    section->try_emplace(trimmed(std::string_view(line).substr(0, eq)),
                         trimmed(std::string_view(line).substr(eq + 1)));
  }
  return ini;
}

}  // namespace jvr_platform
