// Word patterns: "|" groups of words that a title must all contain, words with "*" and "?"
// matched in steps linear in title times word.
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <ranges>

#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/rss/rules.hpp"

namespace skerrydownloadmanager::rss {
namespace {

#ifdef JVR_TEST_HOOKS
thread_local std::uint64_t steps = 0;
void count_step() {
  ++steps;
}
#else
void count_step() {}
#endif

std::u32string scalars(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto cp = kiln_text::code_point_at(text, at);
    out.push_back(cp.value);
    at += cp.length;
  }
  return out;
}

// Whether the pattern covers the whole text. One back-track point: on a mismatch the last "*"
// takes one more character, so no position pair is tried twice per star.
bool glob(std::u32string_view text, std::u32string_view pattern) {
  std::size_t t = 0;
  std::size_t p = 0;
  std::size_t star = std::u32string_view::npos;
  std::size_t mark = 0;
  while (t < text.size()) {
    count_step();
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == text[t])) {
      ++t;
      ++p;
    } else if (star != std::u32string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*')
    ++p;
  return p == pattern.size();
}

bool wild(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

std::uint64_t wild_steps() {
#ifdef JVR_TEST_HOOKS
  return steps;
#else
  return 0;
#endif
}

std::string lower(std::string_view text) {
  icu::UnicodeString wide = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  wide.toLower(icu::Locale::getRoot());
  std::string out;
  wide.toUTF8String(out);
  return out;
}

bool wild_prefix(std::u32string_view text, std::u32string_view word) {
  std::u32string pattern(word);
  pattern.push_back(U'*');
  return glob(text, pattern);
}

bool contains_wild(std::string_view lowered_title, std::string_view word) {
  if (!wild(word)) return lowered_title.find(word) != std::string_view::npos;
  // Some position's rest starts with the word: the word between two free runs.
  std::u32string pattern = U"*";
  pattern += scalars(word);
  pattern.push_back(U'*');
  return glob(scalars(lowered_title), pattern);
}

bool any_group(std::string_view pattern, std::string_view lowered_title) {
  const std::string lowered = lower(pattern);
  for (const auto group : std::views::split(std::string_view(lowered), '|')) {
    const auto words = kiln_text::unicode_words(std::string_view(group.begin(), group.end()));
    if (words.empty()) continue;
    if (std::ranges::all_of(words,
                            [&](std::string_view w) { return contains_wild(lowered_title, w); })) {
      return true;
    }
  }
  return false;
}

}  // namespace skerrydownloadmanager::rss
