#pragma once
// The copies of the helper programs: the own copy below the tools folder that current.json
// names, the user's choice, and the one the computer has on PATH.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_tools/error.hpp"

namespace jvr_tools {

// One usable copy of a helper program.
struct Installed {
  // As published; "system" for a program of the computer's own, which is never refreshed.
  std::string version;
  std::filesystem::path exe;
  bool operator==(const Installed&) const = default;
};

inline constexpr std::string_view kSystemVersion = "system";

// The helpers by number: 0 yt-dlp, 1 ffmpeg, 2 gallery-dl.
enum class Kind : std::uint8_t { Ytdlp = 0, Ffmpeg = 1, GalleryDl = 2 };
// Any other number reads as gallery-dl.
Kind kind_of(int number);
// "yt-dlp", "ffmpeg", "gallery-dl": the program folder's name and the name the user reads.
std::string_view program_name(Kind kind);

// The data folder's "tools"; none without a data folder. Not created here.
std::optional<std::filesystem::path> tools_dir();

// The record of `<program folder>/current.json`: both keys required, no byte-order mark.
std::optional<Installed> read_current(const std::filesystem::path& program_folder);
// The text of current.json: "version" then "exe", two-space indentation.
std::expected<std::string, Error> current_text(const Installed& installed);
// Records `now` as current and removes the version folders other than its own and the one
// current before it, unless a running program lies in them.
std::expected<Installed, Error> make_current(const std::filesystem::path& program_folder,
                                             Installed now);

// The own copy of the kind: current.json's record whose program file exists.
std::optional<Installed> own(const std::filesystem::path& tools, Kind kind);
std::optional<Installed> own_ytdlp(const std::filesystem::path& tools);
// The computer's own program of the kind on PATH, with the version "system".
std::optional<Installed> system_copy(Kind kind);

// The yt-dlp to use: the user's choice, else the own copy, else the computer's.
std::optional<Installed> installed(const std::filesystem::path& tools);
// Whether the yt-dlp in use may be updated: an own or chosen copy that is not "system".
bool refreshable(const std::filesystem::path& tools);
// True unless a folder "_internal" stands beside the program.
bool one_file_build(const std::filesystem::path& exe);

}  // namespace jvr_tools
