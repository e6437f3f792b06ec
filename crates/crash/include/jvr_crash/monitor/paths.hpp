#pragma once
// Where the crash monitor puts its dumps and reports, and how it names them.

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "jvr_crash/protocol/kind.hpp"
#include "kiln_os/unique_fd.hpp"

namespace jvr_crash::monitor {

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
