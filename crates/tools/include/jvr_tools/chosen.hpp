#pragma once
// The user's own choice of program per helper, in the tools folder's programs.json.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_tools/error.hpp"
#include "jvr_tools/installed.hpp"

namespace jvr_tools::chosen {

struct Programs {
  std::optional<Installed> ytdlp;
  std::optional<Installed> ffmpeg;
  std::optional<Installed> gallery_dl;

  std::optional<Installed>& of(Kind kind);
  bool operator==(const Programs&) const = default;
};

// Never fails: a missing or invalid file reads as nothing chosen.
Programs read(const std::filesystem::path& tools);
std::expected<void, Error> write(const std::filesystem::path& tools, const Programs& programs);
// The choice of the kind, when its program file exists.
std::optional<Installed> chosen(const std::filesystem::path& tools, Kind kind);

// The version the program at `program` gives, with that path.
std::expected<Installed, Error> ask(const std::filesystem::path& program, Kind kind);
std::expected<std::string, Error> version_of(const std::filesystem::path& program, Kind kind);
std::optional<std::string> parse_version(std::string_view output, Kind kind);
// Checks the program and records it as the user's choice of the kind.
std::expected<Installed, Error> choose(const std::filesystem::path& tools, Kind kind,
                                       const std::filesystem::path& program);
// Removes the choice of the kind; writes nothing when there is none.
std::expected<void, Error> forget(const std::filesystem::path& tools, Kind kind);

}  // namespace jvr_tools::chosen
