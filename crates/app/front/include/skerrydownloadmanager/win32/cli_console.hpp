#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace skerrydownloadmanager::win32 {

// Readies the command-line mode's console. The launcher's standard streams are this process's
// own already; with a launcher id, a watcher ends this process with status 1 as soon as the
// launcher ends, after the command has had a while to put its work away. The flag it gives is
// set from then on: a command that put its work away in time ends with status 1 all the same.
std::shared_ptr<const std::atomic<bool>> cli_console(std::optional<std::uint32_t> launcher);

}  // namespace skerrydownloadmanager::win32
