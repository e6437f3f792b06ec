/*
 * Answers the two posting paths and shapes what the pages see. A post's body is split into fields,
 * its links are read plainly or through decrypt, and only then is the counter asked and the
 * callback run on a blocking worker. Both paths share one callback and one counter, so their posts
 * add up for a site. The outcome stands in the text of the answer, as refusals too have status
 * 200.
 */
#include "routes.hpp"

#include "cnl_log.hpp"
#include "jvr_cnl/crypto.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_cnl {
namespace {

using jvr_http::Request;
using jvr_http::Response;

enum class Kind { add, addcrypted2 };

constexpr std::string_view kAdd = "/flash/add";
constexpr std::string_view kCrypted = "/flash/addcrypted2";

// Trims before cutting, so that leading white space does not use up the limit.
std::string cut(std::string_view text) {
  text = kiln_text::trim_unicode(text);
  return std::string(text.substr(0, kiln_text::utf8_prefix_bytes(text, kMaxText)));
}

std::vector<std::string> passwords(std::string_view field) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // Blank lines are skipped and do not count towards the limit. The loop ends by itself because
  // the last line sets the position one past the field's size.
  while (at <= field.size() && out.size() < kMaxPasswords) {
    std::size_t end = field.find('\n', at);
    if (end == std::string_view::npos) end = field.size();
    std::string_view line = field.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    std::string kept = cut(line);
    if (!kept.empty()) out.push_back(std::move(kept));
  }
  return out;
}

// Whatever the posting page's headers say of it: the origin, else the referer.
std::optional<std::string> site_of(const Request& request) {
  // An origin that is present decides alone: when it is "null" the site is unknown, and the
  // referer is not asked.
  if (const std::string* origin = request.header("origin")) return site(*origin);
  if (const std::string* referer = request.header("referer")) return site(*referer);
  return std::nullopt;
}

asio::awaitable<Response> post(Kind kind, Request request, std::shared_ptr<const Callback> callback,
                               std::shared_ptr<Rate> rate) {
  const auto fields = form(request.body);
  const auto field = [&](std::string_view name) -> const std::string* {
    const auto it = fields.find(std::string(name));
    return it == fields.end() ? nullptr : &it->second;
  };
  std::vector<std::string> links;
  if (kind == Kind::add) {
    const std::string* urls = field("urls");
    // A missing field reads as empty text and ends in the "no links" answer below.
    links = crypto::lines(urls ? *urls : std::string());
  } else {
    const std::string* crypted = field("crypted");
    const std::string* jk = field("jk");
    if (!crypted || !jk) co_return text("failed: crypted and jk are needed");
    auto read = decrypt(*crypted, *jk);
    if (!read) co_return text("failed: the links can't be read");
    links = std::move(*read);
  }
  if (links.empty()) co_return text("failed: no links");
  if (links.size() > kMaxLinks) co_return text("failed: too many links");

  Found found;
  found.package.links = std::move(links);
  if (const std::string* name = field("package")) found.package.name = cut(*name);
  if (const std::string* words = field("passwords")) found.package.passwords = passwords(*words);
  found.site = site_of(request);

  // Asked only once the links are read and their number fits, so unreadable or empty posts use up
  // none of a site's ten. A post that the callback then refuses has been counted.
  if (!rate->take(found.site, Rate::Clock::now())) {
    cnl_log().info("Click'n'Load: a post refused, too many this minute");
    co_return text("failed: too many, try again in a minute");
  }
  bool taken = false;
  // An exception from the callback is answered as a refusal, so the page still gets its text.
  try {
    auto handing = jvr_engine::rt::blocking(
        [callback, found = std::move(found)]() mutable { return (*callback)(std::move(found)); });
    taken = co_await std::move(handing);
  } catch (const std::exception&) {
    taken = false;
  }
  co_return text(taken ? "success" : "failed: not taken");
}

// Every answer, the framework's own included, may be read by any page.
asio::awaitable<Response> open_to_pages(Request request, jvr_http::Peer, jvr_http::Next next) {
  auto answering = next(std::move(request));
  Response response = co_await std::move(answering);
  response.set("access-control-allow-origin", "*");
  response.set("access-control-allow-methods", "GET, POST, OPTIONS");
  response.set("access-control-allow-headers", "content-type");
  response.set("access-control-allow-private-network", "true");
  co_return response;
}

// Paths of no route: a browser's preflight is granted, anything else is not found.
asio::awaitable<Response> other(Request request, jvr_http::Peer, jvr_http::Next next) {
  if (request.path == kAdd || request.path == kCrypted) {
    auto answering = next(std::move(request));
    co_return co_await std::move(answering);
  }
  co_return jvr_http::plain(request.method == "OPTIONS" ? 204 : 404);
}

}  // namespace

// Splits first and decodes afterwards, so an encoded separator stays inside its value: "a=x%26y"
// is one field holding "x&y". Only the first "=" divides a pair, so "a=b=c" gives "b=c", and a
// name without one gets an empty value.
std::map<std::string, std::string> form(std::string_view body) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < body.size()) {
    std::size_t end = body.find('&', at);
    if (end == std::string_view::npos) end = body.size();
    const std::string_view pair = body.substr(at, end - at);
    at = end + 1;
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    const std::string_view name = pair.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : pair.substr(eq + 1);
    fields[kiln_text::lossy_utf8(jvr_engine::url::decode_form(name))] =
        kiln_text::lossy_utf8(jvr_engine::url::decode_form(value));
  }
  return fields;
}

Response text(std::string_view message) {
  Response response;
  response.set("content-type", "text/plain; charset=utf-8");
  response.body = std::string(message) + "\r\n";
  return response;
}

// Builds the table once; it is const afterwards and shared by the connections.
std::shared_ptr<const jvr_http::Router> router(std::shared_ptr<const Callback> callback,
                                               std::shared_ptr<Rate> rate) {
  auto routes = std::make_shared<jvr_http::Router>();
  const auto route = [&](std::string_view path, Kind kind) {
    // The handler outlives this function, so it copies the two shared pointers and the kind,
    // though the helper around it captures by reference.
    routes->route("POST", std::string(path),
                  [callback, rate, kind](Request request, jvr_http::Peer) {
                    return post(kind, std::move(request), callback, rate);
                  });
  };
  route(kAdd, Kind::add);
  route(kCrypted, Kind::addcrypted2);
  routes->body_limit(kBodyLimit).layer(open_to_pages).layer(other);
  return routes;
}

}  // namespace jvr_cnl
