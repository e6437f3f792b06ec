#pragma once
// User-Agent texts that match the computer's default browser, by family and, where the
// browser's own version can be read, by major version; otherwise a current version estimated
// from the date.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jvr_engine::agent {

enum class Browser : std::uint8_t {
  Chrome,
  Edge,
  Brave,
  Vivaldi,
  Opera,
  Chromium,
  Firefox,
  FirefoxFork,
  Safari,
};

// The enumerator's own word ("Chrome", "FirefoxFork"…).
std::string_view name(Browser browser);

// The family of a browser from its program or registration id ("MSEdgeHTM", "ChromeHTML",
// "firefox.desktop"…); none for a browser this program does not know.
std::optional<Browser> named(std::string_view program_id);

// What the default-browser probe found.
struct Found {
  Browser family = Browser::Chrome;
  // As read from the browser's program file, e.g. "140.0.7339.128".
  std::optional<std::string> version;

  bool operator==(const Found&) const = default;
};

// The major number at the start of a version text.
std::optional<std::uint32_t> leading_number(std::string_view text);

// "major.minor" of a Safari version text; "26.0" when it does not start with a number.
std::string safari_version(std::string_view text);

// The agent for the found browser at the instant `now` (seconds since 1970, UTC); an estimated
// current Chrome when nothing was found.
std::string user_agent(const std::optional<Found>& found, std::uint64_t now);

// What the Options window shows for the found browser ("Microsoft Edge 141"); none when nothing
// was found.
std::optional<std::string> label(const std::optional<Found>& found);

}  // namespace jvr_engine::agent
