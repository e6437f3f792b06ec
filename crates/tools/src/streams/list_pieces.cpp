/*
 * Turns a stream in pieces into the list of pieces to download, or into the reason why that can't
 * be done here. A DASH stream brings its pieces with it; an HLS stream has its playlist fetched
 * within a size limit and then parsed. The outcome is one of three: the pieces, a Helper for
 * streams that are live or protected, or an error message. A second entry point fetches the same
 * playlist only to tell whether the stream is still being recorded.
 */
#include "jvr_tools/list_pieces.hpp"

#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/http/status.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/utf8.hpp"
#include "pieces/guarded.hpp"

namespace jvr_tools::streams {
namespace {

namespace http = jvr_engine::http;
using Listing = std::variant<std::vector<pieces::Piece>, Helper, std::string>;

std::string playlist_failure(std::string text) {
  return "the playlist: " + text;
}

// The media playlist's text and the address it came from, or the message of why not.
asio::awaitable<std::expected<std::pair<std::string, jvr_engine::url::Url>, std::string>>
playlist_text(const Stream& stream, jvr_engine::download::Options options) {
  using Failed = std::unexpected<std::string>;
  // Checked before a client is made, so an address of another scheme causes no request.
  if (!pieces::web_address(stream.address))
    co_return Failed(playlist_failure("not an http or https address"));
  auto client = co_await jvr_engine::download::http_client(std::move(options), stream.address);
  if (!client) co_return Failed(playlist_failure(client.error().text()));
  http::Request request;
  request.url = stream.address;
  request.headers = header_map(stream.headers);
  // Redirects stay on http and https, and the credentials stay with the playlist's origin.
  auto rules = pieces::guarded_rules(*client, stream.address);
  auto answer = co_await client->client()->fetch(std::move(request), std::move(rules));
  if (!answer) {
    co_return Failed(
        playlist_failure(jvr_engine::download::Error::from(std::move(answer.error())).text()));
  }
  if (answer->status() < 200 || answer->status() > 299) {
    co_return Failed(playlist_failure("the server answered " + std::to_string(answer->status()) +
                                      " " + std::string(http::reason(answer->status()))));
  }
  // A declared length over the limit ends the fetch before any of the body is read.
  if (answer->content_length() && *answer->content_length() > pieces::kPlaylistLimit)
    co_return Failed(playlist_failure("more than 16 MiB"));
  std::string body;
  while (true) {
    auto chunk = co_await answer->chunk();
    if (!chunk) {
      co_return Failed(
          playlist_failure(jvr_engine::download::Error::from(std::move(chunk.error())).text()));
    }
    // An empty chunk marks the end of the body.
    if (chunk->empty()) break;
    // The length may be missing from the answer, so the limit is also kept while reading, before
    // the chunk is added.
    if (body.size() + chunk->size() > pieces::kPlaylistLimit)
      co_return Failed(playlist_failure("more than 16 MiB"));
    body.append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
  }
  // The address is the one that answered, after any redirects, because relative addresses in a
  // playlist are resolved against it.
  co_return std::pair{kiln_text::lossy_utf8(body), answer->url()};
}

// A media playlist with no end in it: the server still adds pieces. A master playlist says
// nothing of its streams.
bool without_end(std::string_view text) {
  // Set by a line that only a media playlist has, so text that is no playlist at all gives false.
  // "#EXTINF:4," alone gives true; with "#EXT-X-ENDLIST" after it, false.
  bool media = false;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    std::string_view line = kiln_text::trim_ascii(text.substr(0, feed));
    // The last line may have no line feed; text is then emptied, which ends the loop.
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    if (line.starts_with("#EXT-X-ENDLIST")) return false;
    if (line.starts_with("#EXT-X-STREAM-INF")) return false;
    if (line.starts_with("#EXTINF") || line.starts_with("#EXT-X-TARGETDURATION")) media = true;
  }
  return media;
}

}  // namespace

// Plain is refused and Dash answered without a request, so std::get finds Hls below.
asio::awaitable<Listing> list_pieces(Stream stream, jvr_engine::download::Options options) {
  if (std::holds_alternative<Kind::Plain>(stream.kind.value))
    co_return std::string("not a stream in pieces");
  if (const auto* listed = std::get_if<Kind::Dash>(&stream.kind.value)) co_return listed->pieces;
  const auto& hls = std::get<Kind::Hls>(stream.kind.value);
  auto fetched = co_await playlist_text(stream, std::move(options));
  if (!fetched) co_return std::move(fetched.error());
  // The address that answered is passed, not stream.address, so that pieces are found after a
  // redirect.
  auto read = pieces::hls(fetched->first, fetched->second, hls.segment_query, hls.key_query);
  if (auto* list = std::get_if<std::vector<pieces::Piece>>(&read)) co_return std::move(*list);
  const auto& why = std::get<pieces::Unlisted>(read).value;
  if (std::holds_alternative<pieces::Unlisted::Live>(why)) co_return Helper::Live;
  if (std::holds_alternative<pieces::Unlisted::Protected>(why)) co_return Helper::Protected;
  if (std::holds_alternative<pieces::Unlisted::BadIv>(why))
    co_return std::string("the playlist gives a key a malformed IV");
  if (const auto* refused = std::get_if<pieces::Unlisted::Refused>(&why))
    co_return pieces::refused_address(refused->address);
  // One more than the limit makes beyond_bounds give its own message, so it reads the same here as
  // in the check before a download.
  if (std::holds_alternative<pieces::Unlisted::TooMany>(why))
    co_return *pieces::beyond_bounds(pieces::kMostPieces + 1, std::nullopt);
  co_return std::string("the playlist lists no pieces");
}

// True only for an HLS stream whose playlist was fetched and has no end. A playlist that can't be
// fetched gives false, so false does not prove that the recording is over.
asio::awaitable<bool> still_recorded(Stream stream, jvr_engine::download::Options options) {
  if (!std::holds_alternative<Kind::Hls>(stream.kind.value)) co_return false;
  const auto fetched = co_await playlist_text(stream, std::move(options));
  const bool unended = fetched && without_end(fetched->first);
  co_return unended;
}

}  // namespace jvr_tools::streams
