#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace jvr_platform {

// A desktop-entry style file: sections of key=value lines.
using IniSection = std::map<std::string, std::string, std::less<>>;
using Ini = std::map<std::string, IniSection, std::less<>>;

// None when the file cannot be read; lines outside a section and malformed lines are skipped.
std::optional<Ini> read_ini(const std::filesystem::path& path);

}  // namespace jvr_platform
