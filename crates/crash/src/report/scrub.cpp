/*
 * Takes personal data out of report text: `scrub` shortens the home folder to "~", and
 * `hide_url_secrets` cuts logins, queries and fragments from URLs in a line.
 */
#include <algorithm>
#include <cctype>

#include "jvr_crash/report/report.hpp"

namespace jvr_crash::report {
namespace {

void replace_all(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement isn't scanned again. `what` must
  // not be empty, or the loop wouldn't end.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Where a URL written into a line of text ends.
bool url_end(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

}  // namespace

std::string scrub(std::string text, const std::optional<std::string>& home) {
  // A home of "/" would turn each slash into "~".
  if (!home || home->size() <= 2) return text;
  replace_all(text, *home, "~");
  std::string slashed = *home;
  std::ranges::replace(slashed, '\\', '/');
  if (slashed != *home) replace_all(text, slashed, "~");
  return text;
}

// Past the scheme, "me:pw@host/a?k=1" is kept as "host/a"; text outside URLs is copied unchanged.
std::string hide_url_secrets(std::string_view line) {
  std::string out;
  std::size_t copied = 0;
  for (auto sep = line.find("://"); sep != std::string_view::npos; sep = line.find("://", sep)) {
    std::size_t scheme = sep;
    // Stops at `copied`, so text already written out isn't taken twice.
    while (scheme > copied && scheme_char(line[scheme - 1]))
      --scheme;
    const std::size_t rest = sep + 3;
    if (scheme == sep || std::isalpha(static_cast<unsigned char>(line[scheme])) == 0) {
      sep = rest;
      continue;
    }
    std::size_t end = rest;
    while (end < line.size() && !url_end(line[end]))
      ++end;
    const std::string_view url = line.substr(rest, end - rest);
    std::string_view authority = url.substr(0, url.find_first_of("/?#"));
    const std::string_view after = url.substr(authority.size());
    // The last "@" counts, so a password that contains one goes entirely.
    if (auto at = authority.rfind('@'); at != std::string_view::npos)
      authority.remove_prefix(at + 1);
    out.append(line.substr(copied, rest - copied));
    out.append(authority);
    out.append(after.substr(0, after.find_first_of("?#")));
    copied = end;
    sep = end;
  }
  out.append(line.substr(copied));
  return out;
}

}  // namespace jvr_crash::report
