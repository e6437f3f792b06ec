/*
 * Collects what a resumed download can send as If-Range to show that the file is unchanged.
 * from_response fills the fields from a reply, migrate from one older value when no field is set,
 * and if_range picks the one to send.
 */
#include "jvr_engine/state/validators.hpp"

#include <chrono>

#include "http/http_date.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::state {
namespace {

std::optional<std::string> host_of(const url::Url& address) {
  if (address.host().empty()) return std::nullopt;
  return address.host();
}

}  // namespace

bool is_strong_etag(std::string_view tag) {
  // A lone quote would be both front and back, hence the minimum of two. W/"a" fails at its first
  // character.
  return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"' &&
         tag.substr(1, tag.size() - 2).find('"') == std::string_view::npos;
}

Validators Validators::from_response(const http::Headers& headers, const url::Url& final_address) {
  Validators v;
  if (auto etag = headers.get("ETag")) {
    const std::string_view tag = kiln_text::trim_ascii(*etag);
    // A tag that cannot be kept as text cannot be sent back faithfully either.
    if (!is_strong_etag(tag) || !kiln_text::valid_utf8(tag)) return Validators{};
    v.etag = std::string(tag);
    v.etag_host = host_of(final_address);
  }
  auto modified = headers.get("Last-Modified");
  auto date = headers.get("Date");
  if (modified && date) {
    auto modified_at = http::parse_http_date(*modified);
    auto date_at = http::parse_http_date(*date);
    // A file changed in the second of the reply could change again under the same date, so equal
    // times don't count.
    if (modified_at && date_at && *date_at - *modified_at >= std::chrono::seconds(1)) {
      v.last_modified = std::string(*modified);
    }
  }
  return v;
}

void Validators::migrate(std::optional<std::string> legacy, const url::Url& final_url) {
  if (!legacy || etag || etag_host || last_modified) return;
  if (is_strong_etag(*legacy)) {
    etag = std::move(*legacy);
    etag_host = host_of(final_url);
  } else if (http::parse_http_date(*legacy)) {
    last_modified = std::move(*legacy);
  }
}

std::optional<std::string> Validators::if_range(std::optional<std::string_view> host) const {
  // The tag counts only for the host that gave it; with another host the date is used, if there is
  // one.
  const bool same_host = etag_host ? host && *host == *etag_host : !host;
  if (etag && same_host) return etag;
  return last_modified;
}

}  // namespace jvr_engine::state
