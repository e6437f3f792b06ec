// Base16 and Base24 schemes: the line-based subset of YAML that scheme files use.

#include <array>

#include "cat.hpp"
#include "kiln_text/hex.hpp"
#include "skerrydownloadmanager/theme/schemes.hpp"

namespace skerrydownloadmanager::schemes {

namespace {

// '\n' is left out because scheme_lines has already split on it. '\r' is in, so files with CRLF
// line ends lose it when trimmed.
bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && blank(s.front()))
    s.remove_prefix(1);
  while (!s.empty() && blank(s.back()))
    s.remove_suffix(1);
  return s;
}

bool quote(char c) {
  return c == '"' || c == '\'';
}

std::string_view unquote_key(std::string_view key) {
  // The size check keeps a key that is one lone quote from counting as both its own opening and
  // closing quote.
  if (key.size() >= 2 && quote(key.front()) && key.back() == key.front()) {
    return key.substr(1, key.size() - 2);
  }
  return key;
}

// Expects text already trimmed. A quoted value ends at its closing quote, a leading # starts a
// colour, and a plain value runs to the first " #".
std::expected<std::string, std::string> value_of(std::string_view v, std::size_t number) {
  if (!v.empty() && quote(v.front())) {
    // The search starts at 1 to pass over the opening quote. Only the same kind of quote closes
    // the value, so "it's" in double quotes keeps its apostrophe.
    const auto close = v.find(v.front(), 1);
    if (close == std::string_view::npos) {
      return std::unexpected(cat("line ", number, ": a quote isn't closed"));
    }
    const auto rest = trim(v.substr(close + 1));
    if (!rest.empty() && rest.front() != '#') {
      return std::unexpected(cat("line ", number, ": text after a quoted value"));
    }
    return std::string(v.substr(1, close - 1));
  }
  // A # in first place belongs to the value, since schemes may write colours unquoted: #1d2021 #
  // dark gives #1d2021. Without a blank, end is npos and the whole text is kept.
  if (!v.empty() && v.front() == '#') {
    const auto end = v.find_first_of(" \t");
    return std::string(v.substr(0, end));
  }
  // A # opens a comment only after a space, so Foo#1 # note gives Foo#1.
  return std::string(trim(v.substr(0, v.find(" #"))));
}

// base00 to base0F in either case; none for anything else (base10 and up included).
std::optional<std::size_t> base_index(std::string_view key) {
  if (key.size() != 6 || !key.starts_with("base")) return std::nullopt;
  // The four zeros pad the two digits to the six that hex needs, and the index comes back as red:
  // base0A is read as 0A0000 and gives 10. base10 gives 16 and is refused on the next line.
  const auto c = hex(std::string(key.substr(4, 2)) + "0000");
  if (!c || c->r >= 16) return std::nullopt;
  return c->r;
}

}  // namespace

// Flattens the file into key and value lines. Keys at the margin and indented keys under palette
// come out alike, in file order.
std::expected<std::vector<Line>, std::string> scheme_lines(std::string_view text) {
  // A byte order mark would otherwise become part of the first key.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<Line> out;
  bool in_palette = false;
  std::size_t number = 0;
  // With no final newline, end is set to the size and pos to one past it, which ends the loop. For
  // "a: b" that is 4, then 5.
  for (std::size_t pos = 0; pos <= text.size();) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view raw = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    const std::string_view line = trim(raw);
    if (line.empty() || line.front() == '#' || line == "---" || line == "...") continue;
    // raw has at least one character here, because its trimmed form isn't empty.
    const bool margin = !blank(raw.front());
    if (margin) in_palette = false;
    // This comes before the colon check, so indented lines of other blocks needn't be key: value
    // lines.
    if (!margin && !in_palette) continue;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      return std::unexpected(cat("line ", number, ": not a key: value line"));
    }
    const std::string_view key = unquote_key(trim(line.substr(0, colon)));
    auto value = value_of(trim(line.substr(colon + 1)), number);
    if (!value) return std::unexpected(value.error());
    if (margin && key == "palette" && value->empty()) in_palette = true;
    out.push_back({number, std::string(key), std::move(*value)});
  }
  return out;
}

std::expected<nlohmann::json, std::string> base16_theme(const std::vector<Line>& lines,
                                                        std::string_view fallback_name,
                                                        std::vector<std::string>& problems) {
  std::array<std::optional<Colour>, 16> base;
  std::optional<std::string> name;
  bool any = false;
  for (const auto& line : lines) {
    if (const auto i = base_index(line.key)) {
      const auto c = hex(line.value);
      if (!c) {
        return std::unexpected(
            cat("line ", line.number, ": ", line.key, ": ", line.value, " is not a colour"));
      }
      // A repeated key overwrites the earlier colour.
      base[*i] = c;
      any = true;
    } else if (line.key == "name" && !line.value.empty()) {
      // name wins over scheme whichever comes first. Of several name lines the last counts, of
      // several scheme lines the first.
      name = line.value;
    } else if (line.key == "scheme" && !line.value.empty() && !name) {
      name = line.value;
    }
  }
  if (!any) return std::unexpected("not a Base16 scheme: no base00 to base0F");
  std::string missing;
  // Just the slots that Mapped uses below are required. The check has to come before they are
  // dereferenced.
  for (std::size_t i : {0x00, 0x01, 0x04, 0x05, 0x08, 0x0A, 0x0B, 0x0D}) {
    using kiln_text::HexCase;
    const auto n = static_cast<unsigned>(i);
    if (!base[i])
      missing +=
          cat(missing.empty() ? "" : ", ", "base", kiln_text::hex_digit(n >> 4, HexCase::upper),
              kiln_text::hex_digit(n, HexCase::upper));
  }
  if (!missing.empty()) return std::unexpected("the scheme lacks " + missing);

  Mapped m{.background = *base[0x01],
           .surface = *base[0x00],
           .header = *base[0x01],
           .text = *base[0x05],
           .muted = *base[0x04],
           .accent = *base[0x0D],
           .error = *base[0x08],
           .warning = *base[0x0A],
           .success = *base[0x0B]};
  // Must run before theme_value, since it changes the colours in m. Its messages are notes: the
  // scheme still loads.
  for (auto& p : m.fix_contrast())
    problems.push_back(std::move(p));
  return m.theme_value(name ? *name : std::string(fallback_name));
}

}  // namespace skerrydownloadmanager::schemes
