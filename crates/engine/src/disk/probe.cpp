#include "jvr_engine/disk/probe.hpp"

#include <utility>

#include "jvr_engine/disk/bounded.hpp"

namespace jvr_engine::disk {

asio::awaitable<std::optional<Volume>> probe(std::filesystem::path path) {
  // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
  auto look_up = [path = std::move(path)] { return volume_of(path); };
  auto found = co_await bounded(kProbeLimit, std::move(look_up));
  if (!found) co_return std::nullopt;
  co_return std::move(*found);
}

}  // namespace jvr_engine::disk
