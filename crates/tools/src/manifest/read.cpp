/*
 * Fetches a master playlist, then the playlist of its first format, and joins the two into one
 * video description. read checks the address, records its origin in a Reach and hands that same
 * Reach to get twice. get follows redirects itself, so it can test each hop before sending. Once a
 * hop has left the starting origin, the browser's cookie, referer and origin headers stay off for
 * the rest of the read, the second fetch included. A step that fails ends the read with nullopt.
 */
#include "jvr_tools/manifest/read.hpp"

#include <memory>

#include "jvr_engine/download/client_with.hpp"
#include "jvr_tools/manifest/text.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "manifest/build.hpp"

namespace jvr_tools::manifest {
namespace {

namespace url = jvr_engine::url;
namespace http = jvr_engine::http;
namespace dl = jvr_engine::download;

// Counts requests, not redirects, within one get call: the first request and at most five
// redirects.
constexpr int kMaxRequests = 6;
constexpr std::size_t kMaxBody = 2 * 1024 * 1024;

// What every fetch of one read shares.
struct Reach {
  Origin origin;
  // A reference, so the caller's context must outlive the whole read, across its suspensions.
  const proc::FromBrowser& context;
  // A copy, because read may replace its user agent.
  dl::Options options;
  bool same_origin = true;  // until a hop leaves the address's origin, for good
};

// The address is the last one reached after redirects; the title and the parsing of the master
// playlist start from it.
struct Hop {
  url::Url address;
  std::string body;
};

bool visible(std::string_view value) {
  for (const char c : value) {
    const auto b = static_cast<unsigned char>(c);
    if (b != '\t' && (b < 32 || b > 126)) return false;
  }
  return true;
}

bool is_redirect(std::uint16_t status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

void add_context(const Reach& reach, http::Headers& headers) {
  const auto add = [&](std::string_view name, const std::optional<std::string>& value) {
    if (!value) return;
    const auto trimmed = kiln_text::trim_unicode(*value);
    // A blank value adds no header; others are sent trimmed.
    if (!trimmed.empty()) headers.set(name, trimmed);
  };
  add("cookie", reach.context.cookie_header);
  add("referer", reach.context.referrer);
  add("origin", reach.context.origin);
}

bool charset_fits(std::string_view content_type) {
  const std::string lower = kiln_text::ascii_lower(content_type);
  const auto at = lower.find("charset=");
  if (at == std::string::npos) return true;
  // Everything after the marker must be the name: "charset=utf-8" fits, "charset=utf-8; x=1" does
  // not.
  const auto charset = kiln_text::trim_unicode(std::string_view(lower).substr(at + 8));
  return charset == "utf-8" || charset == "utf8";
}

bool body_fits(std::string_view body) {
  if (body.starts_with("\xEF\xBB\xBF")) return false;
  if (body.size() >= 5 && body.substr(0, 1024).find("<meta") != std::string_view::npos) {
    return false;
  }
  return kiln_text::valid_utf8(body);
}

// One address with its redirects, followed here; none for anything but a plain UTF-8 answer.
asio::awaitable<std::optional<Hop>> get(Reach& reach, url::Url start) {
  url::Url current = std::move(start);
  for (int request = 0; request < kMaxRequests; ++request) {
    if (current.scheme() != "http" && current.scheme() != "https") co_return std::nullopt;
    // Settled before the request is built, so the first hop to another origin already goes out
    // without the browser's headers. Coming back to the first origin later does not restore them.
    if (origin(current) != reach.origin) reach.same_origin = false;
    auto client = co_await dl::client_with(reach.options, current, std::make_shared<dl::AsGet>(),
                                           jvr_engine::server::ServerSeen{}, false);
    if (!client) co_return std::nullopt;
    http::Request ask;
    ask.url = current;
    if (reach.same_origin) add_context(reach, ask.headers);
    auto answer = co_await client->client()->send(std::move(ask));
    if (!answer) co_return std::nullopt;
    const auto status = answer->status();
    if (is_redirect(status)) {
      const auto location = answer->headers().get("location");
      if (!location || !visible(*location)) co_return std::nullopt;
      // Resolved against the current hop, so a relative location works after earlier redirects
      // too.
      auto next = address_in(current, *location);
      if (!next) co_return std::nullopt;
      current = std::move(*next);
      continue;
    }
    if (status != 200) co_return std::nullopt;
    if (const auto type = answer->headers().get("content-type");
        type && (!visible(*type) || !charset_fits(*type))) {
      co_return std::nullopt;
    }
    std::string body;
    while (true) {
      auto piece = co_await answer->chunk();
      if (!piece) co_return std::nullopt;
      // An empty piece marks the end of the body.
      if (piece->empty()) break;
      // Tested before appending, so the buffer stays within the limit.
      if (body.size() + piece->size() > kMaxBody) co_return std::nullopt;
      body.append(reinterpret_cast<const char*>(piece->data()), piece->size());
    }
    if (!body_fits(body)) co_return std::nullopt;
    co_return Hop{std::move(current), std::move(body)};
  }
  co_return std::nullopt;
}

// Only an exact, plain http or https address of a playlist file.
std::optional<url::Url> playlist_address(std::string_view text) {
  auto address = url::Url::parse(text);
  // Comparing str() with the text refuses an address that the parser would rewrite.
  if (!address || (address->scheme() != "http" && address->scheme() != "https") ||
      address->str() != text || !plain_address(text) || !address->path().ends_with(".m3u8")) {
    return std::nullopt;
  }
  return std::move(*address);
}

}  // namespace

asio::awaitable<std::optional<resolve::Video>> read(std::string address,
                                                    const proc::FromBrowser& context,
                                                    const dl::Options& options) {
  auto start = playlist_address(address);
  if (!start) co_return std::nullopt;
  Reach reach{origin(*start), context, options};
  // A blank browser agent leaves the caller's option in place. The agent sits in the options, so
  // it does not depend on same_origin.
  if (context.user_agent && !kiln_text::trim_unicode(*context.user_agent).empty()) {
    reach.options.user_agent = *context.user_agent;
  }

  auto master_hop = co_await get(reach, *start);
  if (!master_hop || !master_text(master_hop->body)) co_return std::nullopt;
  auto title = title_of(master_hop->address);
  if (!title) co_return std::nullopt;
  const auto split = lines(master_hop->body);
  auto master = Master::parse(*split, master_hop->address, std::move(*title));
  if (!master) co_return std::nullopt;

  auto first = url::Url::parse(master->formats.front().url);
  if (!first) co_return std::nullopt;
  const auto media = co_await get(reach, std::move(*first));
  if (!media) co_return std::nullopt;
  const auto duration = media_duration(media->body);
  if (!duration) co_return std::nullopt;
  co_return video_of(*master, *duration);
}

}  // namespace jvr_tools::manifest
