#pragma once
// The cookies the helper programs use: the user's choice of a browser whose cookies yt-dlp
// reads, the tests and rewrites of argument lists about cookies, and what the browser
// extension sent with a request turned into yt-dlp arguments and a private cookie file.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "jvr_tools/proc.hpp"

namespace jvr_tools::proc {

struct BrowserCookies {
  std::string browser;  // lower case, one of the names yt-dlp reads
  std::optional<std::string> profile;
  bool operator==(const BrowserCookies&) const = default;
};

// The browsers the options window offers.
const std::vector<std::string_view>& cookie_browsers();
// The choice of the settings' texts: none for a browser yt-dlp cannot read.
std::optional<BrowserCookies> cookie_choice(std::string_view browser, std::string_view profile);
// The choice published for this process; replaced only when it differs.
std::optional<BrowserCookies> browser_cookies();
void share_browser_cookies(const std::optional<BrowserCookies>& choice);
// "--cookies-from-browser" and its value.
std::vector<std::string> cookie_arguments(const BrowserCookies& choice);

using Args = std::vector<std::string>;
bool with_cookies(const Args& args, const std::optional<BrowserCookies>& choice);
bool has_cookies(const Args& args);
// The arguments of a run without any cookies.
Args without_cookies(const Args& args);

// Deleted when dropped.
class CookieFile {
 public:
  explicit CookieFile(std::filesystem::path path) : path_(std::move(path)) {}
  CookieFile(CookieFile&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  CookieFile& operator=(CookieFile&& other) noexcept;
  CookieFile(const CookieFile&) = delete;
  CookieFile& operator=(const CookieFile&) = delete;
  ~CookieFile();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Identity {
  Args args;
  std::optional<CookieFile> file;  // to keep until yt-dlp has ended
};

// What the browser extension sent with a video or gallery request.
struct FromBrowser {
  std::vector<jvr_ipc::BrowserCookie> cookies;
  std::optional<std::string> referrer;
  std::optional<std::string> origin;
  std::optional<std::string> user_agent;
  std::optional<std::string> cookie_header;

  Result<Identity> args(std::string_view page) const;
  // The Netscape cookie file's text; none when nothing is to be sent.
  std::optional<std::string> cookie_text(std::string_view page) const;
};

}  // namespace jvr_tools::proc
