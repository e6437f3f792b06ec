/*
 * Builds the User-Agent string a download sends, and a short label for the browser it imitates. A
 * program id goes through named() to a browser family, and user_agent() and label() then work from
 * that family and its optional version text. Where no usable version is known, user_agent()
 * estimates one from the caller's time, counted from fixed epochs and capped. Nothing here reads a
 * clock or keeps state, so the same arguments give the same text.
 */
#include "jvr_engine/agent/agent.hpp"
#include "kiln_text/ascii.hpp"

#include <algorithm>
#include <charconv>
#include <initializer_list>

namespace jvr_engine::agent {
namespace {

// Goes into the Chrome and Firefox texts whatever system the engine runs on; the Safari text
// carries its own Mac platform instead.
constexpr std::string_view kPlatform = "Windows NT 10.0; Win64; x64";
// 2026-11-10 00:00 UTC, and 28 days: every period one more major version of Chrome and Firefox.
constexpr std::uint64_t kEpoch = 1794268800;
constexpr std::uint64_t kPeriod = 2419200;
// Caps the estimate at Chrome 157 + 26 = 183 and Firefox 186, however far ahead the clock is. It
// is 64 bits wide because std::min needs both arguments of one type.
constexpr std::uint64_t kMaxPeriods = 26;
constexpr std::uint32_t kChromeBase = 157;
constexpr std::uint32_t kFirefoxBase = 160;
// 2025-09-15 00:00 UTC, and 365 days: one Safari major version a year, two at most.
constexpr std::uint64_t kSafariEpoch = 1757894400;
constexpr std::uint64_t kYear = 31536000;
constexpr std::uint64_t kMaxSafariYears = 2;
constexpr std::uint32_t kSafariBase = 26;
// Stands in when a Safari version text is present but doesn't start with a number.
constexpr std::string_view kSafariFallback = "26.0";

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [text](std::string_view w) { return text.contains(w); });
}

