#pragma once
// How a server identified a file, so that a later ranged request can prove it still asks for
// the same bytes (If-Range).

#include <optional>
#include <string>
#include <string_view>

#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/url/url.hpp"

namespace jvr_engine::state {

struct Validators {
  std::optional<std::string> etag;       // a strong tag, quotes included
  std::optional<std::string> etag_host;  // host of the address that sent `etag`
  std::optional<std::string> last_modified;

  // What a first answer offers: a strong ETag (a weak or unreadable one voids everything, as
  // the server does not vouch for the bytes) and a Last-Modified that lies at least one second
  // before the answer's Date, since a file changed within that second cannot be told apart.
  static Validators from_response(const http::Headers& headers, const url::Url& final_address);

  // Takes over the single validator of older state files when none of the members is set.
  void migrate(std::optional<std::string> legacy, const url::Url& final_url);

  // The If-Range value for a request to `host`: the tag only where it was issued.
  std::optional<std::string> if_range(std::optional<std::string_view> host) const;

  bool operator==(const Validators&) const = default;
};

// Two or more bytes, a double quote at each end and none inside.
bool is_strong_etag(std::string_view tag);

}  // namespace jvr_engine::state
