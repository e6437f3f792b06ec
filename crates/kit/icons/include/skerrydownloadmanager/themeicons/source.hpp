#pragma once
// The picture of a set's icon for one size and colour, as the toolkit's image loaders take it.

#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/visuals.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"

namespace skerrydownloadmanager::themeicons {

struct Source {
  std::string uri;  // one per set, size, variant and key
  Bytes bytes;
  tk::Colour tint;  // premultiplied; multiplies the picture
};

// The icon `key` of the set `set_name` for an edge of `px` physical pixels; mono icons take
// `colour`, other ones fade when not `enabled`. Answers are kept per thread by set, key,
// rounded size and colour.
std::optional<Source> source_in(std::string_view set_name, std::string_view key, float px,
                                tk::Colour colour, bool enabled);
// The same in the current theme's icon set; none when the theme names no set.
std::optional<Source> source(std::string_view key, float px, tk::Colour colour, bool enabled);

}  // namespace skerrydownloadmanager::themeicons
