// Reading the pages Drive sends instead of a file: a download form, an old confirmation link,
// a download address in the page's script data, or an error caption.

#include <algorithm>

#include "address_parts.hpp"
#include "jvr_engine/html/html.hpp"
#include "jvr_engine/sites/gdrive.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_engine::sites::gdrive {
namespace {

constexpr std::string_view kFormId = "download-form";
// The opening `href="` is six characters long, and old_link skips it by that number to reach the
// value.
constexpr std::string_view kOldLink = "href=\"/uc?export=download";
constexpr std::string_view kConfirm = "confirm=";
// The opening quote of the value belongs to the key, so the address starts right where the match
// ends.
constexpr std::string_view kDataKey = "\"downloadUrl\":\"";
constexpr std::size_t kMessageChars = 300;

// A missing attribute and an empty one both come back as an empty string; a caller that must tell
// them apart asks html::attribute itself.
std::string attribute_text(std::string_view tag, std::string_view name) {
  auto raw = html::attribute(tag, name);
  return raw ? html::decode(*raw) : std::string();
}

// Gives npos when nothing matches. form_target relies on that: substr(0, npos) keeps the whole
// rest of the page when a form is never closed.
std::size_t find_ascii_nocase(std::string_view text, std::string_view needle) {
  auto hit = std::ranges::search(text, needle, [](char a, char b) {
    return kiln_text::ascii_lower(a) == kiln_text::ascii_lower(b);
  });
  return hit.empty() ? std::string_view::npos
                     : static_cast<std::size_t>(hit.begin() - text.begin());
}

// Fragments and the order of query pairs don't count: `?a=1&b=2` equals `?b=2&a=1`. Repeats do, so
// `?a=1&a=1` differs from `?a=1`.
bool same_address(const url::Url& a, const url::Url& b) {
  auto bare = [](const url::Url& u) {
    return u.with_query(std::nullopt).with_fragment(std::nullopt);
  };
  if (bare(a).str() != bare(b).str()) return false;
  auto pa = parts::query(a);
  auto pb = parts::query(b);
  std::ranges::sort(pa);
  std::ranges::sort(pb);
  return pa == pb;
}

// Builds the address that sending the form would ask for: the action's own query, overlaid with
// the form's hidden inputs.
std::optional<url::Url> form_target(const url::Url& page_url, std::string_view page) {
  std::optional<html::Tag> form;
  for (const auto& tag : html::tags(page, "form")) {
    if (attribute_text(tag.text, "id") == kFormId) {
      form = tag;
      break;
    }
  }
  if (!form) return std::nullopt;

  // Without an action the empty string joins to the page's own address, and the hidden inputs then
  // decide whether the target is new.
  auto action = page_url.join(kiln_text::trim_ascii(attribute_text(form->text, "action")));
  // The page's text may not lead the download to another site by this way, so an action off Drive
  // ends the search.
  if (!action || !is_drive_host(*action)) return std::nullopt;
  url::Url target = action->with_fragment(std::nullopt);

  // Inputs count only between this form's opening tag and its end; those of other forms on the
  // page must not leak into the query.
  std::string_view body = page.substr(form->offset + form->text.size());
  body = body.substr(0, find_ascii_nocase(body, "</form"));

  parts::Pairs pairs = parts::query(target);
  for (const auto& input : html::tags(body, "input")) {
    auto type = html::attribute(input.text, "type");
    if (!type || !kiln_text::same_ascii(html::decode(*type), "hidden")) continue;
    std::string name = attribute_text(input.text, "name");
    if (name.empty()) continue;
    std::string value = attribute_text(input.text, "value");
    auto same = [&](const auto& pair) { return pair.first == name; };
    auto first = std::ranges::find_if(pairs, same);
    if (first == pairs.end()) {
      pairs.emplace_back(std::move(name), std::move(value));
      continue;
    }
    // The input takes the place of the first pair of its name and later ones go: `id=1&x=2&id=3`
    // with a hidden `id` of 9 becomes `id=9&x=2`. Of two inputs with one name, the last wins.
    first->second = std::move(value);
    pairs.erase(std::remove_if(std::next(first), pairs.end(), same), pairs.end());
  }
  target = target.with_query(pairs.empty() ? std::nullopt
                                           : std::optional<std::string>(parts::form_encode(pairs)));
  // A form that posts back to the page itself leads nowhere new.
  if (same_address(target, page_url)) return std::nullopt;
  return target;
}

// Takes the first download link that carries a confirmation; those without one are passed over.
std::optional<url::Url> old_link(const url::Url& page_url, std::string_view page) {
  for (std::size_t at = page.find(kOldLink); at != std::string_view::npos;
       at = page.find(kOldLink, at + 1)) {
    std::size_t start = at + 6;  // after `href="`
    std::size_t close = page.find('"', start);
    // kOldLink holds a quote itself, so with no quote left there can be no later match either.
    if (close == std::string_view::npos) return std::nullopt;
    std::string value = html::decode(page.substr(start, close - start));
    if (value.find(kConfirm) == std::string::npos) continue;
    // The value starts with `/uc`, so the join keeps the host it is given: kDocsHost, whichever
    // host served the page.
    auto root = on(page_url, kDocsHost, "/", {});
    if (!root) return std::nullopt;
    auto link = root->join(value);
    if (!link) return std::nullopt;
    return *link;
  }
  return std::nullopt;
}

// The search goes on behind the inserted text, so a replacement is never replaced again. `from`
// must not be empty, or the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::optional<url::Url> data_link(std::string_view page) {
  std::size_t at = page.find(kDataKey);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t start = at + kDataKey.size();
  std::size_t close = page.find('"', start);
  if (close == std::string_view::npos) return std::nullopt;
  std::string value(page.substr(start, close - start));
  replace_all(value, "\\u003d", "=");
  replace_all(value, "\\u003D", "=");
  replace_all(value, "\\u0026", "&");
  replace_all(value, "\\/", "/");
  if (!value.starts_with("https:")) return std::nullopt;
  auto link = url::Url::parse(value);
  if (!link || link->opaque()) return std::nullopt;
  std::string host = kiln_text::ascii_lower(link->host());
  // The leading dot asks for a whole label: a subdomain of kContentDomain passes, a longer name
  // that merely ends in the same letters does not.
  if (host.ends_with("." + std::string(kContentDomain)) || is_drive_host(*link)) return *link;
  return std::nullopt;
}

