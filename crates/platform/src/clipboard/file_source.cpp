#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "jvr_platform/clipboard.hpp"

namespace jvr_platform::clipboard {
namespace {

class FileSource : public Source {
 public:
  explicit FileSource(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

  std::optional<std::string> text() override {
    if (!path_) return std::nullopt;
    std::ifstream in(*path_, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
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
