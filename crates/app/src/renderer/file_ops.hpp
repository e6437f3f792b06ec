#pragma once
// Marker files are best effort: a failed read counts as no file, a failed remove is ignored.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace skerrydownloadmanager::renderer {

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace skerrydownloadmanager::renderer
