/*
 * Builds the window's image set for a context on first use; the shared pointer in context memory
 * keeps later returned references valid.
 */
#include "images.hpp"

#include <memory>

#include "jvr_toolkit/memory.hpp"

namespace skerrydownloadmanager::scheduler {

tk::Images& window_images(tk::Context& ctx) {
  const tk::Id key = tk::Memory::program_key("scheduler-images");
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<tk::Images>>(key)) return **held;
  auto made = std::make_shared<tk::Images>(ctx);
  ctx.memory().set(key, made);
  return *made;
}

}  // namespace skerrydownloadmanager::scheduler
