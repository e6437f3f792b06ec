/*
 * Replaces "{name}" placeholders with values, isolating the values when the line holds
 * right-to-left letters or a value carries direction controls. cut splits the text into literal
 * and value pieces, needs_isolation decides once for the whole line, and fill joins the pieces
 * accordingly.
 */
#include "kiln_i18n/fill.hpp"

#include <vector>

#include "kiln_i18n/bidi.hpp"
#include "utf8.hpp"

namespace kiln_i18n {
namespace {

struct Piece {
  std::string_view text;
  bool value = false;
};

// The first pair with the name wins; an unknown name stays as text with its braces. Pieces are
// views, so text and pairs must outlive them.
std::vector<Piece> cut(std::string_view text, std::span<const Pair> pairs) {
  std::vector<Piece> pieces;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    if (open > pos) pieces.push_back({text.substr(pos, open - pos)});
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const Pair* match = nullptr;
    for (const Pair& p : pairs) {
      if (p.first == name) {
        match = &p;
        break;
      }
    }
    if (match != nullptr) {
      pieces.push_back({match->second, true});
    } else {
      pieces.push_back({text.substr(open, close + 1 - open)});
    }
    pos = close + 1;
  }
  if (pos < text.size()) pieces.push_back({text.substr(pos)});
  return pieces;
}

bool needs_isolation(const std::vector<Piece>& pieces) {
  for (const Piece& p : pieces) {
    if (has_strong_rtl(p.text)) return true;
    // A value's own outer isolate doesn't count, since fill can strip it.
    if (p.value && has_bidi_control(unwrap_isolate(p.text))) return true;
  }
  return false;
}

char32_t first_char(std::string_view text) {
  std::size_t pos = 0;
  return utf8::next(text, pos);
}

}  // namespace

std::string fill(std::string_view text, std::span<const Pair> pairs) {
  const auto pieces = cut(text, pairs);
  const bool isolate = needs_isolation(pieces);
  std::string out;
  out.reserve(text.size() + 16);
  for (const Piece& p : pieces) {
    if (!p.value) {
      out.append(p.text);
    } else if (!isolate) {
      out.append(unwrap_isolate(p.text));
    } else if (p.text.empty()) {
      // An empty value adds nothing, not even its isolate.
    } else if (is_one_isolate(p.text)) {
      // Rewrapping keeps the value's own opener but balances the controls inside.
      out.append(wrap(first_char(p.text), unwrap_isolate(p.text)));
    } else {
      out.append(wrap(kFsi, p.text));
    }
  }
  return out;
}

}  // namespace kiln_i18n
