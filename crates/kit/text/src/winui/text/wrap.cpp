/*
 * Breaks text into lines, shortens it with dots, and draws the results as paragraphs or fitted
 * single lines. The core works on a Measure callback; the versions taking a context supply one
 * based on the dialog font or on a given font. Interface text passes through paragraph_text before
 * wrapping, while data is wrapped as it stands and laid out left to right. Drawing goes through
 * text, except for data lines, which compute their own start and call paint_galley.
 */
#include "skerrydownloadmanager/winui/wrap.hpp"

#include <unicode/utf8.h>
#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {
namespace {

constexpr std::string_view kDots = "...";
constexpr std::string_view kSpace = " \t\r\n\f\v";

std::string_view rtrim(std::string_view s) {
  const auto end = s.find_last_not_of(kSpace);
  return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}
std::string_view ltrim(std::string_view s) {
  const auto start = s.find_first_not_of(kSpace);
  return start == std::string_view::npos ? std::string_view() : s.substr(start);
}
std::string_view trim(std::string_view s) {
  return ltrim(rtrim(s));
}

char32_t first_char(std::string_view s) {
  if (s.empty()) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  int32_t i = 0;
  UChar32 c = 0;
  U8_NEXT_OR_FFFD(b, i, static_cast<int32_t>(s.size()), c);
  return static_cast<char32_t>(c);
}

char32_t last_char(std::string_view s) {
  if (s.empty()) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  auto i = static_cast<int32_t>(s.size());
  UChar32 c = 0;
  U8_PREV_OR_FFFD(b, 0, i, c);
  return static_cast<char32_t>(c);
}

// One view per code point, pointing into s; unlike graphemes, it separates a combining mark from
// its base.
std::vector<std::string_view> char_views(std::string_view s) {
  std::vector<std::string_view> out;
  const auto* b = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n;) {
    const int32_t start = i;
    U8_FWD_1(b, i, n);
    out.push_back(s.substr(std::size_t(start), std::size_t(i - start)));
  }
  return out;
}

// Yields at least one part, and neighbouring separators yield empty ones: "a\n\nb" split by "\n"
// gives "a", "" and "b". The separator must not be empty, or start would never advance.
std::vector<std::string_view> split(std::string_view s, std::string_view by) {
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const auto at = s.find(by, start);
    out.push_back(
        s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return out;
    start = at + by.size();
  }
}

bool word_only(std::string_view g) {
  return !g.empty() && std::ranges::all_of(g, [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  });
}

// Wider than cjk: it also takes in Thai, Lao and Khmer, which are written without spaces between
// words. reflow uses it to decide whether joined lines need a space.
bool unspaced(char32_t c) {
  return (c >= 0x0E00 && c <= 0x0EFF) || (c >= 0x1780 && c <= 0x17FF) ||
         (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

std::string join(std::span<const std::string_view> parts) {
  std::string out;
  for (auto p : parts)
    out += p;
  return out;
}

// Fills lines greedily with words and splits a word only when it is too wide for a line of its
// own. With 10 units per character and max 50, "ab cdefgh" gives "ab", "cdefg" and "h". An empty
// piece still adds one empty line, which keeps blank lines in the text.
void wrap_piece(const Measure& width, std::string_view piece, float max,
                std::vector<std::string>& lines) {
  auto fits = [&](std::string_view s) { return width(s) <= max; };
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < piece.size();) {
    const auto space = piece.find(' ', start);
    // Each word keeps its trailing space, so joining words restores the text; rtrim leaves that
    // space out of the measuring and the finished line.
    const std::size_t end = space == std::string_view::npos ? piece.size() : space + 1;
    words.push_back(piece.substr(start, end - start));
    start = end;
  }
  std::string current;
  for (std::string_view word : words) {
    std::string candidate = current + std::string(word);
    // A word starting with a CJK character is added even when it does not fit, and the loop below
    // splits it. The line is filled that way instead of the whole run moving to the next one.
    if (current.empty() || fits(rtrim(candidate)) || cjk(first_char(word))) {
      current = std::move(candidate);
    } else {
      lines.emplace_back(rtrim(current));
      current = std::string(word);
    }
    while (!fits(rtrim(current))) {
      const auto g = graphemes(current);
      const std::size_t n = g.size();
      std::size_t k = 0;
      std::string prefix;
      while (k < n) {
        prefix += g[k];
        if (!fits(prefix)) break;
        ++k;
      }
      // If not even the first grapheme fits, the rest stays as one overlong line; going on without
      // progress would loop forever.
      if (k == 0 || k == n) break;
      // A break between two ASCII letters or digits would split a word, so the break moves back to
      // just after the last space, if there is one.
      if (word_only(g[k - 1]) && word_only(g[k])) {
        for (std::size_t j = k - 1; j-- > 0;)
          if (g[j] == " ") {
            k = j + 1;
            break;
          }
      }
      // Closing marks may not start a line, so one grapheme moves down with them: with room for
      // two characters, "日本。" becomes "日" and "本。". Requiring k >= 2 leaves at least one grapheme
      // on the line, so the loop still advances.
      if (k >= 2 && std::ranges::all_of(char_views(g[k]), [](std::string_view c) {
            return no_line_start(first_char(c));
          }))
        --k;
      lines.emplace_back(rtrim(join(std::span(g).first(k))));
      // The views in g point into current, so the remainder is joined into a new string before
      // current is replaced.
      current = std::string(ltrim(join(std::span(g).subspan(k))));
    }
  }
  lines.emplace_back(rtrim(current));
}

std::string cut(std::span<const std::string_view> cs, std::size_t k, bool middle) {
  if (!middle) return join(cs.first(k)) + std::string(kDots);
  // A middle cut keeps two fifths of the characters at the head and the rest at the tail, 4 and 6
  // for k = 10, so the end of a path or file name stays readable.
  const std::size_t h = 2 * k / 5;
  return join(cs.first(h)) + std::string(kDots) + join(cs.last(k - h));
}

// Binary search for the largest number of kept characters whose shortened form fits; it relies on
// the width growing with that number. If nothing fits beside the dots, the result is the dots
// alone, even when they are wider than max.
std::string ellipsize_with(const Measure& width, std::string_view text, float max, bool middle) {
  if (width(text) <= max) return std::string(text);
  const auto cs = char_views(text);
  std::size_t lo = 0, hi = cs.size();
  while (lo < hi) {
    // Rounding up matters: with hi = lo + 1, rounding down would give mid = lo and the search
    // would never end.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (width(cut(cs, mid, middle)) <= max)
      lo = mid;
    else
      hi = mid - 1;
  }
  return cut(cs, lo, middle);
}

// The callback holds ctx by reference, so it must not outlive the context.
Measure dialog_measure(tk::Context& ctx) {
  return [&ctx](std::string_view s) { return text_width_font(ctx, tahoma(), s).x; };
}

}  // namespace

