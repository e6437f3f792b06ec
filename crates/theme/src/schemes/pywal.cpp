// pywal colour files: special.background and foreground with colors.color0 to color15.

#include <array>

#include "cat.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/theme/schemes.hpp"

namespace skerrydownloadmanager::schemes {

namespace {

using Json = nlohmann::json;

// The pointer leads into value and lasts only as long as value does. A missing table, a table that
// isn't an object and a missing key all give null.
const Json* member(const Json& value, std::string_view table, std::string_view key) {
  const auto t = value.find(table);
  if (t == value.end() || !t->is_object()) return nullptr;
  const auto k = t->find(key);
  return k == t->end() ? nullptr : &*k;
}

std::string last_component(std::string_view path) {
  // Both separators count, so a Windows path is cut as well. A path that ends in one gives an
  // empty name.
  const auto cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string pywal_name(const Json& value) {
  const auto w = value.find("wallpaper");
  if (w == value.end() || !w->is_string()) return "pywal";
  const std::string last = last_component(w->get_ref<const std::string&>());
  // With /pics/lake.png the theme is called "pywal: lake.png". An empty last part or "None" names
  // no picture, so the plain name is used.
  if (last.empty() || last == "None") return "pywal";
  return "pywal: " + last;
}

}  // namespace

// A special table is enough by itself. Without one, colors must hold color0, so an ordinary theme
// file with a colors table isn't taken for pywal's.
bool is_pywal(const Json& value) {
  if (!value.is_object()) return false;
  const auto special = value.find("special");
  if (special != value.end() && special->is_object()) return true;
  const auto colors = value.find("colors");
  return colors != value.end() && colors->is_object() && colors->contains("color0");
}

std::expected<Json, std::string> pywal_theme(const Json& value,
                                             std::vector<std::string>& problems) {
  // Absent colours are gathered so that one message can list them all, while a malformed colour
  // ends the work at once.
  std::vector<std::string> missing;
  std::array<std::optional<Colour>, 16> colors;
  std::optional<Colour> bg, fg;

  auto check = [&](std::string_view table, std::string_view key,
                   std::optional<Colour>& out) -> std::expected<void, std::string> {
    const Json* v = member(value, table, key);
    // Absence is no error here: out stays empty and the caller decides whether the colour was
    // needed.
    if (v == nullptr) return {};
    std::optional<Colour> c;
    // A value that isn't a string leaves c empty and gets the same message as text that can't be
    // read as a colour.
    if (v->is_string()) c = hex(v->get_ref<const std::string&>());
    if (!c) return std::unexpected(cat(table, ".", key, ": ", v->dump(), " is not a colour"));
    out = c;
    return {};
  };

  if (auto r = check("special", "background", bg); !r) return std::unexpected(r.error());
  if (!bg) missing.push_back("special.background");
  if (auto r = check("special", "foreground", fg); !r) return std::unexpected(r.error());
  if (!fg) missing.push_back("special.foreground");
  // All sixteen are checked, though the theme uses just color1 to color4 and color8. A malformed
  // color12 therefore still refuses the file.
  for (std::size_t n = 0; n < colors.size(); ++n) {
    if (auto r = check("colors", cat("color", n), colors[n]); !r) {
      return std::unexpected(r.error());
    }
  }
  for (std::size_t n = 1; n <= 4; ++n) {
    if (!colors[n]) missing.push_back(cat("colors.color", n));
  }
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing)
      list += (list.empty() ? "" : ", ") + m;
    return std::unexpected("pywal's colours lack " + list);
  }

  // The file has one background. The surface takes it unchanged, while window and header take a
  // blend of it with the foreground, so the two areas differ.
  const Colour back = derive::mix(*bg, *fg, 0.06f);
  // The dereferences rely on the missing check above. color8 isn't part of that check, so it has a
  // blend to fall back on.
  Mapped m{.background = back,
           .surface = *bg,
           .header = back,
           .text = *fg,
           .muted = colors[8].value_or(derive::mix(*fg, *bg, 0.35f)),
           .accent = *colors[4],
           .error = *colors[1],
           .warning = *colors[3],
           .success = *colors[2]};
  // Runs before theme_value so that the table carries the corrected colours.
  for (auto& p : m.fix_contrast())
    problems.push_back(std::move(p));
  return m.theme_value(pywal_name(value));
}

}  // namespace skerrydownloadmanager::schemes
