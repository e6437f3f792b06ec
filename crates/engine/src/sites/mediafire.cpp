/*
 * Recognises the site's addresses and finds the file address behind its pages. Every check builds
 * on is_site, and is_file_host narrows it to the numbered hosts that serve the files themselves.
 * read_page turns a repair address into the file's page by its key alone, and otherwise looks in
 * the text for the download button. A button's target is accepted only if file_key finds a key in
 * it.
 */
#include "jvr_engine/sites/mediafire.hpp"

#include <algorithm>

#include "address_parts.hpp"
#include "jvr_engine/html/html.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::sites::mediafire {
namespace {

constexpr std::string_view kFilePrefix = "download";
constexpr std::string_view kRepairPath = "/download_repair.php";
constexpr std::string_view kButtonId = "downloadButton";

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string dot_domain() {
  return "." + std::string(kDomain);
}

}  // namespace

// Only ASCII letters and digits pass, 6 to 64 of them, so a key needs no escaping in a path.
bool is_key(std::string_view text) {
  return text.size() >= 6 && text.size() <= 64 && std::ranges::all_of(text, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || is_digit(c);
         });
}

bool is_site(const url::Url& address) {
  if (!parts::is_http(address)) return false;
  std::string host = kiln_text::ascii_lower(address.host());
  return host == kDomain || host.ends_with(dot_domain());
}

bool is_file_host(const url::Url& address) {
  if (!is_site(address)) return false;
  std::string host = kiln_text::ascii_lower(address.host());
  std::string tail = dot_domain();
  // Leaves room for at least one character between prefix and tail. Without this the two could
  // overlap and the length below would wrap. `download12` before the domain gives `12`; a bare
  // `download` is too short.
  if (host.size() < kFilePrefix.size() + 1 + tail.size()) return false;
  if (!host.starts_with(kFilePrefix) || !host.ends_with(tail)) return false;
  std::string_view number = std::string_view(host).substr(
      kFilePrefix.size(), host.size() - kFilePrefix.size() - tail.size());
  return !number.empty() && std::ranges::all_of(number, is_digit);
}

// The key is the second path segment: `/x1/k3y9ab/name.zip` on a file host gives `k3y9ab`.
std::optional<std::string> file_key(const url::Url& address) {
  if (!is_file_host(address)) return std::nullopt;
  auto all = parts::segments(address);
  if (!all || all->size() < 2 || (*all)[0].empty() || !is_key((*all)[1])) return std::nullopt;
  return std::string((*all)[1]);
}

std::optional<url::Url> file_page(const url::Url& address, std::string_view key) {
  // The key goes into the path as it stands, so only a real key may.
  if (!is_key(key)) return std::nullopt;
  auto moved = parts::with_host(address, kWebHost);
  if (!moved) return std::nullopt;
  return moved->with_path("/file/" + std::string(key))
      .with_query(std::nullopt)
      .with_fragment(std::nullopt);
}

bool expects_file(const url::Url& address) {
  if (!is_site(address)) return false;
  if (is_file_host(address) || address.path() == kRepairPath) return true;
  auto all = parts::segments(address);
  if (!all) return false;
  std::string_view head = all->front();
  return head == "file_premium" || head == "download" || head == "file";
}

PageSays read_page(const url::Url& page_url, std::string_view text) {
  if (!is_site(page_url) || is_file_host(page_url)) return PageSays(PageSays::Nothing{});
  // The repair address names the file in its `qkey`, so the page's text isn't read at all.
  if (page_url.path() == kRepairPath) {
    auto key = parts::first(parts::query(page_url), "qkey");
    if (!key || !is_key(*key)) return PageSays(PageSays::Nothing{});
    auto page = file_page(page_url, *key);
    if (!page) return PageSays(PageSays::Nothing{});
    return PageSays(PageSays::Next{std::move(*page)});
  }
  for (const auto& tag : html::tags(text, "a")) {
    auto id = html::attribute(tag.text, "id");
    if (!id || html::decode(*id) != kButtonId) continue;
    auto href = html::attribute(tag.text, "href");
    if (!href) continue;
    auto target = page_url.join(kiln_text::trim_ascii(html::decode(*href)));
    // A button that leads elsewhere doesn't end the search; a later link with the same id may
    // still hold a file address.
    if (target && file_key(*target)) return PageSays(PageSays::Next{std::move(*target)});
  }
  return PageSays(PageSays::Nothing{});
}

}  // namespace jvr_engine::sites::mediafire
