#pragma once
// Small services every part of the host shares.

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "jvr_browser/host_folders.hpp"

namespace skerrydownloadmanager_nmhost {

inline constexpr std::string_view kVersion = "1.0.10";
// The host's reverse-domain name: the manifests' "name" and their file names.
using jvr_browser::browsers::kHostName;
inline constexpr std::string_view kProgramName = "skerrydownloadmanager-nmhost";
// The host's own log in the data folder's "logs": the GUI program alone rolls its jvr.log.
inline constexpr std::string_view kLogFile = "nmhost.log";

// Set once by the entry point before the host loop runs (--safari); read by delivery.
inline bool SAFARI = false;

std::expected<std::filesystem::path, std::string> this_program();
// The folder that holds the running program.
std::expected<std::filesystem::path, std::string> exe_dir();
std::expected<std::filesystem::path, std::string> exe_dir_of(const std::filesystem::path& program);

// The first n characters of the text with control characters made spaces, for log lines.
std::string clean(std::string_view text, std::size_t n);

// "2026-12-16T06:15:41.123456Z  INFO nmhost jvr_nmhost: text\n"
std::string log_text(std::string_view text, std::chrono::system_clock::time_point now);
// Appends one line to the host's log; never fails towards the caller.
void log_line(std::string_view text);

}  // namespace skerrydownloadmanager_nmhost
