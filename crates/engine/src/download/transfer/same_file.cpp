#include "download/transfer/same_file.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "download/transfer/ctx.hpp"
#include "http/visible.hpp"
#include "jvr_engine/state/validators.hpp"

namespace jvr_engine::download {

bool same_file(const Ctx& ctx, const http::Head& head) {
  std::optional<std::string_view> host;
  if (!head.url.host().empty()) host = head.url.host();
  const state::Validators validators = ctx.validators();
  const std::optional<std::string> applying = validators.if_range(host);
  const bool same_size = head.len && *head.len == ctx.size;
  if (!applying) return same_size;
  // An entity tag is quoted and a date never is, so the text tells which one applies.
  const bool by_tag = validators.etag && *applying == *validators.etag;
  auto stated = head.headers.get(by_tag ? "ETag" : "Last-Modified");
  if (!stated || !http::visible(*stated)) return false;
  return same_size && *stated == *applying;
}

}  // namespace jvr_engine::download
