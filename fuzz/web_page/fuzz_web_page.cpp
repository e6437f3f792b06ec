// A web page a download or the link grabber met instead of a file: the first line is the page's
// address, the rest its body. Its links, the videos it declares (JSON-LD, Open Graph, Twitter
// cards), a refresh it asks for, and what the file hosts' page readers find in it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "download/request/classify.hpp"
#include "jvr_engine/html/declared_videos.hpp"
#include "jvr_engine/html/html.hpp"
#include "jvr_engine/sites/gdrive.hpp"
#include "jvr_engine/sites/mediafire.hpp"
#include "jvr_engine/sites/sites.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_fuzz/input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace engine = jvr_engine;
  const auto [first, body] = jvr_fuzz::first_line(jvr_fuzz::text_of(data, size));
  static const auto fallback = engine::url::Url::parse("https://example.com/files/page.html");
  if (!fallback) std::abort();
  const auto parsed = engine::url::Url::parse(first);
  const engine::url::Url& page = parsed ? *parsed : *fallback;

  for (const auto& link : engine::html::links(body, page)) {
    // A link the grabber lists is an address that reads back to itself.
    if (!engine::url::Url::parse(link.str())) std::abort();
  }
  (void)engine::html::declared_videos(body, page);
  (void)engine::html::json_ld_blocks(body);
  (void)engine::html::markup(body);
  (void)engine::download::sniffs_as_html(body);
  (void)engine::download::meta_refresh(body, page);
  (void)engine::sites::read_page(page, body);
  (void)engine::sites::gdrive::read_page(page, body);
  (void)engine::sites::mediafire::read_page(page, body);
  return 0;
}