// Cuts at a character boundary, so the result stays valid UTF-8. The ellipsis comes on top of
// kMessageChars and appears only when something was cut.
std::string shorten(std::string text) {
  const std::size_t keep = kiln_text::utf8_prefix_bytes(text, kMessageChars);
  if (keep == text.size()) return text;
  text.resize(keep);
  // White space that ends the cut caption goes with the rest.
  text.resize(kiln_text::trim_unicode_end(text).size());
  return text + "\u2026";
}

}  // namespace

// Any way onward beats an error caption, so a page that holds both is followed, not refused. The
// subcaption is preferred to the caption when both are there.
PageSays read_page(const url::Url& page_url, std::string_view text) {
  if (auto next = form_target(page_url, text)) return PageSays(PageSays::Next{std::move(*next)});
  if (auto next = old_link(page_url, text)) return PageSays(PageSays::Next{std::move(*next)});
  if (auto next = data_link(text)) return PageSays(PageSays::Next{std::move(*next)});
  auto caption = html::text_of_class(text, "uc-error-subcaption");
  if (!caption) caption = html::text_of_class(text, "uc-error-caption");
  if (!caption) return PageSays(PageSays::Nothing{});
  return PageSays(
      PageSays::Refuses{failure::Refusal(failure::Refusal::Drive{shorten(std::move(*caption))})});
}

}  // namespace jvr_engine::sites::gdrive
