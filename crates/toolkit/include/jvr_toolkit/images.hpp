#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "jvr_toolkit/context.hpp"

namespace tk {

// A size in pixels.
struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
  auto operator<=>(const ImageSize&) const = default;
};

namespace image {
struct Pending {};
struct Ready {
  std::uintptr_t texture = 0;
  ImageSize size;
};
struct Failed {
  std::string reason;
};
}  // namespace image
using ImageState = std::variant<image::Pending, image::Ready, image::Failed>;

// PNG (by its signature) or SVG, as straight-alpha RGBA. An SVG is drawn at `size` when given,
// else at its own size; it is read from memory with no base file, so it opens no other file.
std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes,
                                               std::optional<ImageSize> size = std::nullopt);

// Images by address ("bytes://…" with bytes the caller handed in), decoded on two
// "image loader" threads and uploaded as textures at the start of a pass; the frame is drawn
// again when one is ready or has failed. UI thread only, apart from its own threads.
class Images {
 public:
  explicit Images(Context& ctx);
  ~Images();
  Images(const Images&) = delete;
  Images& operator=(const Images&) = delete;

  void include_bytes(std::string uri, std::vector<std::uint8_t> bytes);
  // Starts loading on first ask; `size` asks an SVG for that many pixels.
  ImageState load(std::string_view uri, std::optional<ImageSize> size = std::nullopt);
  void forget(std::string_view uri);

 private:
  struct Entry {
    Id key;
    bool decoded = false;
    ImageSize size;
    std::optional<std::string> failure;
  };
  struct Job {
    std::string uri;
    std::optional<ImageSize> size;
    Id key;
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  };
  using EntryKey = std::pair<std::string, std::optional<ImageSize>>;

  void work(std::stop_token stop);

  Context& ctx_;
  std::shared_ptr<TextureQueue> textures_;
  RepaintHandle repaint_;
  std::map<std::string, std::shared_ptr<const std::vector<std::uint8_t>>, std::less<>> bytes_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Job> jobs_;
  std::map<EntryKey, Entry> entries_;  // under mutex_
  std::vector<std::jthread> threads_;
};

}  // namespace tk
