#pragma once
// Steps that every helper install takes the same way.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "jvr_tools/error.hpp"
#include "jvr_tools/install.hpp"

namespace jvr_tools {

// The folder with its missing parents; Io when it cannot be made.
std::expected<void, Error> make_folder(const std::filesystem::path& folder);
// Reads the downloaded file whole and removes it; the bytes read must match the digest, so
// that the bytes unpacked are the bytes checked.
std::expected<std::string, Error> take_checked(const std::filesystem::path& download,
                                               const Digest& digest);
inline std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace jvr_tools
