#include <algorithm>
#include <mutex>
#include <shared_mutex>

#include "jvr_tools/cookies.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::proc {
namespace {

struct Published {
  std::shared_mutex lock;
  std::optional<BrowserCookies> choice;
};

// The one choice of this process, written by the controller and read by every helper run.
Published& published() {
  static Published value;
  return value;
}

bool holds(const Args& args, std::string_view arg) {
  return std::ranges::find(args, arg) != args.end();
}

}  // namespace

const std::vector<std::string_view>& cookie_browsers() {
  static const std::vector<std::string_view> names{"firefox", "chrome",  "edge",     "brave",
                                                   "opera",   "vivaldi", "chromium", "whale"};
  return names;
}

std::optional<BrowserCookies> cookie_choice(std::string_view browser, std::string_view profile) {
  const std::string name = kiln_text::ascii_lower(kiln_text::trim_unicode(browser));
  if (name != "safari" && std::ranges::find(cookie_browsers(), name) == cookie_browsers().end())
    return std::nullopt;
  const auto trimmed = kiln_text::trim_unicode(profile);
  return BrowserCookies{
      name, trimmed.empty() ? std::nullopt : std::optional<std::string>(std::string(trimmed))};
}

std::optional<BrowserCookies> browser_cookies() {
  std::shared_lock lock(published().lock);
  return published().choice;
}

void share_browser_cookies(const std::optional<BrowserCookies>& choice) {
  {
    std::shared_lock lock(published().lock);
    if (published().choice == choice) return;
  }
  std::unique_lock lock(published().lock);
  published().choice = choice;
}

std::vector<std::string> cookie_arguments(const BrowserCookies& choice) {
  return {"--cookies-from-browser",
          choice.profile ? choice.browser + ":" + *choice.profile : choice.browser};
}

bool with_cookies(const Args& args, const std::optional<BrowserCookies>& choice) {
  if (holds(args, "--no-cookies-from-browser")) return false;
  return choice || holds(args, "--cookies") || holds(args, "--cookies-from-browser");
}

bool has_cookies(const Args& args) {
  return with_cookies(args, browser_cookies());
}

Args without_cookies(const Args& args) {
  Args out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--cookies" || args[i] == "--cookies-from-browser") {
      ++i;
      continue;
    }
    if (args[i] != "--no-cookies-from-browser") out.push_back(args[i]);
  }
  out.emplace_back("--no-cookies-from-browser");
  return out;
}

}  // namespace jvr_tools::proc
