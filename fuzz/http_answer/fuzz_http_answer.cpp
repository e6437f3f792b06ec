// The engine's checks of an HTTP answer before a byte of its body is taken: the status from the
// first two bytes, then "Name: value" header lines. Content-Range (a segment's and a probe's),
// Content-Length, Retry-After, a Location leading elsewhere and the Location joined to the asked
// address, the cookies it sets, a Refresh, whether it is a page or a bot check, and the checksum
// it announces, as a download reads them.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "download/request/classify.hpp"
#include "download/request/cookies.hpp"
#include "download/request/declared_length.hpp"
#include "download/request/range_total.hpp"
#include "download/request/redirect_kind.hpp"
#include "download/transfer/ctx.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/http/redirect.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_engine/verify/hash.hpp"
#include "jvr_fuzz/input.hpp"
#include "kiln_text/ascii.hpp"

namespace {

jvr_engine::http::Headers headers_of(std::string_view text) {
  jvr_engine::http::Headers headers;
  while (!text.empty()) {
    const auto [line, rest] = jvr_fuzz::first_line(text);
    text = rest;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    headers.append(line.substr(0, colon), kiln_text::trim_ascii(line.substr(colon + 1)));
  }
  return headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  namespace download = jvr_engine::download;
  namespace http = jvr_engine::http;
  const auto status = static_cast<std::uint16_t>(100 + (data[0] * 256u + data[1]) % 500);
  const http::Headers headers = headers_of(jvr_fuzz::text_of(data + 2, size - 2));

  if (auto range = download::parse_content_range(headers)) {
    (void)range->start;
  }
  (void)download::unusable_length(headers);
  (void)download::redirect_elsewhere(status, headers);
  const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1798502400));
  (void)http::retry_after(headers, now);
  (void)http::header_text(headers, "Content-Disposition");
  for (const auto& header : headers)
    (void)http::whole_number(header.value);

  (void)download::range_total(headers);
  (void)download::is_web_page(headers);
  (void)download::is_bot_check(status, headers);
  (void)jvr_engine::verify::Hash::from_headers(headers);
  http::Headers sent;
  download::add_cookies(sent, download::set_cookies(headers));
  download::add_cookies(sent, download::set_cookies(headers));

  static const auto asked = jvr_engine::url::Url::parse("https://example.com/files/a.bin?x=1");
  if (!asked) std::abort();
  if (auto refresh = headers.get("Refresh")) (void)download::refresh_target(*refresh, *asked);
  if (auto location = headers.get("Location")) {
    if (auto next = asked->join(*location)) {
      const jvr_engine::url::Url chain[] = {*asked};
      (void)http::within_limit(http::Redirect{status, *next, chain});
      // What the client follows reads back to itself.
      if (!jvr_engine::url::Url::parse(next->str())) std::abort();
    }
  }
  return 0;
}
