#pragma once
// Outside colour schemes (pywal colour files, Base16 and Base24 schemes) mapped onto nine
// seeds and turned into the key table of an ordinary theme that inherits classic.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::schemes {

using palette::Colour;

// An outside scheme's colour: six hexadecimal digits, or three each doubled; opaque.
std::optional<Colour> hex(std::string_view text);

// Nine colours of an outside scheme.
struct Mapped {
  Colour background;
  Colour surface;
  Colour header;
  Colour text;
  Colour muted;
  Colour accent;
  Colour error;
  Colour warning;
  Colour success;

  // Raises text and muted text to 4.5:1 and accent to 3:1 against all three backgrounds;
  // one problem text for each colour it changed.
  std::vector<std::string> fix_contrast();
  // The key table of a theme named `name` inheriting classic, seeded with these colours.
  nlohmann::json theme_value(std::string_view name) const;
  bool operator==(const Mapped&) const = default;
};

// A table with a table `special`, or a table `colors` holding `color0`.
bool is_pywal(const nlohmann::json& value);

// A pywal colours file as a theme's key table; contrast fixes go to `problems`.
std::expected<nlohmann::json, std::string> pywal_theme(const nlohmann::json& value,
                                                       std::vector<std::string>& problems);

// One counted line of a Base16 or Base24 scheme that the line reader kept.
struct Line {
  std::size_t number = 0;
  std::string key;
  std::string value;
};

// The key: value lines of a scheme's text, comments and quotes taken off.
std::expected<std::vector<Line>, std::string> scheme_lines(std::string_view text);

// A Base16 or Base24 scheme as a theme's key table, named by its `name` or `scheme` line or
// else `fallback_name`.
std::expected<nlohmann::json, std::string> base16_theme(const std::vector<Line>& lines,
                                                        std::string_view fallback_name,
                                                        std::vector<std::string>& problems);

}  // namespace skerrydownloadmanager::schemes
