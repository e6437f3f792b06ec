#pragma once
// Character indices over UTF-8 text and the steps an editor's caret takes: graphemes and
// words by ICU's boundary rules.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tk::edit {

std::size_t char_count(std::string_view text);
// The UTF-8 offset of the character at `index`, the text's size past its end.
std::size_t byte_of(std::string_view text, std::size_t index);
// The characters from `lo` to `hi`.
std::string_view chars(std::string_view text, std::size_t lo, std::size_t hi);

// The next and previous grapheme boundaries from the character index.
std::size_t next_grapheme(std::string_view text, std::size_t index);
std::size_t prev_grapheme(std::string_view text, std::size_t index);
// The grapheme boundaries from `lo` to `hi`, both included.
std::vector<std::size_t> grapheme_stops(std::string_view text, std::size_t lo, std::size_t hi);
// Ctrl+Right: the start of the next word (blanks skipped), or the end.
std::size_t next_word(std::string_view text, std::size_t index);
// Ctrl+Left: the start of this word or the one before (blanks skipped), or 0.
std::size_t prev_word(std::string_view text, std::size_t index);
// The word (or run of blanks or mark) around the character index: [first, second).
std::pair<std::size_t, std::size_t> word_at(std::string_view text, std::size_t index);

// The line around a character index: its first index and the index of its end (before
// the "\n" or at the text's end).
std::pair<std::size_t, std::size_t> line_at(std::string_view text, std::size_t index);

}  // namespace tk::edit
