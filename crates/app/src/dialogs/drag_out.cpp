#include "skerrydownloadmanager/dialogs/drag_out.hpp"

namespace skerrydownloadmanager::dialogs {

void drag_file_out(tk::Ui&, std::uint64_t, const std::filesystem::path&) {}

bool dragging_out() {
  return false;
}

}  // namespace skerrydownloadmanager::dialogs
