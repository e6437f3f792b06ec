#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>

#include "jvr_engine/url/url.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/workdir.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::proc {
namespace {

constexpr std::string_view youtube_domain = "youtube.com";

bool holds_line_end(std::string_view text) {
  return text.find_first_of("\t\r\n") != std::string_view::npos;
}

std::string_view without_leading_dots(std::string_view domain) {
  while (domain.starts_with('.'))
    domain.remove_prefix(1);
  return domain;
}

std::string expiry_field(const std::optional<double>& expires) {
  if (!expires || !std::isfinite(*expires) || *expires < 1) return "0";
  if (*expires >= 18446744073709551616.0)
    return std::to_string(std::numeric_limits<std::uint64_t>::max());
  return std::to_string(static_cast<std::uint64_t>(*expires));
}

std::optional<std::string> cookie_line(const jvr_ipc::BrowserCookie& cookie) {
  const auto domain = without_leading_dots(cookie.domain);
  if (cookie.name.empty() || domain.empty() || domain.find_first_of(" /") != std::string_view::npos)
    return std::nullopt;
  if (holds_line_end(cookie.name) || holds_line_end(cookie.value) ||
      holds_line_end(cookie.domain) || holds_line_end(cookie.path))
    return std::nullopt;
  std::string line = cookie.host_only ? std::string(domain) : "." + std::string(domain);
  line += cookie.host_only ? "\tFALSE\t" : "\tTRUE\t";
  line += cookie.path.starts_with('/') ? cookie.path : "/";
  line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
  line += expiry_field(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value + "\n";
  return line;
}

// The domain the cookies of a "Cookie" header belong to.
std::string header_domain(std::string_view host) {
  while (host.ends_with('.'))
    host.remove_suffix(1);
  std::string domain = kiln_text::ascii_lower(host);
  if (domain == youtube_domain || domain.ends_with("." + std::string(youtube_domain)))
    return std::string(youtube_domain);
  for (std::string_view prefix : {"m.", "mobile."}) {
    if (domain.starts_with(prefix)) {
      const auto rest = domain.substr(prefix.size());
      if (rest.find('.') != std::string::npos) return rest;
      break;
    }
  }
  return domain;
}

std::optional<std::string> header_lines(std::string_view header, std::string_view page) {
  const auto url = jvr_engine::url::Url::parse(page);
  if (!url || url->host().empty()) return std::nullopt;
  const std::string domain = header_domain(url->host());
  std::string lines;
  while (!header.empty()) {
    const auto semicolon = header.find(';');
    const auto part = kiln_text::trim_unicode(header.substr(0, semicolon));
    header =
        semicolon == std::string_view::npos ? std::string_view() : header.substr(semicolon + 1);
    const auto equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const auto name = kiln_text::trim_unicode(part.substr(0, equals));
    const auto value = kiln_text::trim_unicode(part.substr(equals + 1));
    if (holds_line_end(domain) || holds_line_end(name) || holds_line_end(value)) continue;
    lines += "." + domain + "\tTRUE\t/\tFALSE\t0\t" + std::string(name) + "\t" +
             std::string(value) + "\n";
  }
  return lines;
}

// Made new and private: another user must not read it, nor plant one in its place.
Result<CookieFile> write_cookie_file(const std::string& text) {
  static std::atomic<unsigned long> counter{0};
  const auto path = workdir::temp_dir() / ("jvr-cookies-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(counter.fetch_add(1)) + ".txt");
  auto fail = [] {
    return std::unexpected(
        ProcError(ProcError::Start{"yt-dlp", std::error_code(errno, std::system_category())}));
  };
  jvr_platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!fd) return fail();
  CookieFile file(path);
  std::string_view left = text;
  while (!left.empty()) {
    const ssize_t wrote = ::write(fd.get(), left.data(), left.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return fail();
    left.remove_prefix(static_cast<std::size_t>(wrote));
  }
  if (::close(fd.release()) != 0) return fail();
  return file;
}

}  // namespace

CookieFile& CookieFile::operator=(CookieFile&& other) noexcept {
  if (this != &other) {
    CookieFile gone(std::move(path_));
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

CookieFile::~CookieFile() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

std::optional<std::string> FromBrowser::cookie_text(std::string_view page) const {
  std::string text = "# Netscape HTTP Cookie File\n";
  if (!cookies.empty()) {
    for (const auto& cookie : cookies)
      if (auto line = cookie_line(cookie)) text += *line;
    return text;
  }
  if (!cookie_header || kiln_text::trim_unicode(*cookie_header).empty()) return std::nullopt;
  const auto lines = header_lines(*cookie_header, page);
  if (!lines) return std::nullopt;
  return text + *lines;
}

Result<Identity> FromBrowser::args(std::string_view page) const {
  Identity identity;
  const std::pair<const std::optional<std::string>*, std::string_view> given[] = {
      {&referrer, "--referer"}, {&user_agent, "--user-agent"}, {&origin, "--add-header"}};
  for (const auto& [value, option] : given) {
    if (!*value || kiln_text::trim_unicode(**value).empty()) continue;
    auto checked = safe(**value);
    if (!checked) return std::unexpected(checked.error());
    identity.args.emplace_back(option);
    identity.args.push_back(option == "--add-header" ? "Origin:" + *checked : *checked);
  }
  if (const auto text = cookie_text(page)) {
    auto file = write_cookie_file(*text);
    if (!file) return std::unexpected(file.error());
    identity.args.emplace_back("--cookies");
    identity.args.push_back(file->path().string());
    identity.file = std::move(*file);
  }
  return identity;
}

}  // namespace jvr_tools::proc
