#pragma once
// A message turned into the command for the GUI program, and the checks on what it carries.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_browser/capture_rules.hpp"
#include "jvr_ipc/command.hpp"
#include "skerrydownloadmanager_nmhost/message.hpp"

namespace skerrydownloadmanager_nmhost {

// A request the host turns down: the reason word and the sentence.
struct Refusal {
  std::string why;
  std::string error;
  bool operator==(const Refusal&) const = default;
};

// One download; values that fail their checks are left out.
jvr_ipc::Command to_command(Message message);
// A page's links, or one part of a long list of them.
std::expected<jvr_ipc::Command, Refusal> links_command(const Message& message);

// An http, https, ftp, ftps or ftpes address (scheme in any case).
bool downloadable(std::string_view address);
// The trimmed text when it may go out as a request header naming a web address.
std::optional<std::string> web_header(const std::optional<std::string>& value);
// scheme://host:port of an explicit proxy, normalised; nothing for anything else.
std::optional<std::string> browser_proxy(std::string_view text);
bool links_part_valid(const jvr_ipc::LinksPart& part);

// The browser's display name for the message.
std::string browser(const Message& message);
// The file name the type test and the log lines look at.
std::string file_name_of(const Message& message);
// Why the download is left to the browser, or nothing when it is taken.
std::optional<jvr_browser::capture::Declined> verdict(
    const Message& message, const jvr_browser::capture::CaptureRules& rules);

// White space removed at both ends (Unicode's White_Space).
std::string_view trimmed(std::string_view text);
bool blank(std::string_view text);
// The first n characters (code points) of the text.
std::string first_chars(std::string_view text, std::size_t n);

}  // namespace skerrydownloadmanager_nmhost
