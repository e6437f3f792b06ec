/*
 * Answers paint requests at once from a map and leaves the slow desktop lookups to one background
 * thread. A first ask for a type and size stores a pending entry and queues the ask; the thread
 * takes it, calls the shell, encodes the icon as a PNG, settles the entry and requests a repaint,
 * and the next show finds the result. The map and the queue are shared under one mutex, which is
 * not held during a lookup, so painting does not wait for the desktop. A settled entry stays for
 * the life of the cache, also when there was no icon.
 */
#include "skerrydownloadmanager/fileicons/cache.hpp"

#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_toolkit/images.hpp"
#include "kiln_tasks/thread.hpp"

namespace skerrydownloadmanager::fileicons {
namespace {

constexpr std::uint32_t kMaxPixels = 512;

// Exactly "0" turns the desktop's icons off; unset, empty or any other value leaves them on.
bool system_icons_off() {
  const char* value = std::getenv("JVR_SYSTEM_ICONS");
  return value && std::string_view(value) == "0";
}

// The desktop's icon at exactly `pixels`, as a PNG the toolkit's loaders read.
std::vector<std::uint8_t> encode(const jvr_platform::IconImage& icon, std::uint32_t pixels) {
  // An icon already of the right side is encoded as it is. Otherwise the buffer is sized for the
  // result: 20 pixels need 20 * 20 * 4 = 1600 bytes.
  std::vector<std::uint8_t> rgba = icon.rgba;
  if (icon.side != pixels) {
    rgba.assign(std::size_t(pixels) * pixels * 4, 0);
    // Alpha-weighted, so the colour of transparent pixels does not bleed in.
    stbir_resize_uint8_generic(icon.rgba.data(), int(icon.side), int(icon.side), 0, rgba.data(),
                               int(pixels), int(pixels), 0, 4, 3, 0, STBIR_EDGE_CLAMP,
                               STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  }
  std::vector<std::uint8_t> out;
  // The writer takes a plain function pointer, so the lambda can capture nothing and gets the
  // vector through the void pointer.
  stbi_write_png_to_func(
      [](void* to, void* data, int size) {
        auto* bytes = static_cast<std::vector<std::uint8_t>*>(to);
        bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data),
                      static_cast<std::uint8_t*>(data) + size);
      },
      &out, int(pixels), int(pixels), 4, rgba.data(), int(pixels) * 4);
  return out;
}

}  // namespace

std::uint32_t pixel_size(float width_points, float pixels_per_point) {
  const float px = std::round(width_points * pixels_per_point);
  // Written as a negation so that NaN gives 1 too. The upper bound is tested before the cast, as
  // converting a float out of range is undefined. 16 points at 1.25 give 20, and 600 at 1 give
  // 512.
  if (!(px >= 1)) return 1;
  return px >= float(kMaxPixels) ? kMaxPixels : static_cast<std::uint32_t>(px);
}

Shell system_shell() {
  // Shared because std::function copies its target; all copies of the shell then use the same
  // FileIcons.
  auto icons = std::make_shared<jvr_platform::FileIcons>(
      jvr_platform::FileIconPlaces::from_environment(),
      [](std::span<const std::uint8_t> bytes,
         std::uint32_t side) -> std::optional<jvr_platform::IconImage> {
        auto image = tk::decode_image(bytes, tk::ImageSize{side, side});
        // IconImage has a single side, so a picture that is not square can't be stored in it and
        // counts as none.
        if (!image || image->width != image->height) return std::nullopt;
        return jvr_platform::IconImage{image->width, std::move(image->rgba)};
      });
  return [icons](const What& what, std::uint32_t pixels) {
    const auto kind = what.kind == What::Kind::Folder       ? jvr_platform::FileIconKind::Folder
                      : what.kind == What::Kind::FolderOpen ? jvr_platform::FileIconKind::FolderOpen
                                                            : jvr_platform::FileIconKind::File;
    return icons->icon({kind, what.extension}, pixels);
  };
}

