#pragma once
// Where the crash monitor puts its dumps and reports, and how it names them.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "jvr_crash/protocol/kind.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::monitor {

// The monitor's socket for the program of `pid`: "jvr-crash-{pid}.sock" in $XDG_RUNTIME_DIR,
// else in the folder "jvr-{uid}" of the system's temporary folder, made the user's alone (0700)
// and refused when someone else owns it, so that no other user can bind the name first.
std::expected<std::filesystem::path, std::string> socket_path(std::uint32_t pid);
// The same with the runtime folder (empty: none) and the temporary folder given.
std::expected<std::filesystem::path, std::string> socket_path_in(
    const std::filesystem::path& runtime, const std::filesystem::path& temporary,
    std::uint32_t pid);

// The data folder's "crashes".
std::filesystem::path crashes_dir(const std::filesystem::path& data);

// "2026-03-05_14-07-09-freeze": the local time of `at` and the kind's word.
std::string stem(protocol::Kind kind,
                 std::chrono::system_clock::time_point at = std::chrono::system_clock::now());

// A new file, the user's alone, named `stem` + `extension` in `folder`, or `stem`-2, -3 …
// when that name is taken, so that two incidents in one second both keep their files.
struct NewFile {
  kiln_os::UniqueFd fd;
  std::filesystem::path path;
};
std::expected<NewFile, std::string> create_new(const std::filesystem::path& folder,
                                               std::string_view stem, std::string_view extension);

}  // namespace jvr_crash::monitor
