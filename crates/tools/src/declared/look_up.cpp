// The look-up that falls back on the video a page declares when yt-dlp only knows the page
// through its generic extractor.
#include <chrono>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/download/page_videos.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/declared.hpp"
#include "jvr_tools/pages.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::declared {
namespace {

using jvr_engine::url::Url;

// Bounds the whole fetch of the page, not a single read, so a slow page cannot hold up the look-up
// for longer.
constexpr auto kPageLimit = std::chrono::seconds(30);

// Recognised by the wording of yt-dlp's message, so a change of that wording would switch off the
// fallback for failed look-ups.
bool unsupported(const proc::ProcError& error) {
  return error.message().find("Unsupported URL") != std::string::npos;
}

// Whether yt-dlp answered only through its generic extractor.
bool generic(const resolve::Kept& kept) {
  // The warnings are tried first, as they need no parsing. Both phrases must stand in the same
  // line, in whatever case.
  for (const std::string& line : kept.info.warnings) {
    const std::string lower = kiln_text::ascii_lower(line);
    if (lower.find("[generic]") != std::string::npos &&
        lower.find("generic information extractor") != std::string::npos) {
      return true;
    }
  }
  // Only the extractor's key is kept from the record, which can be large. A record that can't be
  // parsed counts as not generic, which leaves the first answer in place.
  const auto record = kiln_json::parse(kept.json, kiln_json::Shape::only({{"extractor_key", {}}}));
  if (!record || !record->is_object()) return false;
  const auto key = record->find("extractor_key");
  return key != record->end() && key->is_string() &&
         kiln_text::same_ascii(key->get<std::string>(), "generic");
}

// Every failure here gives none, whether there is no runtime, a timeout, a failed fetch or an
// exception: the fallback is optional and must not replace yt-dlp's own answer with its own error.
std::optional<jvr_engine::html::DeclaredVideos> page_declarations(const Url& page,
                                                                  const proc::FromBrowser& cookies,
                                                                  const streams::Engine& engine) {
  if (!engine.runtime) return std::nullopt;
  jvr_engine::http::Headers headers;
  // A value that isn't valid in a header is left out, and the page is fetched without it.
  if (cookies.referrer && jvr_engine::http::valid_value(*cookies.referrer)) {
    headers.set("Referer", *cookies.referrer);
  }
  if (cookies.cookie_header && jvr_engine::http::valid_value(*cookies.cookie_header)) {
    headers.set("Cookie", *cookies.cookie_header);
  }
  jvr_engine::download::Options options = engine.options;
  // A blank agent keeps the engine's setting. A real one also turns off auto_agent, so that the
  // page sees the browser's agent.
  if (cookies.user_agent && !kiln_text::trim_unicode(*cookies.user_agent).empty()) {
    options.user_agent = *cookies.user_agent;
    options.auto_agent = false;
  }
  try {
    auto fetched = engine.runtime->block_on(jvr_engine::rt::with_timeout(
        jvr_engine::download::page_videos(page, std::move(headers), options), kPageLimit));
    // The outer result is the timeout's, the inner one the fetch's; both must hold before the
    // declarations are taken.
    if (!fetched || !*fetched) return std::nullopt;
    return std::move((**fetched).second);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Found found_of(resolve::Kept kept, std::optional<Declared> declared = std::nullopt) {
  return Found{std::move(kept.looked), std::move(declared), std::move(kept.info)};
}

}  // namespace

// The page becomes the referrer, as it would when a browser plays the video from it. The raw
// cookie_header is not carried over, since it was meant for the page and the video may be on
// another host.
proc::FromBrowser Declared::browser(const proc::FromBrowser& cookies) const {
  proc::FromBrowser out;
  out.cookies = cookies.cookies;
  out.user_agent = cookies.user_agent;
  out.referrer = page;
  return out;
}

// Runs yt-dlp on the page first, and a second time on the declared video only when the first run
// ended as unsupported or generic. Giving up on the declared video before that second run gives
// the first result, be it an answer or an error.
proc::Result<Found> look_up(const std::filesystem::path& program, std::string_view page,
                            const proc::FromBrowser& cookies, const streams::Engine& engine) {
  auto first = resolve::look_up_kept(program, page, cookies);
  const auto address = Url::parse(page);
  // Moves the first answer out, so it may be called once and only as the last step; each use below
  // returns at once.
  const auto first_result = [&]() -> proc::Result<Found> {
    if (!first) return std::unexpected(first.error());
    return found_of(std::move(*first));
  };
  if (!address || (address->scheme() != "http" && address->scheme() != "https") ||
      pages::is_video_page(*address)) {
    return first_result();
  }
  // Other errors, such as a failed connection, say nothing about whether the site is supported and
  // are passed on unchanged.
  if (!first) {
    if (!unsupported(first.error())) return first_result();
  } else if (std::holds_alternative<resolve::List>(first->looked) || !generic(*first)) {
    return first_result();
  }

  const auto videos = page_declarations(*address, cookies, engine);
  if (!videos) return first_result();
  auto declared = chosen(*videos, page);
  if (!declared) return first_result();
  auto& log = jvr_crash::logs::logger("jvr_tools");
  log.info("the page declares its video page={} video={}", page, declared->address);

  auto second = resolve::look_up_kept(program, declared->address, declared->browser(cookies));
  if (!second) {
    log.info("the page's declared video: {} video={}", second.error().message(), declared->address);
    // If yt-dlp doesn't support the declared address either, the first result stands. Other errors
    // are returned as they are, since they concern the actual video.
    if (unsupported(second.error())) return first_result();
    return std::unexpected(second.error());
  }
  // One video was declared, so a list is not taken as its answer. This check also keeps the
  // std::get below from meeting a list.
  if (std::holds_alternative<resolve::List>(second->looked)) return first_result();
  if (declared->title) std::get<resolve::Video>(second->looked).title = *declared->title;
  return found_of(std::move(*second), std::move(declared));
}

}  // namespace jvr_tools::declared
