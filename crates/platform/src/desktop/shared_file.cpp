#include "desktop/shared_file.hpp"

namespace jvr_platform::desktop {

std::optional<std::string> read_shared(const std::filesystem::path& path, std::size_t limit) {
  auto text = kiln_os::read_regular(path, limit);
  if (text) return std::move(*text);
  // A data folder without the file, or without the folder that would hold it, is usual.
  if (!text.error().is(std::errc::no_such_file_or_directory) &&
      !text.error().is(std::errc::not_a_directory))
    kiln_os::tell_refused(path, text.error().message);
  return std::nullopt;
}

}  // namespace jvr_platform::desktop
