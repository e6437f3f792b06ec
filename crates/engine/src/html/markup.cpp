#include "jvr_engine/html/html.hpp"

#include <array>
#include <string>
#include <string_view>

#include "html/chars.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::html {

namespace {

struct Block {
  std::string_view opener;
  std::string_view closer;
  // Script and style openers must end their name; a comment's closer ends the block itself.
  bool named;
};

constexpr std::array<Block, 3> BLOCKS = {{
    {"<!--", "-->", false},
    {"<script", "</script", true},
    {"<style", "</style", true},
}};

std::size_t find_opener(const std::string& lower, const Block& block, std::size_t from) {
  for (;;) {
    std::size_t at = lower.find(block.opener, from);
    if (at == std::string::npos || !block.named) return at;
    std::size_t after = at + block.opener.size();
    if (after == lower.size()) return at;
    char c = lower[after];
    if (detail::is_ascii_space(c) || c == '/' || c == '>') return at;
    from = after;
  }
}

// Where the block opened at that offset ends.
std::size_t block_end(const std::string& lower, const Block& block, std::size_t at) {
  std::size_t closer = lower.find(block.closer, at + block.opener.size());
  if (closer == std::string::npos) return lower.size();
  std::size_t end = closer + block.closer.size();
  if (!block.named) return end;
  std::size_t close = lower.find('>', end);
  return close == std::string::npos ? lower.size() : close + 1;
}

}  // namespace

std::string markup(std::string_view page) {
  const std::string lower = kiln_text::ascii_lower(page);
  std::string out;
  out.reserve(page.size());
  // The next opener of each kind, kept between rounds so a long page is searched once per kind.
  std::array<std::size_t, BLOCKS.size()> next{};
  for (std::size_t k = 0; k < BLOCKS.size(); ++k)
    next[k] = find_opener(lower, BLOCKS[k], 0);

  std::size_t position = 0;
  for (;;) {
    std::size_t kind = BLOCKS.size();
    for (std::size_t k = 0; k < BLOCKS.size(); ++k) {
      if (next[k] != std::string::npos && (kind == BLOCKS.size() || next[k] < next[kind])) {
        kind = k;
      }
    }
    if (kind == BLOCKS.size()) {
      out.append(page.substr(position));
      return out;
    }
    std::size_t at = next[kind];
    out.append(page.substr(position, at - position));
    position = block_end(lower, BLOCKS[kind], at);
    if (position >= lower.size()) return out;
    for (std::size_t k = 0; k < BLOCKS.size(); ++k) {
      if (next[k] != std::string::npos && next[k] < position) {
        next[k] = find_opener(lower, BLOCKS[k], position);
      }
    }
  }
}

}  // namespace jvr_engine::html
