#pragma once
// Headless mode: the whole controller without a window, for servers and containers.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace skerrydownloadmanager::headless {

// Whether any argument is exactly "--headless".
bool asked(std::span<const std::string> args);

// The option's value: the first argument naming it decides ("--name value" or "--name=value";
// a blank value counts as absent); the environment variable only when no argument names it.
std::optional<std::string> setting(std::span<const std::string> args, std::string_view name,
                                   const char* variable);

// A remote-control port: decimal 1 to 65535, blanks around it and a leading "+" allowed.
std::optional<std::uint16_t> port_of(std::string_view text);

// The hint added to folder errors: for a permission error, whose folder it is and what to do.
std::string not_ours(const std::error_code& error);

// Runs headless mode; `args` are the arguments after the program path. 0 after an orderly
// stop, 1 when it refuses to start or the list could not be saved at the end.
int main(std::span<const std::string> args);

}  // namespace skerrydownloadmanager::headless
