#pragma once
// The program's own updates: how this copy was installed, which release files suit it, the
// verified download of one from the update feed's server, and the file work of putting the new
// files in place. Include only in asynchronous code: this header brings Asio with it.

#include <asio/awaitable.hpp>
#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_tools/error.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/install_kind.hpp"

namespace jvr_tools::update {

// Downloads a release file that the feed names into `folder` with its SHA-256 checked and marks
// it; the path of the verified file.
asio::awaitable<std::expected<std::filesystem::path, Error>> fetch_feed_file(
    jvr_engine::download::Options options, std::string address, std::string feed_host,
    std::string name, std::string sha256, std::filesystem::path folder,
    std::shared_ptr<Progress> progress);

// Unpacks a ZIP archive, or a gzip-compressed tar archive, into `folder`; entries that would
// leave the folder are skipped.
std::expected<void, Error> unzip(const std::filesystem::path& archive,
                                 const std::filesystem::path& folder);
std::expected<void, Error> untar(const std::filesystem::path& archive,
                                 const std::filesystem::path& folder);
// The folder's only entry when that is a folder, else the folder itself.
std::filesystem::path single_folder(const std::filesystem::path& folder);
// Moves every file of `from` over its twin in `to`, the twin kept as `<name>.old`; a top-level
// entry named `skip` stays where it is. On a failure every file already replaced gets its old
// copy back and new files are taken away again.
std::expected<void, Error> replace_files(const std::filesystem::path& from,
                                         const std::filesystem::path& to,
                                         std::optional<std::string_view> skip);
// Removes the `.old` files and folders an update left, below the folder but not in `data`.
void remove_old(const std::filesystem::path& folder);
// The application bundle that holds the program file, if any.
std::optional<std::filesystem::path> app_bundle(const std::filesystem::path& program);

}  // namespace jvr_tools::update
