#include "gallery/listing.hpp"

#include <system_error>

#include "jvr_tools/gallery_job.hpp"
#include "jvr_tools/pieces.hpp"

namespace jvr_tools::gallery {
namespace {

namespace fs = std::filesystem;

// Whether a folder between the gallery's and the file is a symbolic link: the file would land
// wherever it points.
bool through_link(const fs::path& folder, const fs::path& file) {
  fs::path at = folder;
  for (const auto& part : file.lexically_relative(folder).parent_path()) {
    at /= part;
    std::error_code ec;
    const auto status = fs::symlink_status(at, ec);
    if (ec || !fs::exists(status)) return false;
    if (fs::is_symlink(status)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::pair<jvr_engine::url::Url, fs::path>> listed_in(int fd, const fs::path& folder) {
  std::vector<std::pair<jvr_engine::url::Url, fs::path>> listed;
  // One past the most a download takes is enough for the refusal that follows; the rest is read
  // to the end and dropped, so an endless gallery neither blocks on its pipe nor fills memory.
  each_line(fd, [&](const std::string& line) {
    if (listed.size() > pieces::kMostPieces) return;
    auto file = parse_line(line, folder);
    if (file && !through_link(folder, file->second)) listed.push_back(std::move(*file));
  });
  return listed;
}

}  // namespace jvr_tools::gallery
