#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "jvr_toolkit/id.hpp"
#include "jvr_toolkit/repaint.hpp"

namespace tk {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width × height × 4 bytes, rows top down
};

// Images waiting to become textures. Any thread may hand one in; the host uploads them on
// the UI thread at the start of its next frame, so no thread ever touches the GL context.
class TextureQueue {
 public:
  explicit TextureQueue(RepaintHandle repaint) : repaint_(std::move(repaint)) {}

  // A newer image under the same key replaces one not yet uploaded.
  void upload(Id key, Image image) {
    {
      std::lock_guard lock(mutex_);
      std::erase_if(pending_, [&](const auto& p) { return p.first == key; });
      pending_.emplace_back(key, std::move(image));
    }
    repaint_.request();
  }
  std::vector<std::pair<Id, Image>> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(pending_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<Id, Image>> pending_;
  RepaintHandle repaint_;
};

}  // namespace tk
