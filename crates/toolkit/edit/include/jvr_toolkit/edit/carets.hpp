#pragma once
// Where carets and selections of one line of shown text fall when right-to-left runs are
// laid out in visual order (ICU's bidi algorithm, left-to-right paragraph, as the text layer
// lays the editor's lines out).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tk::edit {

class LineCarets {
 public:
  // `measure` gives the width in points of a piece of the line.
  LineCarets(std::string_view line, const std::function<float(std::string_view)>& measure);

  // The caret before the character `index` (0 … count): at the edge shared by the two
  // characters around it that belongs to the one of lower embedding level, the line's ends
  // counting as the paragraph's level.
  float x(std::size_t index) const;
  // The grapheme boundary whose caret lies nearest to x.
  std::size_t nearest(float x) const;
  // The grapheme boundary whose caret is the next one to the right (or left) on the screen;
  // none at that end of the line.
  std::optional<std::size_t> beside(std::size_t index, bool right) const;
  // The pieces of the line, left to right, that the characters lo … hi cover on the screen.
  std::vector<std::pair<float, float>> spans(std::size_t lo, std::size_t hi) const;
  float width() const;

 private:
  // A grapheme cluster: its characters and its place on the screen.
  struct Cluster {
    std::size_t from = 0, to = 0;
    float left = 0, right = 0;
    std::uint8_t level = 0;  // odd: right to left
    float leading() const { return level % 2 ? right : left; }
    float trailing() const { return level % 2 ? left : right; }
  };
  const Cluster* holding(std::size_t index) const;
  std::vector<std::size_t> stops() const;  // the grapheme boundaries, 0 and the end included

  // A line without right-to-left text is measured only where asked, as prefixes.
  bool plain_ = true;
  std::string line_;
  std::function<float(std::string_view)> measure_;
  std::vector<Cluster> clusters_;  // logical order; right-to-left lines only
  std::size_t count_ = 0;
  float width_ = 0;
};

}  // namespace tk::edit
