/*
 * Builds the main window's title from a fixed name and the version.
 */
#include "skerrydownloadmanager/windowed/title.hpp"
#include "jvr_cli/grammar/grammar.hpp"

namespace skerrydownloadmanager::windowed {

const std::string& main_title() {
  // Built once, on the first call, so the returned reference stays valid afterwards.
  static const std::string title = std::string("Skerry Download Manager ") + jvr_cli::kVersion;
  return title;
}

}  // namespace skerrydownloadmanager::windowed
