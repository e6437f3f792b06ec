#pragma once
// ffmpeg: the publisher's ready-made builds, which copy is used, and its install. Brings Asio
// with it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_tools/install.hpp"
#include "jvr_tools/installed.hpp"

namespace jvr_tools::ffmpeg {

// The ffmpeg to use: the user's choice, else the own copy, else the computer's.
std::optional<Installed> installed(const std::filesystem::path& tools);
std::optional<Installed> own(const std::filesystem::path& tools);

// The version line of a stable build of the wanted kind ("7.1"), else none.
std::optional<std::string> stable_line(std::string_view name);
// The asset with the highest stable line; on equal lines the later one.
const Asset* best_build(const std::vector<Asset>& assets);
// The own copy's version of a build: its line, a dot and the release's date as 8 digits.
std::string version_of(std::string_view line, std::string_view published_at);

// Unpacks the files of the archive's "bin" folders into `<ffmpeg folder>/<version>`; the path
// of the program.
std::expected<std::filesystem::path, Error> unpack(std::span<const std::uint8_t> archive,
                                                   const std::filesystem::path& ffmpeg_folder,
                                                   const std::string& version,
                                                   std::string_view source);

asio::awaitable<std::expected<Installed, Error>> install_latest(
    std::filesystem::path tools, jvr_engine::download::Options options,
    std::shared_ptr<Progress> progress = nullptr);

}  // namespace jvr_tools::ffmpeg
