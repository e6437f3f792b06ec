#pragma once
// The process-wide cache of the desktop's file-type icons, filled in the background by the
// "file icons" thread, and the choice of what a request shows meanwhile.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "jvr_platform/file_icons.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "skerrydownloadmanager/fileicons/what.hpp"

namespace skerrydownloadmanager::fileicons {

// The rounded width in physical pixels, at least 1 and at most 512.
std::uint32_t pixel_size(float width_points, float pixels_per_point);

// The desktop's answer for (what, pixels); called on the lookup thread only.
using Shell = std::function<std::optional<jvr_platform::IconImage>(const What&, std::uint32_t)>;

// The desktop's icon theme, as the program asks it.
Shell system_shell();

class Cache {
 public:
  explicit Cache(Shell shell);
  ~Cache();
  Cache(const Cache&) = delete;
  Cache& operator=(const Cache&) = delete;

  // The picture to paint for (what, pixels) now: the desktop's icon once it has come, a
  // ready one of another size while it is pending, else the built-in icon. The first ask of
  // a pair sends it to the lookup thread, which asks `repaint` for a frame once it answers.
  Source show(const What& what, std::uint32_t pixels, const tk::RepaintHandle& repaint);

 private:
  struct Entry {
    bool pending = true;
    std::string uri;  // empty: the desktop has none
    std::shared_ptr<const std::vector<std::uint8_t>> png;
  };
  struct Ask {
    What what;
    std::uint32_t pixels;
    tk::RepaintHandle repaint;
  };
  using Key = std::pair<What, std::uint32_t>;

  void serve(std::stop_token stop);
  void answer(const Ask& ask);

  Shell shell_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::map<Key, Entry> entries_;
  std::deque<Ask> asks_;
  std::jthread thread_;  // started on the first miss
};

// The one cache of the process, asking the desktop's icon theme.
Cache& cache();

}  // namespace skerrydownloadmanager::fileicons
