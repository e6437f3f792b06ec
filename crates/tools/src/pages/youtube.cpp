/*
 * Answers three questions about YouTube: whether an address belongs to it, whether an error text
 * has one of the listed refusals, and whether a video's metadata marks it as restricted. Each
 * function stands alone and treats unusable input as false.
 */
#include <algorithm>
#include <nlohmann/json.hpp>

#include "jvr_tools/pages.hpp"
#include "kiln_text/ascii.hpp"
#include "pages/hosts.hpp"

namespace jvr_tools::youtube {
namespace {

bool holds_any(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return text.find(w) != text.npos; });
}

}  // namespace

bool is_youtube(std::string_view text) {
  const auto address = jvr_engine::url::Url::parse(text);
  if (!address || address->host().empty()) return false;
  std::string host = kiln_text::ascii_lower(address->host());
  // A fully qualified host may end in a dot, which would defeat the comparisons below.
  while (host.ends_with('.'))
    host.pop_back();
  using namespace pages::hosts;
  return std::ranges::any_of(
      std::initializer_list<std::string_view>{kYoutube, kYoutubeNoCookie, kYoutubeShort},
      [&](std::string_view domain) {
        // "music.youtube.com" passes by the dot before the domain, while "notyoutube.com" fails on
        // the "t" there.
        return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                                  host[host.size() - domain.size() - 1] == '.');
      });
}

bool refused_signed_in(std::string_view text) {
  const std::string lower = kiln_text::ascii_lower(text);
  // These phrases win over the ones below: a text with both "private video" and "http error 403"
  // gives false.
  if (holds_any(lower, {"private video", "confirm your age", "members-only", "channel's members",
                        "join this channel", "premium members", "requires payment"})) {
    return false;
  }
  return holds_any(lower,
                   {"not a bot", "http error 403", "answered 403", "link has expired", "po token"});
}

bool signed_in_only(const nlohmann::json& info) {
  if (!info.is_object()) return false;
  const auto availability = info.find("availability");
  if (availability == info.end() || !availability->is_string()) return false;
  const auto& text = availability->get_ref<const std::string&>();
  return text == "private" || text == "needs_auth" || text == "premium_only" ||
         text == "subscriber_only";
}

}  // namespace jvr_tools::youtube
