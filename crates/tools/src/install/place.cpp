/*
 * Puts downloaded bytes in place as an installed program, either as one file or as an unpacked
 * folder. Both ways check the version text first, because it becomes a folder name, and both reach
 * make_current only after the program is written and executable. The folder way unpacks into a
 * staging folder beside the final one and renames it at the end, so a failed unpacking leaves no
 * half-filled version folder.
 */
#include <sys/stat.h>

#include "archive/archive.hpp"
#include "jvr_platform/mark_downloaded.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/names.hpp"
#include "kiln_atomic/atomic_write.hpp"

namespace jvr_tools {
namespace {

constexpr unsigned kProgramMode = 0755;
constexpr unsigned kDataMode = 0644;

Error folder_error(const std::filesystem::path& path, const std::error_code& code) {
  return Error::Io{jvr_platform::IoError::with(code, path.string() + ": " + code.message())};
}

// The version text in double quotes, with backslashes and quotes escaped.
std::string quoted_version(std::string_view version) {
  std::string out = "\"";
  for (const char c : version) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Removes the staging folder on every way out that does not rename it.
struct Staging {
  // The guard owns the folder at path until placed is set; errors while removing are dropped,
  // since a destructor has nobody to report them to.
  std::filesystem::path path;
  bool placed = false;
  ~Staging() {
    if (placed) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Writes the archive's entries below folder in archive order and stops at the first error. What
// was written before the error stays there; the caller's Staging removes it.
std::expected<void, Error> unpack_into(const std::filesystem::path& folder,
                                       std::span<const std::uint8_t> bytes) {
  auto reader = ArchiveReader::open(bytes);
  if (!reader) return std::unexpected(reader.error());
  while (true) {
    auto entry = reader->next();
    if (!entry) return std::unexpected(entry.error());
    // An empty entry marks the end of the archive, which is the one successful way out.
    if (!*entry) return {};
    const ArchiveEntry& e = **entry;
    // A link could point the next entry's write anywhere; no release of ours holds one.
    if (!e.safe_name || e.type == ArchiveEntry::Type::Link) {
      return std::unexpected(Error::BadRelease{"unsafe name in the archive"});
    }
    const auto target = folder / *e.safe_name;
    std::error_code ec;
    if (e.type == ArchiveEntry::Type::Folder) {
      std::filesystem::create_directories(target, ec);
      if (ec) return std::unexpected(folder_error(target, ec));
      continue;
    }
    // Entries that are neither folder, link nor file are passed over without an error.
    if (e.type != ArchiveEntry::Type::File) continue;
    // An archive may list a file before its folder, or not list the folder at all, so the parents
    // are made here.
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(folder_error(target.parent_path(), ec));
    if (auto written = reader->write_to(target, e.executable ? kProgramMode : kDataMode);
        !written) {
      return written;
    }
  }
}

}  // namespace

// Keeps the version a single path component: 2025.01.02 passes, while an empty text, .., a/b and
// C:x are refused. Refusing a leading dot also keeps version folders apart from the .unpacking-
// staging folders.
std::expected<void, Error> check_version(std::string_view version) {
  if (version.empty() || version.starts_with('.') ||
      version.find_first_of("/\\:") != std::string_view::npos) {
    return std::unexpected(Error::BadRelease{"version " + quoted_version(version)});
  }
  return {};
}

// Installs a single-file program as tools/program/version/file_name. An existing file of the same
// version is replaced by the atomic write, so its path holds either the old or the new content.
std::expected<Installed, Error> put(const std::filesystem::path& tools, std::string_view program,
                                    const std::string& version, std::string_view file_name,
                                    std::span<const std::uint8_t> bytes, std::string_view source) {
  if (auto checked = check_version(version); !checked) return std::unexpected(checked.error());
  const auto folder = tools / program / version;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(folder_error(folder, ec));
  const auto file = folder / file_name;
  if (auto written = kiln_atomic::atomic_write(file, bytes); !written) {
    return std::unexpected(Error::Io{written.error()});
  }
  // The mode is set on the finished file, before make_current can point anyone at it.
  if (::chmod(file.c_str(), kProgramMode) != 0) {
    return std::unexpected(Error::Io{jvr_platform::IoError::last_os_error()});
  }
  (void)jvr_platform::mark_downloaded(file, source);
  return make_current(tools / program, Installed{version, file});
}

std::expected<Installed, Error> put_folder(const std::filesystem::path& tools,
                                           const std::string& version,
                                           std::span<const std::uint8_t> bytes,
                                           std::string_view source) {
  if (auto checked = check_version(version); !checked) return std::unexpected(checked.error());
  const auto program_folder = tools / "yt-dlp";
  // Staging sits in the program folder itself, so the later rename stays within one directory and
  // needs no copying.
  Staging staging{program_folder / (".unpacking-" + version)};
  std::error_code ec;
  // Clears what an interrupted run may have left, so that old files do not mix with the new ones.
  std::filesystem::remove_all(staging.path, ec);
  std::filesystem::create_directories(staging.path, ec);
  if (ec) return std::unexpected(folder_error(staging.path, ec));
  if (auto unpacked = unpack_into(staging.path, bytes); !unpacked) {
    return std::unexpected(unpacked.error());
  }
  const std::string_view program = platform_names().ytdlp_program;
  const auto exe = staging.path / program;
  // Both the program and its _internal folder must be there before anything is renamed; an archive
  // with just one of them is refused.
  if (!std::filesystem::is_regular_file(exe, ec) ||
      !std::filesystem::is_directory(staging.path / "_internal", ec)) {
    return std::unexpected(Error::Missing{std::string(program) + " in the release's archive"});
  }
  if (::chmod(exe.c_str(), kProgramMode) != 0) {
    return std::unexpected(Error::Io{jvr_platform::IoError::last_os_error()});
  }
  (void)jvr_platform::mark_downloaded(exe, source);
  std::optional<std::filesystem::path> final_folder;
  // An existing version folder is left alone and a numbered name is taken instead: 2025.01.02,
  // then 2025.01.02-2, up to 2025.01.02-20.
  for (int n = 1; n <= 20 && !final_folder; ++n) {
    auto candidate = program_folder / (n == 1 ? version : version + "-" + std::to_string(n));
    // The status of the link itself is asked, so a dangling link also counts as a taken name.
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) {
      final_folder = std::move(candidate);
    }
  }
  if (!final_folder) return std::unexpected(Error::BadRelease{"no free folder for " + version});
  std::filesystem::rename(staging.path, *final_folder, ec);
  if (ec) return std::unexpected(folder_error(*final_folder, ec));
  // Set only after the rename worked; a failed rename still has the staging folder removed.
  staging.placed = true;
  // The version is recorded without the suffix even when the folder has one, so version
  // comparisons are not affected by it.
  return make_current(program_folder, Installed{version, *final_folder / program});
}

}  // namespace jvr_tools