bool no_line_start(char32_t c) {
  static constexpr std::u32string_view kSet =
      U"、。，．・：；？！ー）」』】〕｝〉》々ゝゞぁぃぅぇぉっゃゅょァィゥェォッャュョ,.:;?!)]}%";
  return kSet.find(c) != std::u32string_view::npos;
}

std::vector<std::string> wrap_lines_by(const Measure& width, std::string_view text, float max) {
  std::vector<std::string> lines;
  for (std::string_view piece : split(text, "\n")) {
    // Drops the carriage return of a CRLF line end, which would otherwise be passed on to the
    // measuring.
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    wrap_piece(width, piece, max, lines);
  }
  return lines;
}

std::vector<std::string> wrap_lines(tk::Context& ctx, std::string_view text, float max) {
  return wrap_lines_by(dialog_measure(ctx), text, max);
}

// Joins the lines inside a paragraph and keeps the blank lines between paragraphs: "a\nb\n\nc"
// becomes "a b\n\nc". No space is added where both sides are unspaced script, so "日本\n語" becomes
// "日本語", while "日本\nabc" gets one.
std::string reflow(std::string_view text) {
  std::string out;
  bool first_part = true;
  for (std::string_view part : split(text, "\n\n")) {
    if (!first_part) out += "\n\n";
    first_part = false;
    std::string joined;
    for (std::string_view line : split(part, "\n")) {
      line = trim(line);
      if (line.empty()) continue;
      if (!joined.empty() && !(unspaced(last_char(joined)) && unspaced(first_char(line))))
        joined += ' ';
      joined += line;
    }
    out += joined;
  }
  return out;
}

std::string paragraph_text(std::string_view code, std::string_view text) {
  return code == "en" ? std::string(text) : reflow(text);
}

// y is the baseline of the first line, and the returned line count lets the caller place what
// follows. The width is kept at 1 or more, even if right is not beyond x.
int paragraph(Painter& p, float x, float y, std::string_view s, palette::Colour colour, float right,
              float line_height) {
  const auto lines =
      wrap_lines(p.ctx(), paragraph_text(interface_language().code, s), std::max(right - x, 1.f));
  for (std::size_t i = 0; i < lines.size(); ++i)
    text(p, x, y + float(i) * line_height, lines[i], colour);
  return static_cast<int>(lines.size());
}

void data_lines(Painter& p, float x, float y, std::span<const std::string> lines,
                palette::Colour colour, float right, float line_height) {
  // The block moves to the mirrored side, but its lines stay left-aligned: with the axis at 500, a
  // span of 220..380 starts at 120. The start is final, so text_font, which would mirror it again,
  // is not used.
  const float start = p.mirror ? std::round(*p.mirror - right) : std::round(x);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto g = galley_dir(p.ctx(), tahoma(), lines[i], tk::text::Direction::Ltr);
    paint_galley(p, start, y + float(i) * line_height, *g, colour);
  }
}

