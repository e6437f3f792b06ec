#pragma once
// Marker files are best effort: a failed read counts as no file, a failed remove is ignored.

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "kiln_os/regular_file.hpp"

namespace skerrydownloadmanager::renderer {

inline std::optional<std::string> read_text(const std::filesystem::path& path) {
  // A marker is a line or two; a FIFO or a device in its place counts as no file.
  auto text = kiln_os::read_regular(path, std::size_t{1} << 20);
  if (!text) return std::nullopt;
  return std::move(*text);
}

inline void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace skerrydownloadmanager::renderer
