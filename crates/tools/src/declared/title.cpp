// Taking the site's name off a declared video's title.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>

#include "jvr_engine/net/ip.hpp"
#include "jvr_tools/declared.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_tools::declared {
namespace {

// Longer tokens first: "::" wins over ":".
constexpr std::array<std::string_view, 9> kTokens = {
    "::", ":", "|", "-", "\u2013", "\u2014", "\u00b7", "\u2022", "\u00bb"};
// Labels that, before a two-letter ending, belong to the public suffix and not to the site, as
// "co" does in "example.co.uk".
constexpr std::array<std::string_view, 10> kSecondLevel = {"co",  "com", "org", "net", "gov",
                                                           "edu", "ac",  "or",  "ne",  "go"};

// Returns the end of the spaces that start at the position, or the position itself when there are
// none; callers compare the two to learn whether there was a space.
std::size_t space_run(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (std::size_t n = kiln_text::unicode_space_at(text, end))
    end += n;
  return end;
}

std::vector<std::string> host_labels(std::string host) {
  std::vector<std::string> labels;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = host.find('.', start);
    labels.push_back(host.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return labels;
}

std::optional<std::string> site_key(std::string_view page) {
  const auto address = jvr_engine::url::Url::parse(page);
  if (!address || address->host().empty()) return std::nullopt;
  if (jvr_engine::net::IpAddr::parse(address->host_name())) return std::nullopt;
  const auto labels = host_labels(kiln_text::ascii_lower(address->host()));
  if (labels.size() < 2) return std::nullopt;
  std::string_view label;
  if (labels.size() == 2) {
    label = labels[0];
  } else {
    const std::string& last = labels.back();
    const std::string& second = labels[labels.size() - 2];
    const bool country =
        last.size() == 2 && std::ranges::find(kSecondLevel, second) != kSecondLevel.end();
    label = country ? labels[labels.size() - 3] : second;
  }
  std::string key = letters(label);
  if (key.empty()) return std::nullopt;
  return key;
}

std::string first_word(std::string_view text) {
  const auto words = kiln_text::unicode_words(text);
  return words.empty() ? std::string() : std::string(words.front());
}

}  // namespace

// Drops spaces, punctuation and invalid bytes and lowers the rest, so that "My Site" and "my-site"
// compare equal.
std::string letters(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto point = kiln_text::code_point_at(text, at);
    at += point.length;
    if (point.valid && u_isalnum(static_cast<UChar32>(point.value))) {
      kiln_text::append_utf8(out,
                             static_cast<char32_t>(u_tolower(static_cast<UChar32>(point.value))));
    }
  }
  return out;
}

// Each pair holds where the spaces before a token begin and where those after it end. "A - B"
// gives (1, 4), so the text before 1 and from 4 on is free of the separator. Spaces are needed on
// both sides, which leaves "well-known" and "Part 2: End" whole.
std::vector<std::pair<std::size_t, std::size_t>> separators(std::string_view title) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::size_t at = 0;
  while (at < title.size()) {
    if (kiln_text::unicode_space_at(title, at) == 0) {
      at += kiln_text::code_point_at(title, at).length;
      continue;
    }
    const std::size_t run_end = space_run(title, at);
    std::optional<std::size_t> after;
    for (std::string_view token : kTokens) {
      if (title.substr(run_end).starts_with(token)) {
        const std::size_t token_end = run_end + token.size();
        const std::size_t next = space_run(title, token_end);
        if (next > token_end) after = next;
        break;
      }
    }
    if (after) {
      found.emplace_back(at, *after);
      // The search goes on behind the trailing spaces, so one run of spaces never serves two
      // separators.
      at = *after;
    } else {
      at = run_end;
    }
  }
  return found;
}

// Tries the end of the title first, then its start. For the key "example", "Clip | Example News"
// and "Example - Clip" both become "Clip".
std::string without_site_name(std::string_view title, std::string_view page) {
  const std::string trimmed(kiln_text::trim_unicode(title));
  const auto key = site_key(page);
  if (!key) return trimmed;
  std::string out = trimmed;
  if (const auto places = separators(out); !places.empty()) {
    const auto [before, after] = places.back();
    const std::string_view tail = std::string_view(out).substr(after);
    // The tail matches as a whole, as "My Site" does for "mysite", or by its first word, as in
    // "Example News".
    if (letters(tail) == *key || letters(first_word(tail)) == *key) {
      // A new string is built before the assignment, because the view points into the text being
      // replaced.
      out = std::string(kiln_text::trim_unicode(std::string_view(out).substr(0, before)));
    }
  }
  // The places are searched again, as the first step may have shortened the text. At the start the
  // whole part must match, so "Example News - Clip" stays.
  if (const auto places = separators(out); !places.empty()) {
    const auto [before, after] = places.front();
    if (letters(std::string_view(out).substr(0, before)) == *key) {
      out = std::string(kiln_text::trim_unicode(std::string_view(out).substr(after)));
    }
  }
  return out.empty() ? trimmed : out;
}

}  // namespace jvr_tools::declared
