#pragma once
// The files of the six icon sets compiled into the program.

#include <cstdint>
#include <span>
#include <string_view>

namespace skerrydownloadmanager::themeicons {

struct EmbeddedFile {
  std::string_view set;
  std::uint32_t size;
  std::string_view name;
  std::span<const std::uint8_t> bytes;
};

// By set in registry order, then by size folder and name.
std::span<const EmbeddedFile> embedded_set_files();

}  // namespace skerrydownloadmanager::themeicons
