/*
 * Sends each question about an address or a page to the site that can answer it. Drive is asked
 * first, and an address no site knows gets none, false or PageSays::Nothing, so callers can ask
 * about any address.
 */
#include "jvr_engine/sites/sites.hpp"

#include "address_parts.hpp"
#include "jvr_engine/sites/gdrive.hpp"
#include "jvr_engine/sites/mediafire.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::sites {
namespace {

// Matches `/d/` with something after it; `/d` and `/d/` alone are no share.
bool is_gofile_share(const url::Url& address) {
  if (!parts::is_http(address)) return false;
  if (!gdrive::host_is(address, kGofileHost) && !gdrive::host_is(address, kGofileWwwHost)) {
    return false;
  }
  auto all = parts::segments(address);
  return all && all->size() >= 2 && (*all)[0] == "d" && !(*all)[1].empty();
}

}  // namespace

std::optional<failure::Refusal> not_a_file(const url::Url& address) {
  if (auto folder = gdrive::not_a_file(address)) return folder;
  if (is_gofile_share(address))
    return failure::Refusal(failure::Refusal::NeedsBrowser{std::string(kGofileSite)});
  return std::nullopt;
}

std::optional<url::Url> rewrite(const url::Url& address) {
  auto direct = gdrive::rewrite(address);
  // An address that comes back with the same text counts as no rewrite, so a result always differs
  // from what was asked.
  if (!direct || direct->str() == address.str()) return std::nullopt;
  return direct;
}

std::optional<failure::Refusal> refused(const url::Url& asked, const url::Url& answered,
                                        std::uint16_t status) {
  return gdrive::refused(asked, answered, status);
}

bool expects_file(const url::Url& address) {
  return gdrive::expects_file(address) ||
         (mediafire::is_site(address) && mediafire::expects_file(address));
}

PageSays read_page(const url::Url& page, std::string_view body) {
  // A body may hold any bytes, so it is made valid UTF-8 before a site reads it.
  if (gdrive::is_drive_host(page)) return gdrive::read_page(page, kiln_text::lossy_utf8(body));
  if (mediafire::is_site(page) && !mediafire::is_file_host(page)) {
    return mediafire::read_page(page, kiln_text::lossy_utf8(body));
  }
  return PageSays(PageSays::Nothing{});
}

std::optional<url::Url> second_look(const url::Url& address) {
  return gdrive::second_look(address);
}

// Two different Drive hosts are one party if their ports agree. Off Drive the answer is false,
// even for two equal addresses.
bool same_party(const url::Url& a, const url::Url& b) {
  return gdrive::is_drive_host(a) && gdrive::is_drive_host(b) &&
         a.port_or_default() == b.port_or_default();
}

}  // namespace jvr_engine::sites
