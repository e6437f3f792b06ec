// The current theme behind a reader-writer lock, read through a per-thread cache that a
// generation counter invalidates; themes made current are kept for the process.

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "skerrydownloadmanager/theme/current.hpp"

namespace skerrydownloadmanager::theme {

std::atomic<bool> DARK{false};

namespace {

struct Current {
  std::shared_mutex lock;
  const palette::Theme* theme = &palette::builtins()[0];
  std::atomic<std::uint64_t> generation{0};
  // Every theme made current that is not a built-in; reachable, never freed.
  std::mutex kept_lock;
  std::vector<std::unique_ptr<const palette::Theme>>* kept =
      new std::vector<std::unique_ptr<const palette::Theme>>();
};

Current& state() {
  // Never destroyed: references handed out stay valid through exit.
  static Current* c = new Current();
  return *c;
}

struct Cache {
  std::uint64_t generation = 0;
  const palette::Theme* theme = nullptr;
};
thread_local Cache cache;

}  // namespace

const palette::Theme& current() {
  auto& s = state();
  const std::uint64_t g = s.generation.load();
  if (cache.theme != nullptr && cache.generation == g) return *cache.theme;
  const palette::Theme* t = nullptr;
  {
    std::shared_lock read(s.lock);
    t = s.theme;
  }
  // Paired with the generation read before the lock: a newer theme under an older
  // generation is read again on the next call.
  cache = {g, t};
  return *t;
}

const palette::Palette& colors() {
  const auto& t = current();
  return DARK.load() ? t.dark : t.light;
}

bool dark() {
  return DARK.load();
}

void set(palette::Theme theme) {
  auto& s = state();
  const palette::Theme* t = nullptr;
  for (const auto& b : palette::builtins()) {
    if (b == theme) {
      t = &b;
      break;
    }
  }
  if (t == nullptr) {
    auto block = std::make_unique<const palette::Theme>(std::move(theme));
    t = block.get();
    std::lock_guard keep(s.kept_lock);
    s.kept->push_back(std::move(block));
  }
  {
    std::unique_lock write(s.lock);
    s.theme = t;
  }
  s.generation.fetch_add(1);
}

}  // namespace skerrydownloadmanager::theme
