#include "skerrydownloadmanager/dialogs/notice_icons.hpp"

#include <memory>

namespace skerrydownloadmanager::dialogs {

tk::Images& notice_icons(tk::Context& ctx) {
  static std::unique_ptr<tk::Images> shared;
  static tk::Context* owner = nullptr;
  if (!shared || owner != &ctx) {
    shared = std::make_unique<tk::Images>(ctx);
    owner = &ctx;
  }
  return *shared;
}

}  // namespace skerrydownloadmanager::dialogs
