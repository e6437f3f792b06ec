#pragma once
// Release archives (ZIP, tar.xz) read from memory, entry by entry, through libarchive.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "jvr_tools/error.hpp"

struct archive;

namespace jvr_tools {

struct ArchiveEntry {
  enum class Type : std::uint8_t { File, Folder, Link, Other };
  std::string raw_name;
  // The name as a relative path that stays inside the folder it is unpacked to; none when the
  // raw name has a root, a drive, or a ".." that climbs.
  std::optional<std::filesystem::path> safe_name;
  Type type = Type::Other;
  bool executable = false;
};

class ArchiveReader {
 public:
  // Reads the bytes, which must outlive the reader; BadRelease when they are no archive.
  static std::expected<ArchiveReader, Error> open(std::span<const std::uint8_t> bytes);
  ArchiveReader(ArchiveReader&&) noexcept;
  ArchiveReader& operator=(ArchiveReader&&) noexcept;
  ~ArchiveReader();

  // The next entry, none after the last.
  std::expected<std::optional<ArchiveEntry>, Error> next();
  // Writes the current entry's content to a new or truncated file with the mode.
  std::expected<void, Error> write_to(const std::filesystem::path& path, unsigned mode);

 private:
  explicit ArchiveReader(struct archive* handle);
  struct archive* handle_ = nullptr;
};

// The relative path of an entry name, when it stays inside its folder.
std::optional<std::filesystem::path> enclosed_name(std::string_view name);

}  // namespace jvr_tools
