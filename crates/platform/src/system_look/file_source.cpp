// The look file that stands in for the personalisation values, woken by inotify on its folder
// so that a rewrite, a rename over it and a removal are all seen.

#include <sys/inotify.h>

#include <array>

#include "jvr_platform/system_look.hpp"
#include "kiln_os/regular_file.hpp"
#include "waker.hpp"

namespace jvr_platform {
namespace {

class FileLook final : public SystemLook {
 public:
  explicit FileLook(std::filesystem::path path)
      : path_(std::move(path)), inotify_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (inotify_) {
      const auto folder = path_.has_parent_path() ? path_.parent_path() : ".";
      constexpr std::uint32_t kEvents =
          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY;
      if (::inotify_add_watch(inotify_.get(), folder.c_str(), kEvents) < 0) inotify_.reset();
    }
  }

  LookValues read() override {
    // A look record is a few lines; a FIFO named instead must not hold the watcher.
    const auto text = kiln_os::read_regular(path_, kiln_os::bound::kRecord);
    if (!text) return {};
    return look_values_from_json(*text);
  }

  void wait(std::chrono::milliseconds ceiling) override {
    if (waker_.raised()) return;
    if (!waker_.poll_with(inotify_ ? inotify_.get() : -1, POLLIN, ceiling)) return;
    // Other files of the folder wake it too; a read more than needed costs nothing.
    std::array<char, 4096> buffer;
    while (::read(inotify_.get(), buffer.data(), buffer.size()) > 0) {
    }
  }

  void interrupt() override { waker_.raise(); }

 private:
  std::filesystem::path path_;
  UniqueFd inotify_;
  look::Waker waker_;
};

}  // namespace

std::unique_ptr<SystemLook> SystemLook::file(std::filesystem::path path) {
  return std::make_unique<FileLook>(std::move(path));
}

}  // namespace jvr_platform
