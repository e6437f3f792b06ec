#pragma once

#include <cstdint>
#include <optional>

namespace skerrydownloadmanager::win32 {

// Readies the command-line mode's console. The launcher's standard streams are this process's
// own already; with a launcher id, a watcher ends this process with status 1 as soon as the
// launcher ends.
void cli_console(std::optional<std::uint32_t> launcher);

}  // namespace skerrydownloadmanager::win32