int data_paragraph(Painter& p, float x, float y, std::string_view s, palette::Colour colour,
                   float right, float line_height) {
  const auto lines = wrap_lines(p.ctx(), s, std::max(right - x, 1.f));
  data_lines(p, x, y, lines, colour, right, line_height);
  return static_cast<int>(lines.size());
}

// Splits each line into texts and named slots: "Save {file} now" with the name "file" gives
// "Save", the slot and "now". Spaces around a slot are trimmed, so the caller has to supply the
// gaps. Braces around an unlisted name stay in the text.
std::vector<std::vector<Piece>> sentence_pieces(std::string_view text,
                                                std::span<const std::string_view> names) {
  std::vector<std::vector<Piece>> out;
  for (std::string_view line : split(text, "\n")) {
    std::vector<Piece> pieces;
    // s marks where the pending text begins and p where the search goes on. An unlisted name
    // advances p alone, which keeps its braces in the pending text.
    std::size_t s = 0, p = 0;
    while (true) {
      const auto open = line.find('{', p);
      if (open == std::string_view::npos) break;
      const auto close = line.find('}', open + 1);
      if (close == std::string_view::npos) break;
      const std::string_view name = line.substr(open + 1, close - open - 1);
      if (std::ranges::find(names, name) != names.end()) {
        pieces.push_back({Piece::Text{trim(line.substr(s, open - s))}});
        pieces.push_back({Piece::Slot{name}});
        s = close + 1;
      }
      p = close + 1;
    }
    pieces.push_back({Piece::Text{trim(line.substr(s))}});
    // Slots at the ends of a line or side by side leave empty texts around them, which are dropped
    // here; an empty line ends up with no pieces.
    std::erase_if(pieces, [](const Piece& piece) {
      const auto* t = std::get_if<Piece::Text>(&piece.value);
      return t && t->text.empty();
    });
    out.push_back(std::move(pieces));
  }
  return out;
}

std::string ellipsize_by(const Measure& width, std::string_view text, float max) {
  return ellipsize_with(width, text, max, false);
}
std::string ellipsize_middle_by(const Measure& width, std::string_view text, float max) {
  return ellipsize_with(width, text, max, true);
}

namespace {

// A cut text is kept with the whole text's layout: a list redrawn each second would otherwise
// lay out and measure a dozen shorter forms of each long cell on every frame.
std::string ellipsize_kept(tk::Context& ctx, const Font& font, std::string_view text, float max,
                           bool middle) {
  const auto whole = galley(ctx, font, text);
  if (whole->size.x <= max) return std::string(text);
  // The second argument keeps end cuts and middle cuts of the same width apart.
  if (const std::string* kept = whole->fitted(max, middle ? 1 : 0)) return *kept;
  std::string cut = ellipsize_with(
      [&](std::string_view s) { return text_width_font(ctx, font, s).x; }, text, max, middle);
  whole->keep_fitted(max, middle ? 1 : 0, cut);
  return cut;
}

}  // namespace

std::string ellipsize(tk::Context& ctx, const Font& font, std::string_view text, float max) {
  return ellipsize_kept(ctx, font, text, max, false);
}
std::string ellipsize_middle(tk::Context& ctx, const Font& font, std::string_view text, float max) {
  return ellipsize_kept(ctx, font, text, max, true);
}

// Turns each line break into one space, counting CRLF as a single break: "a\r\nb\nc" becomes "a b
// c".
std::string one_line(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += ' ';
      ++i;
    } else {
      out += (text[i] == '\r' || text[i] == '\n') ? ' ' : text[i];
    }
  }
  return out;
}

Fitted text_fit(Painter& p, float x, float y, std::string_view s, palette::Colour colour,
                float right) {
  const std::string shown = ellipsize(p.ctx(), tahoma(), one_line(s), std::max(right - x, 0.f));
  // The comparison is with the original text, so a text whose line breaks were replaced also
  // counts as cut, even if it fits.
  return {text(p, x, y, shown, colour), shown != s};
}

tk::Rect fit(Painter& p, float x, float y, std::string_view s, palette::Colour colour, float right,
             std::string_view key) {
  const Fitted f = text_fit(p, x, y, s, colour, right);
  if (f.cut) full_on_hover(p.ui, f.rect, key, s);
  return f.rect;
}

// Right-aligns a text whose last column is x, hence end = x + 1: with x 199 and left 100, 100
// units are available and a text 60 wide starts at 140. A shortened text is measured again so that
// it ends at the same edge.
Fitted text_right_within(Painter& p, float x, float y, std::string_view s, palette::Colour colour,
                         float left) {
  const float end = x + 1, available = end - left;
  const auto width = dialog_measure(p.ctx());
  const bool fits = width(s) <= available;
  const std::string shown =
      fits ? std::string(s) : ellipsize_by(width, s, std::max(available, 0.f));
  return {text(p, end - width(shown), y, shown, colour), !fits};
}

}  // namespace skerrydownloadmanager::winui