Cache::Cache(Shell shell) : shell_(std::move(shell)) {}

// The thread's stop wakes its wait; it is joined before the queue it reads goes.
Cache::~Cache() = default;

Source Cache::show(const What& what, std::uint32_t pixels, const tk::RepaintHandle& repaint) {
  std::lock_guard lock(mutex_);
  const Key key{what, pixels};
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    // The pending entry goes in before the ask is queued, so later frames find it and do not queue
    // the same pair again.
    it = entries_.emplace(key, Entry{}).first;
    // A thread that throws leaves its icons to the stand-ins; one refused is asked for again on
    // the next miss. Told without the lock, which is held here.
    if (!thread_.joinable()) {
      thread_ = kiln_tasks::start_thread("file icons", jvr_crash::logs::log_fault,
                                         [this](std::stop_token stop) { serve(stop); });
    }
    asks_.push_back({what, pixels, repaint});
    wake_.notify_one();
  }
  const Entry& entry = it->second;
  // The returned bytes are a view into the entry. They stay valid while the cache lives, because
  // entries are not erased and a settled one is not replaced.
  if (!entry.pending && entry.png) return {entry.uri, *entry.png};
  if (entry.pending) {
    // Another size of the same type stands in until this one comes.
    const Entry* nearest = nullptr;
    std::uint32_t distance = 0;
    // Keys sort by type and then by size, so the sizes of one type lie side by side, starting at
    // size 0.
    for (auto at = entries_.lower_bound({what, 0}); at != entries_.end() && at->first.first == what;
         ++at) {
      if (at->second.pending || !at->second.png) continue;
      // The smaller is taken from the larger, as unsigned values would wrap. On a tie the smaller
      // size stays: for 24 with 16 and 32 ready, both are 8 away and 16 is shown.
      const std::uint32_t d =
          at->first.second > pixels ? at->first.second - pixels : pixels - at->first.second;
      if (!nearest || d < distance) nearest = &at->second, distance = d;
    }
    if (nearest) return {nearest->uri, *nearest->png};
  }
  return tango_source(tango_name(what), pixels);
}

void Cache::serve(std::stop_token stop) {
  while (true) {
    Ask ask;
    {
      std::unique_lock lock(mutex_);
      // After a stop the wait still returns true while asks are left, so the queue is emptied
      // before the thread ends.
      if (!wake_.wait(lock, stop, [this] { return !asks_.empty(); })) return;
      ask = std::move(asks_.front());
      asks_.pop_front();
    }
    answer(ask);
  }
}

void Cache::answer(const Ask& ask) {
  // Stored as settled even without a picture, so show falls back to the built-in icon and does not
  // ask again.
  Entry entry;
  entry.pending = false;
  if (!system_icons_off()) {
    // One desktop request at a time in the whole process, whichever cache asks.
    static std::mutex shell_lock;
    std::optional<jvr_platform::IconImage> icon;
    {
      std::lock_guard lock(shell_lock);
      icon = shell_(ask.what, ask.pixels);
      // An empty answer is tried once more before it is kept for good.
      if (!icon) icon = shell_(ask.what, ask.pixels);
    }
    if (icon) {
      entry.png = std::make_shared<const std::vector<std::uint8_t>>(encode(*icon, ask.pixels));
      entry.uri = "bytes://jvr/file-icon/system/" + ask.what.debug_text() + "/" +
                  std::to_string(ask.pixels) + ".png";
    }
  }
  {
    std::lock_guard lock(mutex_);
    entries_[{ask.what, ask.pixels}] = std::move(entry);
  }
  // Requested after the entry is stored and the lock released, so the new frame finds the answer.
  ask.repaint.request();
}

Cache& cache() {
  static Cache the_cache(system_shell());
  return the_cache;
}

}  // namespace skerrydownloadmanager::fileicons
