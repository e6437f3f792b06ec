/*
 * Small synchronous steps for an install: making a folder, and turning a downloaded file into
 * checked bytes in memory.
 */
#include "install/steps.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_tools {

std::expected<void, Error> make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  // A folder that already exists is no error here, so the step can be repeated.
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return std::unexpected(
        Error::Io{jvr_platform::IoError::with(ec, folder.string() + ": " + ec.message())});
  }
  return {};
}

std::expected<std::string, Error> take_checked(const std::filesystem::path& download,
                                               const Digest& digest) {
  auto bytes = kiln_os::read_regular(download, kiln_os::bound::kArchive);
  std::error_code ec;
  // Removed before the read result or the digest is looked at, so a bad download is not left
  // behind on those error paths either. A failed removal does not fail the install.
  std::filesystem::remove(download, ec);
  if (!bytes) {
    return std::unexpected(Error::Io{jvr_platform::IoError::with(
        bytes.error().code, "cannot read " + download.string() + ": " + bytes.error().message)});
  }
  if (sha256_bytes(bytes_of(*bytes)) != digest) return std::unexpected(Error::BadChecksum{});
  return std::move(*bytes);
}

}  // namespace jvr_tools
