#include "file_text.hpp"

#include "kiln_os/regular_file.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_browser::detail {

std::optional<std::string> read_utf8_file(const std::filesystem::path& path) {
  // A manifest is a few lines; a FIFO or a device in its place is refused, not waited on.
  auto text = kiln_os::read_regular(path, std::size_t{1} << 20);
  if (!text || !kiln_text::valid_utf8(*text)) return std::nullopt;
  return std::move(*text);
}

}  // namespace jvr_browser::detail
