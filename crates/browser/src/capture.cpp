/*
 * Matches and edits the space-separated lists of sites and file types. host_matches decides
 * whether a site entry covers a host, and both add_site and remove_site rely on it; type_listed
 * does the same for a name's extension and serves clipboard_type. The editing functions leave
 * their input alone and return a new list.
 */
#include "jvr_browser/capture.hpp"

#include <unicode/uchar.h>

#include <vector>

#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "unicode_text.hpp"

namespace jvr_browser::capture {
namespace {

using kiln_text::ascii_lower;
using kiln_text::ascii_upper;
using kiln_text::trim_unicode;
using kiln_text::unicode_words;

std::string join(const std::vector<std::string_view>& entries) {
  std::string out;
  for (std::string_view e : entries) {
    if (!out.empty()) out += ' ';
    out += e;
  }
  return out;
}

// Unicode letters and numbers: the Alphabetic property or a number category.
bool letter_or_digit(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  auto u = static_cast<UChar32>(c);
  if (u_hasBinaryProperty(u, UCHAR_ALPHABETIC)) return true;
  auto type = u_charType(u);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool valid_site(std::string_view site) {
  for (std::size_t pos = 0; pos < site.size();) {
    detail::CodePoint cp = detail::code_point_at(site, pos);
    bool ok = letter_or_digit(cp.value) || cp.value == '-' || cp.value == '.' || cp.value == ':' ||
              cp.value == '[' || cp.value == ']' || cp.value == '_';
    // A byte that starts no UTF-8 sequence is no letter.
    if (!ok || (cp.length == 1 && cp.value >= 0x80)) return false;
    pos += cp.length;
  }
  return true;
}

}  // namespace

// Only the entry is lower-cased here, so the host must already be lower case, as add_site and
// remove_site make it.
bool host_matches(std::string_view host, std::string_view entry) {
  std::string site = ascii_lower(trim_unicode(entry));
  if (auto scheme = site.find("://"); scheme != std::string::npos) site.erase(0, scheme + 3);
  if (auto slash = site.find('/'); slash != std::string::npos) site.erase(slash);
  if (site.starts_with("*.")) {
    std::string_view suffix = std::string_view(site).substr(2);
    // "*.example.com" takes "example.com" and "a.example.com", but not "badexample.com", because
    // the character before the suffix must be a dot.
    return host == suffix || (host.size() > suffix.size() && host.ends_with(suffix) &&
                              host[host.size() - suffix.size() - 1] == '.');
  }
  return !site.empty() && site == host;
}

std::string remove_site(std::string_view list, std::string_view host) {
  std::string lower = ascii_lower(trim_unicode(host));
  std::vector<std::string_view> kept;
  for (std::string_view entry : unicode_words(list)) {
    // Entries with a star stay even when they match, since they cover other hosts too; the host
    // may therefore still be listed afterwards.
    if (entry.find('*') != std::string_view::npos || !host_matches(lower, entry)) {
      kept.push_back(entry);
    }
  }
  return join(kept);
}

std::string unlist_site(std::string_view list, std::string_view site) {
  std::string_view trimmed = trim_unicode(site);
  std::vector<std::string_view> kept;
  for (std::string_view entry : unicode_words(list)) {
    // Compares the entry's text, not what it matches, so this can remove a wildcard entry such as
    // "*.example.com".
    if (!kiln_text::same_ascii(entry, trimmed)) kept.push_back(entry);
  }
  return join(kept);
}

std::string add_site(std::string_view list, std::string_view site) {
  std::string lower = ascii_lower(trim_unicode(site));
  // An empty or invalid site returns the list unchanged. "*" and "/" are not valid characters, so
  // neither wildcards nor full addresses can be added here.
  if (lower.empty() || !valid_site(lower)) return std::string(list);
  for (std::string_view entry : unicode_words(list)) {
    if (host_matches(lower, entry)) return std::string(list);
  }
  std::string out(trim_unicode(list));
  if (!out.empty()) out += ' ';
  out += lower;
  return out;
}

bool type_listed(std::string_view list, std::string_view name) {
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  // Only the text after the last dot counts: "archive.tar.gz" is looked up as "GZ".
  std::string extension = ascii_upper(name.substr(dot + 1));
  for (std::string_view word : unicode_words(list)) {
    std::string entry = ascii_upper(word);
    if (entry.ends_with('*')) {
      // "R0*" becomes the prefix "R0" and takes "R01". A lone "*" becomes an empty prefix, which
      // takes any extension.
      entry.pop_back();
      if (extension.starts_with(entry)) return true;
    } else if (entry == extension) {
      return true;
    }
  }
  return false;
}

bool clipboard_type(std::string_view list, std::string_view name) {
  // A default type that CLIPBOARD_TYPES lacks is refused even when the list names it.
  if (type_listed(DEFAULT_TYPES, name) && !type_listed(CLIPBOARD_TYPES, name)) return false;
  std::vector<std::string_view> entries;
  for (std::string_view entry : unicode_words(list)) {
    // A lone "*" is left out, so other types need an entry of their own or a narrower prefix.
    if (entry != "*") entries.push_back(entry);
  }
  return type_listed(join(entries), name);
}

}  // namespace jvr_browser::capture
