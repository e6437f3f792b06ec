#pragma once

#include <filesystem>
#include <optional>

namespace jvr_platform {

// The per-user folders that Windows names as known folders, mapped to their XDG places.
enum class KnownFolder : std::uint8_t {
  RoamingAppData,  // $XDG_DATA_HOME, else ~/.local/share
  LocalAppData,    // $XDG_STATE_HOME, else ~/.local/state
  Downloads,       // XDG_DOWNLOAD_DIR of user-dirs.dirs, else ~/Downloads
  Profile,         // the home folder
  Desktop,         // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop
  Documents,       // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
};

// The folder, absolute; none when the home folder cannot be named. Never creates it.
std::optional<std::filesystem::path> known_folder(KnownFolder folder);

}  // namespace jvr_platform
