#include <sys/stat.h>

#include "jvr_platform/clipboard.hpp"
#include "kiln_os/regular_file.hpp"

namespace jvr_platform::clipboard {
namespace {

class FileSource : public Source {
 public:
  explicit FileSource(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

  std::optional<std::string> text() override {
    if (!path_) return std::nullopt;
    auto text = kiln_os::read_regular(*path_, kiln_os::bound::kStore);
    if (!text) return std::nullopt;
    return std::move(*text);
  }

  std::uint64_t sequence() override {
    struct stat st {};
    if (!path_ || ::stat(path_->c_str(), &st) != 0 || st.st_mtim.tv_sec < 0) return 0;
    return std::uint64_t(st.st_mtim.tv_sec) * 1'000'000'000u + std::uint64_t(st.st_mtim.tv_nsec);
  }

 private:
  std::optional<std::filesystem::path> path_;
};

}  // namespace

std::shared_ptr<Source> file_source(std::optional<std::filesystem::path> path) {
  return std::make_shared<FileSource>(std::move(path));
}

}  // namespace jvr_platform::clipboard
