#pragma once
// Text wrapping, paragraphs, ellipsizing, fitting and sentence pieces.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::winui {

// The width of a one-line text; the wrapping rules are written against it.
using Measure = std::function<float(std::string_view)>;

std::vector<std::string> wrap_lines_by(const Measure& width, std::string_view text, float max);
std::vector<std::string> wrap_lines(tk::Context& ctx, std::string_view text, float max);
std::string reflow(std::string_view text);
// The text as a paragraph shows it in a language: English keeps its line breaks.
std::string paragraph_text(std::string_view code, std::string_view text);
int paragraph(Painter& p, float x, float y, std::string_view text, palette::Colour colour,
              float right, float line_height);
int data_paragraph(Painter& p, float x, float y, std::string_view text, palette::Colour colour,
                   float right, float line_height);
// Lines already wrapped for `right`, drawn as data_paragraph draws its own from y down.
void data_lines(Painter& p, float x, float y, std::span<const std::string> lines,
                palette::Colour colour, float right, float line_height);

struct Piece {
  struct Text {
    std::string_view text;
    bool operator==(const Text&) const = default;
  };
  struct Slot {
    std::string_view name;
    bool operator==(const Slot&) const = default;
  };
  std::variant<Text, Slot> value;
  bool operator==(const Piece&) const = default;
};
std::vector<std::vector<Piece>> sentence_pieces(std::string_view text,
                                                std::span<const std::string_view> names);

std::string ellipsize_by(const Measure& width, std::string_view text, float max);
std::string ellipsize_middle_by(const Measure& width, std::string_view text, float max);
std::string ellipsize(tk::Context& ctx, const Font& font, std::string_view text, float max);
std::string ellipsize_middle(tk::Context& ctx, const Font& font, std::string_view text, float max);

struct Fitted {
  tk::Rect rect;
  bool cut = false;
};
// The one-line form of a text: line breaks become spaces.
std::string one_line(std::string_view text);
Fitted text_fit(Painter& p, float x, float y, std::string_view text, palette::Colour colour,
                float right);
tk::Rect fit(Painter& p, float x, float y, std::string_view text, palette::Colour colour,
             float right, std::string_view key);
Fitted text_right_within(Painter& p, float x, float y, std::string_view text,
                         palette::Colour colour, float left);
bool no_line_start(char32_t c);
// Extended grapheme clusters, as UTF-8 pieces of the text.
std::vector<std::string_view> graphemes(std::string_view text);

}  // namespace skerrydownloadmanager::winui
