#include "install/steps.hpp"

#include <fstream>
#include <iterator>

namespace jvr_tools {

std::expected<void, Error> make_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    return std::unexpected(
        Error::Io{jvr_platform::IoError::with(ec, folder.string() + ": " + ec.message())});
  }
  return {};
}

std::expected<std::string, Error> take_checked(const std::filesystem::path& download,
                                               const Digest& digest) {
  std::ifstream in(download, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bool read = in.is_open() && !in.bad();
  in.close();
  std::error_code ec;
  std::filesystem::remove(download, ec);
  if (!read) {
    return std::unexpected(Error::Io{jvr_platform::IoError::with(
        std::make_error_code(std::errc::io_error), "cannot read " + download.string())});
  }
  if (sha256_bytes(bytes_of(bytes)) != digest) return std::unexpected(Error::BadChecksum{});
  return bytes;
}

}  // namespace jvr_tools
