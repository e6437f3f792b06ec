/*
 * Parses translation catalogs: tab-separated rows of context, source text and translation, with
 * '#' lines and blank lines passed over. parse cuts the text into lines, parse_row splits and
 * unescapes one and runs the checks its context calls for, and what passes lands in a map of
 * context to source to translation that Parsed::find searches. A bad row becomes a numbered
 * problem instead of stopping the parse. The caller gives the number of plural forms the language
 * needs.
 */
#include "kiln_i18n/catalog.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "utf8.hpp"

namespace kiln_i18n {

// Null means no such row. The pointer leads into the map, so it is good as long as that row stays
// there.
const std::string* Parsed::find(std::string_view context, std::string_view source) const {
  const auto ctx = map.find(context);
  if (ctx == map.end()) return nullptr;
  const auto row = ctx->second.find(source);
  return row == ctx->second.end() ? nullptr : &row->second;
}

namespace catalog {
namespace {

// Empty parts are kept: "a||b" gives three and an empty text gives one, so callers can check the
// count and spot blanks.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Control characters and the byte order mark. Tab is exempt because it separates the columns.
bool invisible(char32_t c) {
  return (c < 0x20 && c != '\t') || (c >= 0x7F && c <= 0x9F) || c == 0xFEFF;
}

bool has_invisible(std::string_view row) {
  std::size_t pos = 0;
  while (pos < row.size()) {
    if (invisible(utf8::next(row, pos))) return true;
  }
  return false;
}

constexpr std::string_view kEllipsis = "\u2026";

bool ends_with_ellipsis(std::string_view s) {
  return s.ends_with(kEllipsis);
}

std::string in_quotes(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

// Both placeholder lists come sorted, so a translation may reorder "{a} {b}" to "{b} {a}" but may
// not drop or repeat one.
std::expected<void, std::string> ordinary_checks(std::string_view source,
                                                 std::string_view translation) {
  if (placeholders(source) != placeholders(translation)) {
    return std::unexpected("placeholders differ from the source text");
  }
  if (ends_with_ellipsis(source) != ends_with_ellipsis(translation)) {
    return std::unexpected("trailing \u2026 differs from the source text");
  }
  return {};
}

}  // namespace

std::expected<std::string, std::string> unescape(std::string_view column) {
  std::string out;
  out.reserve(column.size());
  for (std::size_t i = 0; i < column.size(); ++i) {
    if (column[i] != '\\') {
      out.push_back(column[i]);
      continue;
    }
    // Step onto the character after the backslash; a backslash at the very end has none.
    if (++i == column.size()) return std::unexpected("trailing backslash");
    switch (column[i]) {
      case '\\':
        out.push_back('\\');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      default: {
        // Name the whole character after the backslash, not just its first byte.
        std::size_t pos = i;
        utf8::next(column, pos);
        return std::unexpected("unknown escape \\" + std::string(column.substr(i, pos - i)));
      }
    }
  }
  return out;
}

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Names between braces, sorted, with repeats kept: "{n} of {max}, {n}" gives max, n, n. An opening
// brace with no closing one ends the search. The views point into text.
std::vector<std::string_view> placeholders(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bar splits forms after unescaping, and unescape has no escape for it, so a form can't
// contain one. With forms = 3 and {n} in the source, "{n} a|{n} b|{n} c" passes and two forms
// fail.
std::expected<void, std::string> check_plural(std::string_view source, std::string_view translation,
                                              std::size_t forms) {
  const auto one_other = split(source, '|');
  if (one_other.size() != 2) return std::unexpected("plural source text must be one|other");
  if (one_other[0].empty() || one_other[1].empty() ||
      placeholders(one_other[0]) != placeholders(one_other[1])) {
    return std::unexpected("plural source forms must be nonempty with the same placeholders");
  }
  const auto translated = split(translation, '|');
  const bool none_empty = std::none_of(translated.begin(), translated.end(),
                                       [](std::string_view f) { return f.empty(); });
  if (translated.size() != forms || !none_empty) {
    return std::unexpected("expected " + std::to_string(forms) + " nonempty plural forms");
  }
  const auto expected = placeholders(one_other[1]);
  for (const auto form : translated) {
    if (placeholders(form) != expected) {
      return std::unexpected("plural form placeholders differ from the source text");
    }
  }
  return {};
}

std::expected<Entry, std::string> parse_row(std::string_view row, std::size_t forms) {
  const auto columns = split(row, '\t');
  if (columns.size() != 3)
    return std::unexpected(std::to_string(columns.size()) + " columns; expected 3");
  // Checked on the raw row, so an escaped "\n" passes while a raw control character other than tab
  // doesn't.
  if (has_invisible(row)) return std::unexpected("invisible character in the row");
  Entry entry;
  std::string* fields[] = {&entry.context, &entry.source, &entry.translation};
  for (std::size_t i = 0; i < 3; ++i) {
    auto text = unescape(columns[i]);
    if (!text) return std::unexpected(std::move(text.error()));
    *fields[i] = std::move(*text);
  }
  if (entry.source.empty() || entry.translation.empty()) {
    return std::unexpected("empty source text or translation");
  }
  // Starts out as success, which is what an "@id" row keeps.
  std::expected<void, std::string> checked;
  if (entry.context == "@plural") {
    checked = check_plural(entry.source, entry.translation, forms);
  } else if (entry.context == "@id") {
    // Facts about the catalog carry no placeholders of the source.
  } else if (entry.context.starts_with('@') && entry.context != "@msg") {
    // Names starting with '@' are reserved, so a misspelt one is reported rather than stored as an
    // ordinary context.
    return std::unexpected("unknown reserved context " + in_quotes(entry.context));
  } else {
    checked = ordinary_checks(entry.source, entry.translation);
  }
  if (!checked) return std::unexpected(std::move(checked.error()));
  return entry;
}

Parsed parse(std::string_view text, std::size_t forms) {
  Parsed parsed;
  // A leading byte order mark would hide a '#' on the first line or fail its row as invisible.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Entry> kept;
  std::set<std::pair<std::string, std::string>, std::less<>> seen;
  std::size_t line_no = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // Counted before comments and blanks are skipped, so problems give the real line in the text.
    ++line_no;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto entry = parse_row(line, forms);
    if (!entry) {
      parsed.problems.push_back("line " + std::to_string(line_no) + ": " + entry.error());
      continue;
    }
    // The pair is copied into seen, leaving the entry whole for the move below. Only rows that
    // parsed get here, so a bad row doesn't block a later good one with the same key.
    if (!seen.emplace(entry->context, entry->source).second) {
      parsed.problems.push_back(
          "line " + std::to_string(line_no) +
          ": defined twice (same context and source text); the first is kept");
      continue;
    }
    kept.push_back(std::move(*entry));
  }
  for (auto& e : kept) {
    parsed.map[std::move(e.context)].emplace(std::move(e.source), std::move(e.translation));
  }
  return parsed;
}

}  // namespace catalog
}  // namespace kiln_i18n
