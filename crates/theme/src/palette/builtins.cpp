// The nine built-in themes, the eight embedded ones built together on first use.

#include <vector>

#include "skerrydownloadmanager/theme/palette.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"

namespace skerrydownloadmanager::palette {

namespace {

std::vector<Theme> make_builtins() {
  std::vector<Theme> out;
  out.push_back(classic());
  for (const auto& file : themefile::embedded())
    out.push_back(themefile::builtin(file.id, file.text));
  return out;
}

}  // namespace

std::span<const Theme> builtins() {
  // A function-local static: built once, other first callers wait for it.
  static const std::vector<Theme> themes = make_builtins();
  return themes;
}

const Theme* builtin(std::string_view id) {
  for (const auto& t : builtins()) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

}  // namespace skerrydownloadmanager::palette