// A piece of digits only, fitting 32 bits.
std::optional<std::uint32_t> number(std::string_view piece) {
  // Checked before from_chars because that would stop at the first other character and still
  // report success. Empty pieces are refused here too.
  if (piece.empty() || !std::ranges::all_of(piece, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  // Digits alone may still overflow: "4294967296" is one past the largest 32-bit value and yields
  // nothing.
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// The name shown to the user, unlike name(), which gives every family its own identifier. A
// Firefox fork is shown as Firefox, matching the agent it sends.
std::string_view display_name(Browser browser) {
  switch (browser) {
    case Browser::Chrome:
      return "Google Chrome";
    case Browser::Edge:
      return "Microsoft Edge";
    case Browser::Brave:
      return "Brave";
    case Browser::Vivaldi:
      return "Vivaldi";
    case Browser::Opera:
      return "Opera";
    case Browser::Chromium:
      return "Chromium";
    case Browser::Firefox:
    case Browser::FirefoxFork:
      return "Firefox";
    case Browser::Safari:
      return "Safari";
  }
  return "";
}

std::string chrome_text(std::uint32_t version) {
  return "Mozilla/5.0 (" + std::string(kPlatform) +
         ") AppleWebKit/537.36 (KHTML, like Gecko) Chrome/" + std::to_string(version) +
         ".0.0.0 Safari/537.36";
}

std::string firefox_text(std::uint32_t version) {
  const std::string v = std::to_string(version) + ".0";
  return "Mozilla/5.0 (" + std::string(kPlatform) + "; rv:" + v + ") Gecko/20100101 Firefox/" + v;
}

std::string safari_text(std::string_view version) {
  return "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
         "Gecko) Version/" +
         std::string(version) + " Safari/605.1.15";
}

std::uint64_t since(std::uint64_t now, std::uint64_t epoch) {
  // The subtraction is unsigned: without the test, a clock before the epoch would wrap to a huge
  // count and land on the cap instead of on zero.
  return now > epoch ? now - epoch : 0;
}

}  // namespace

std::string_view name(Browser browser) {
  switch (browser) {
    case Browser::Chrome:
      return "Chrome";
    case Browser::Edge:
      return "Edge";
    case Browser::Brave:
      return "Brave";
    case Browser::Vivaldi:
      return "Vivaldi";
    case Browser::Opera:
      return "Opera";
    case Browser::Chromium:
      return "Chromium";
    case Browser::Firefox:
      return "Firefox";
    case Browser::FirefoxFork:
      return "FirefoxFork";
    case Browser::Safari:
      return "Safari";
  }
  return "";
}

// Matches lower-cased fragments, so ids of differing form and case reach the same family. Short
// names such as "edge" and "zen" must match the whole id, since as fragments they would hit
// unrelated programs. An id that matches nothing gives nullopt.
std::optional<Browser> named(std::string_view program_id) {
  const std::string id = kiln_text::ascii_lower(program_id);
  // Order matters: Chromium-based browsers carry "chrome" in some of their ids.
  if (contains_any(id, {"msedge", "microsoft-edge", "edgemac"}) || id == "edge") {
    return Browser::Edge;
  }
  if (id.contains("brave")) return Browser::Brave;
  if (id.contains("vivaldi")) return Browser::Vivaldi;
  if (id.contains("opera")) return Browser::Opera;
  if (id.contains("chromium")) return Browser::Chromium;
  if (id.contains("chrome")) return Browser::Chrome;
  if (contains_any(id, {"librewolf", "firefox", "iceweasel"})) return Browser::Firefox;
  if (contains_any(id, {"waterfox", "floorp", "zen_browser", "zen-browser"}) ||
      id == "zen.desktop" || id == "zen") {
    return Browser::FirefoxFork;
  }
  if (id.contains("safari")) return Browser::Safari;
  return std::nullopt;
}

// The major version: "131.0.6778.86" gives 131. Text that starts with anything but a digit, such
// as "v131", leaves an empty piece and gives nullopt.
std::optional<std::uint32_t> leading_number(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  const auto digits = std::ranges::find_if(text, [](char c) { return c < '0' || c > '9'; });
  return number(text.substr(0, static_cast<std::size_t>(digits - text.begin())));
}

// Keeps two components: "17.4.1" becomes "17.4", while "17" and "17.x" become "17.0". Without a
// dot, find gives npos and the first substr takes the whole text.
std::string safari_version(std::string_view text) {
  text = kiln_text::trim_ascii(text);
  const auto dot = text.find('.');
  const auto first = number(text.substr(0, dot));
  if (!first) return std::string(kSafariFallback);
  std::optional<std::uint32_t> second;
  if (dot != std::string_view::npos) {
    std::string_view rest = text.substr(dot + 1);
    second = number(rest.substr(0, rest.find('.')));
  }
  return std::to_string(*first) + "." + (second ? std::to_string(*second) : "0");
}

std::string user_agent(const std::optional<Found>& found, std::uint64_t now) {
  // Three whole periods after kEpoch give Chrome 160 and Firefox 163. The cap is applied before
  // the cast, so narrowing to 32 bits loses nothing.
  const auto periods =
      static_cast<std::uint32_t>(std::min(since(now, kEpoch) / kPeriod, kMaxPeriods));
  const std::uint32_t chrome = kChromeBase + periods;
  const std::uint32_t firefox = kFirefoxBase + periods;
  if (!found) return chrome_text(chrome);
  const std::optional<std::uint32_t> own =
      found->version ? leading_number(*found->version) : std::nullopt;
  switch (found->family) {
    case Browser::Chrome:
    case Browser::Brave:
    case Browser::Chromium:
      return chrome_text(own.value_or(chrome));
    case Browser::Edge: {
      const std::uint32_t version = own.value_or(chrome);
      return chrome_text(version) + " Edg/" + std::to_string(version) + ".0.0.0";
    }
    // Their own version numbers are not Chrome's.
    case Browser::Vivaldi:
      return chrome_text(chrome);
    case Browser::Opera:
      if (own) return chrome_text(chrome) + " OPR/" + std::to_string(*own) + ".0.0.0";
      return chrome_text(chrome);
    case Browser::Firefox:
      return firefox_text(own.value_or(firefox));
    case Browser::FirefoxFork:
      return firefox_text(firefox);
    case Browser::Safari: {
      // A version text that can't be read ends at the fixed fallback in safari_version(), not at
      // the yearly estimate below, which is for a missing version.
      if (found->version) return safari_text(safari_version(*found->version));
      const std::uint64_t years = std::min(since(now, kSafariEpoch) / kYear, kMaxSafariYears);
      return safari_text(std::to_string(kSafariBase + years) + ".0");
    }
  }
  return chrome_text(chrome);
}

// Shows the browser's own major version even where user_agent() doesn't send it: Vivaldi "7.1" is
// labelled "Vivaldi 7" while its agent carries the estimated Chrome version. No browser found
// means no label.
std::optional<std::string> label(const std::optional<Found>& found) {
  if (!found) return std::nullopt;
  const std::string shown(display_name(found->family));
  switch (found->family) {
    case Browser::FirefoxFork:
      // The version is left out because the agent sent for a fork carries the Firefox estimate
      // instead.
      return shown;
    case Browser::Safari:
      if (found->version) return shown + " " + safari_version(*found->version);
      return shown;
    default: {
      const auto major = found->version ? leading_number(*found->version) : std::nullopt;
      if (major) return shown + " " + std::to_string(*major);
      return shown;
    }
  }
}

}  // namespace jvr_engine::agent
