// The compiled-in classic theme: every role with its theme-file key and its light and dark
// values, in palette order.

#include <algorithm>
#include <array>

#include "colour_text.hpp"
#include "skerrydownloadmanager/theme/palette.hpp"

namespace skerrydownloadmanager::palette {

namespace {

consteval Colour hex(std::string_view text) {
  // Drops the first character without looking at it, so each literal must start with "#". The
  // colour comes back premultiplied: "#606060a0" has channels of 96 at alpha 160 and is stored as
  // 60, 60, 60, 160.
  const auto c = detail::digits_to_colour(text.substr(1));
  // In a consteval function, reaching a throw stops the build, so a mistyped colour in the table
  // can't get as far as a running program.
  if (!c) throw "not a colour";
  return *c;
}

// Alpha 0 with equal non-zero channels: a colour that only brightens.
consteval Colour additive(std::uint8_t v) {
  // Built directly because hex text can't express it: digits_to_colour turns anything with alpha
  // 00 into an all-zero colour. Under premultiplied blending, additive(5) over a channel of 249
  // gives 254.
  return Colour{v, v, v, 0};
}

// One line of the classic table. The role repeats the row's own position so that the order can be
// checked at compile time, and the key is the name theme files use for it.
struct RoleRow {
  Role role;
  // Points at a string literal, so views handed out by role_key stay valid for the whole run.
  std::string_view key;
  // Both colours are stored premultiplied, like those read at run time. "#3497ff40" is kept as 13,
  // 38, 64 at alpha 64, not as the digits written in the row.
  Colour light;
  Colour dark;
};

// Indexed by the numeric value of Role, so a new role needs its row at the same place as in the
// enum. Too many rows won't compile. A missing one leaves a zeroed row at the end, whose role
// value 0 no longer matches its index, and the check below catches that.
constexpr std::array<RoleRow, kRoleCount> kRoles{{
    {Role::window, "window", hex("#f0f0f0"), hex("#393939")},
    {Role::text, "text", hex("#000000"), hex("#ffffff")},
    {Role::text_disabled, "text.disabled", hex("#8a8a8a"), hex("#8a8a8a")},
    {Role::text_muted, "text.muted", hex("#6d6d6d"), hex("#ababab")},
    {Role::link, "link", hex("#0066cc"), hex("#99c8ff")},
    {Role::error, "error", hex("#c42b1c"), hex("#ff9999")},
    {Role::error_strong, "error.strong", hex("#c42b1c"), hex("#ff9999")},
    {Role::warning, "warning", hex("#9d5d00"), hex("#9d5d00")},
    {Role::success, "success", hex("#0f7b0f"), hex("#6ccb5f")},
    {Role::reach_near, "reach.near", hex("#107c10"), hex("#6ccb5f")},
    {Role::reach_medium, "reach.medium", hex("#9d5d00"), hex("#f7b040")},
    {Role::reach_far, "reach.far", hex("#c42b1c"), hex("#ff99a4")},
    {Role::flag_edge, "flag.edge", hex("#00000028"), hex("#00000028")},
    {Role::accent, "accent", hex("#0078d4"), hex("#60cdff")},
    {Role::focus_ring, "focus.ring", hex("#0d0d0d"), hex("#cccccc")},
    {Role::selection, "selection", hex("#0078d4"), hex("#0078d4")},
    {Role::selection_text, "selection.text", hex("#ffffff"), hex("#ffffff")},
    {Role::selection_muted, "selection.muted", hex("#e0e0e0"), hex("#e0e0e0")},
    {Role::selection_inactive, "selection.inactive", hex("#d9d9d9"), hex("#4a4a4a")},
    {Role::selection_focus, "selection.focus", hex("#ff9933"), hex("#ff9933")},
    {Role::group_line, "group.line", hex("#dcdcdc"), hex("#505050")},
    {Role::etch_shadow, "etch.shadow", hex("#a0a0a0"), hex("#222222")},
    {Role::etch_light, "etch.light", hex("#ffffff"), hex("#505050")},
    {Role::tab_page, "tab.page", hex("#f9f9f9"), hex("#404040")},
    {Role::tab, "tab", hex("#f3f3f3"), hex("#333333")},
    {Role::tab_hot, "tab.hot", hex("#fdfdfd"), hex("#464646")},
    {Role::chevron, "chevron", hex("#6f6f6f"), hex("#c8c8c8")},
    {Role::chevron_disabled, "chevron.disabled", hex("#bebebe"), hex("#6a6a6a")},
    {Role::subtle_hot, "subtle.hot", hex("#f3f3f3"), hex("#454545")},
    {Role::subtle_pressed, "subtle.pressed", hex("#e8e8e8"), hex("#262626")},
    {Role::highlight_hot, "highlight.hot", hex("#e5f1fb"), hex("#2d4a60")},
    {Role::highlight_pressed, "highlight.pressed", hex("#cce4f7"), hex("#233d52")},
    {Role::field, "field", hex("#ffffff"), hex("#2b2b2b")},
    {Role::field_border, "field.border", hex("#e5e5e5"), hex("#4b4b4b")},
    {Role::field_bottom, "field.bottom", hex("#868686"), hex("#9a9a9a")},
    {Role::field_disabled, "field.disabled", hex("#f9f9f9"), hex("#333333")},
    {Role::field_disabled_border, "field.disabled.border", hex("#e9e9e9"), hex("#444444")},
    {Role::field_readonly, "field.readonly", hex("#f3f3f3"), hex("#303030")},
    {Role::field_readonly_border, "field.readonly.border", hex("#e2e2e2"), hex("#4b4b4b")},
    {Role::combo_chevron, "combo.chevron", hex("#6f6f6f"), hex("#6f6f6f")},
    {Role::combo_arrow_hot, "combo.arrow.hot", hex("#f3f3f3"), hex("#454545")},
    {Role::combo_arrow_pressed, "combo.arrow.pressed", hex("#e8e8e8"), hex("#262626")},
    {Role::button, "button", hex("#fdfdfd"), hex("#444444")},
    {Role::button_hot, "button.hot", hex("#f6f6f6"), hex("#4b4b4b")},
    {Role::button_pressed, "button.pressed", hex("#f5f5f5"), hex("#3c3c3c")},
    {Role::button_border, "button.border", hex("#d0d0d0"), hex("#555555")},
    {Role::button_bottom, "button.bottom", hex("#bababa"), hex("#4b4b4b")},
    {Role::button_text, "button.text", hex("#000000"), hex("#ffffff")},
    {Role::button_text_pressed, "button.text.pressed", hex("#5d5d5d"), hex("#c8c8c8")},
    {Role::button_default_border, "button.default.border", hex("#0078d4"), hex("#60cdff")},
    {Role::button_default_bottom, "button.default.bottom", hex("#006bbe"), hex("#4fb5e4")},
    {Role::button_disabled, "button.disabled", hex("#f9f9f9"), hex("#3d3d3d")},
    {Role::button_disabled_border, "button.disabled.border", hex("#e9e9e9"), hex("#464646")},
    {Role::button_accent, "button.accent", hex("#0078d4"), hex("#60cdff")},
    {Role::button_accent_hot, "button.accent.hot", hex("#1a86d9"), hex("#5ab9e5")},
    {Role::button_accent_pressed, "button.accent.pressed", hex("#006cbe"), hex("#52a6d0")},
    {Role::button_accent_bottom, "button.accent.bottom", hex("#005a9e"), hex("#4fb5e4")},
    {Role::button_accent_text, "button.accent.text", hex("#ffffff"), hex("#000000")},
    {Role::button_accent_text_pressed, "button.accent.text.pressed", hex("#e6f0fa"),
     hex("#1a1a1a")},
    {Role::button_glow, "button.glow", hex("#00000000"), hex("#00000000")},
    {Role::gloss, "gloss", hex("#ffffff"), hex("#ffffff")},
    {Role::check, "check", hex("#f3f3f3"), hex("#2b2b2b")},
    {Role::check_hot, "check.hot", hex("#eaeaea"), hex("#3a3a3a")},
    {Role::check_pressed, "check.pressed", hex("#dddddd"), hex("#474747")},
    {Role::check_border, "check.border", hex("#626262"), hex("#9b9b9b")},
    {Role::check_border_hot, "check.border.hot", hex("#626262"), hex("#a0a0a0")},
    {Role::check_border_pressed, "check.border.pressed", hex("#9a9a9a"), hex("#707070")},
    {Role::check_border_disabled, "check.border.disabled", hex("#c3c3c3"), hex("#5a5a5a")},
    {Role::check_on, "check.on", hex("#0078d4"), hex("#60cdff")},
    {Role::check_on_hot, "check.on.hot", hex("#1a86d9"), hex("#5abce8")},
    {Role::check_on_pressed, "check.on.pressed", hex("#3392dc"), hex("#52a6cc")},
    {Role::check_on_disabled, "check.on.disabled", hex("#c3c3c3"), hex("#5a5a5a")},
    {Role::check_mark, "check.mark", hex("#ffffff"), hex("#000000")},
    {Role::progress_track, "progress.track", hex("#868686"), hex("#9a9a9a")},
    {Role::progress_bar, "progress.bar", hex("#0078d4"), hex("#60cdff")},
    {Role::meter_track, "meter.track", hex("#e6e6e6"), hex("#2b2b2b")},
    {Role::meter_edge, "meter.edge", hex("#bcbcbc"), hex("#4b4b4b")},
    {Role::meter_fill, "meter.fill", hex("#0f7b0f"), hex("#0f7b0f")},
    {Role::list, "list", hex("#ffffff"), hex("#393939")},
    {Role::list_frame, "list.frame", hex("#828790"), hex("#5a5a5a")},
    {Role::grid, "grid", hex("#f0f0f0"), hex("#404040")},
    {Role::list_grid, "list.grid", hex("#f0f0f0"), hex("#555555")},
    {Role::header, "header", hex("#ffffff"), hex("#191919")},
    {Role::header_line, "header.line", hex("#e5e5e5"), hex("#4e4e4e")},
    {Role::header_sep, "header.sep", hex("#e5e5e5"), hex("#636363")},
    {Role::table_line, "table.line", hex("#e5e5e5"), hex("#4a4a4a")},
    {Role::header_sorted, "header.sorted", hex("#f0f0f0"), hex("#262626")},
    {Role::header_sort_arrow, "header.sort-arrow", hex("#606060"), hex("#c8c8c8")},
    {Role::row_pressed, "row.pressed", hex("#e8e8e8"), hex("#4f4f4f")},
    {Role::chip_web, "chip.web", hex("#2e9d52"), hex("#2e9d52")},
    {Role::chip_torrent, "chip.torrent", hex("#7e4fd0"), hex("#7e4fd0")},
    {Role::chip_text, "chip.text", hex("#ffffff"), hex("#ffffff")},
    {Role::list_drag_ghost, "list.drag-ghost", hex("#606060a0"), hex("#606060a0")},
    {Role::list_marquee, "list.marquee", hex("#3497ff40"), hex("#3497ff40")},
    {Role::list_marquee_border, "list.marquee.border", hex("#3399ff"), hex("#3399ff")},
    {Role::scroll_track, "scroll.track", hex("#f0f0f0"), hex("#171717")},
    {Role::scroll_corner, "scroll.corner", hex("#f0f0f0"), hex("#383838")},
    {Role::scroll_thumb, "scroll.thumb", hex("#858585"), hex("#959595")},
    {Role::scroll_thumb_hot, "scroll.thumb.hot", hex("#707070"), hex("#b0b0b0")},
    {Role::scroll_thumb_pressed, "scroll.thumb.pressed", hex("#5c5c5c"), hex("#c8c8c8")},
    {Role::menubar, "menubar", hex("#ffffff"), hex("#202020")},
    {Role::menubar_bottom, "menubar.bottom", hex("#f2f2f2"), hex("#202020")},
    {Role::menubar_line, "menubar.line", hex("#f0f0f0"), hex("#202020")},
    {Role::menubar_hot, "menubar.hot", hex("#f5f5f5"), hex("#505050")},
    {Role::menubar_open, "menubar.open", hex("#f9f9f9"), hex("#505050")},
    {Role::menu, "menu", hex("#f9f9f9"), hex("#2b2b2b")},
    {Role::menu_item, "menu.item", hex("#f9f9f9"), hex("#2c2c2c")},
    {Role::menu_hot, "menu.hot", hex("#f0f0f0"), hex("#353535")},
    {Role::menu_border, "menu.border", hex("#e5e5e5"), hex("#3e3e3e")},
    {Role::menu_sep, "menu.sep", hex("#d7d7d7"), hex("#3e3e3e")},
    {Role::menu_text, "menu.text", hex("#000000"), hex("#ffffff")},
    {Role::menu_glyph, "menu.glyph", hex("#1a1a1a"), hex("#ffffff")},
    {Role::menu_text_disabled, "menu.text.disabled", hex("#9f9f9f"), hex("#6d6d6d")},
    {Role::toolbar_line, "toolbar.line", hex("#a0a0a0"), hex("#4a4a4a")},
    {Role::toolbar_line_light, "toolbar.line.light", hex("#ffffff"), hex("#393939")},
    {Role::toolbar_hot, "toolbar.hot", hex("#e5f3ff"), hex("#33414d")},
    {Role::toolbar_hot_faint, "toolbar.hot.faint", hex("#f3f9ff"), hex("#373b3f")},
    {Role::toolbar_pressed, "toolbar.pressed", hex("#cce8ff"), hex("#2a3640")},
    {Role::toolbar_hot_edge, "toolbar.hot.edge", hex("#cce8ff"), hex("#4d5f6e")},
    {Role::toolbar_hot_border, "toolbar.hot.border", hex("#cce8ff"), hex("#00000000")},
    {Role::toolbar_split_shadow, "toolbar.split.shadow", hex("#c6c6c6"), hex("#262626")},
    {Role::toolbar_split_light, "toolbar.split.light", hex("#ffffff"), hex("#4d4d4d")},
    {Role::toolbar_text_disabled, "toolbar.text.disabled", hex("#a0a0a0"), hex("#a0a0a0")},
    {Role::toolbar_arrow, "toolbar.arrow", hex("#282828"), hex("#d0d0d0")},
    {Role::icon_disabled, "icon.disabled", hex("#9f9f9f"), hex("#9f9f9f")},
    {Role::icon_disabled_end, "icon.disabled.end", hex("#9a9a9a"), hex("#9a9a9a")},
    {Role::tree, "tree", hex("#ffffff"), hex("#202020")},
    {Role::tree_lines, "tree.lines", hex("#6d6d6d"), hex("#6d6d6d")},
    {Role::tree_expander, "tree.expander", hex("#1a1a1a"), hex("#ffffff")},
    {Role::tree_frame, "tree.frame", hex("#dcdcdc"), hex("#dcdcdc")},
    {Role::progress_status, "progress.status", hex("#0000ff"), hex("#ffffff")},
    {Role::progress_label_disabled, "progress.label.disabled", hex("#808080"), hex("#808080")},
    {Role::segments_border, "segments.border", hex("#656b7b"), hex("#656b7b")},
    {Role::segments_corner, "segments.corner", hex("#a2a5af"), hex("#a2a5af")},
    {Role::pieces_have, "pieces.have", hex("#2e9d52"), hex("#2e9d52")},
    {Role::pieces_partial, "pieces.partial", hex("#9cd2ae"), hex("#3a6e4b")},
    {Role::pieces_missing, "pieces.missing", hex("#d6d6d6"), hex("#454545")},
    {Role::caption, "caption", hex("#ffffff"), hex("#202020")},
    {Role::caption_text, "caption.text", hex("#000000"), hex("#ffffff")},
    {Role::caption_text_inactive, "caption.text.inactive", hex("#8a8a8a"), hex("#8a8a8a")},
    {Role::caption_hot, "caption.hot", hex("#00000009"), hex("#ffffff0f")},
    {Role::caption_pressed, "caption.pressed", hex("#00000006"), hex("#ffffff0a")},
    {Role::caption_button, "caption.button", hex("#00000000"), hex("#00000000")},
    {Role::caption_close, "caption.close", hex("#c42b1c"), hex("#c42b1c")},
    {Role::caption_close_text, "caption.close.text", hex("#ffffff"), hex("#ffffff")},
    {Role::caption_inactive, "caption.inactive", hex("#00000000"), hex("#00000000")},
    {Role::drop_target_edge, "drop-target.edge", hex("#8d8d8d"), hex("#8d8d8d")},
    {Role::toolkit_panel, "toolkit.panel", hex("#f0f0f0"), hex("#2b2b2b")},
    {Role::toolkit_window, "toolkit.window", hex("#f9f9f9"), hex("#2b2b2b")},
    {Role::toolkit_window_border, "toolkit.window.border", hex("#e5e5e5"), hex("#1a1a1a")},
    {Role::toolkit_text, "toolkit.text", hex("#000000"), hex("#f0f0f0")},
    {Role::toolkit_selection_text, "toolkit.selection.text", hex("#ffffff"), hex("#f0f0f0")},
    {Role::toolkit_extreme, "toolkit.extreme", hex("#ffffff"), hex("#1a1a1a")},
    {Role::toolkit_faint, "toolkit.faint", additive(5), hex("#3e3e3e")},
    {Role::toolkit_widget, "toolkit.widget", hex("#e6e6e6"), hex("#3a3a3a")},
    {Role::toolkit_widget_border, "toolkit.widget.border", hex("#00000000"), hex("#6a6a6a")},
}};

// Compares each row's role value with its index. This finds swapped, repeated and missing rows
// alike: if the rows for window and text changed places, the test would already fail at index 0.
consteval bool rows_in_order() {
  for (std::size_t i = 0; i < kRoles.size(); ++i) {
    if (static_cast<std::size_t>(kRoles[i].role) != i) return false;
  }
  return true;
}
// role_key reads the table by index without searching, so a misplaced row would return another
// role's key. This turns such a slip into a build error.
static_assert(rows_in_order(), "each row sits at its role's place");

constexpr std::array<std::string_view, kSizeCount> kSizeKeys{
    "radius",           "radius.button",      "radius.part",          "radius.check",
    "radius.flyout",    "radius.menu-item",   "radius.toolkit",       "radius.popup",
    "border",           "focus-line",         "chevron.width",        "font.dialog",
    "font.dialog.bold", "font.cjk",           "font.title",           "font.code",
    "font.ui",          "font.ui.bold",       "font.small",           "font.body",
    "font.heading",     "list.row",           "list.header",          "tooltip.width",
    "tooltip.margin-x", "tooltip.margin-top", "tooltip.margin-bottom"};

// The values wrap differently from the keys, nine to a line instead of four, so count positions
// rather than compare lines. Index 8 is border with 1, and index 23 is tooltip.width with 320.
constexpr std::array<float, kSizeCount> kClassicSizes{3,  3,    2,  2,  6,  4,   2,  4,  1,
                                                      2,  1.2f, 11, 13, 12, 16,  22, 12, 13,
                                                      11, 12,   16, 17, 24, 320, 9,  6,  7};

// Builds a ramp from "#" texts at run time. The list must not be longer than Ramp, because the
// index isn't checked; the classic lists have 13 stops each. With a shorter list the remaining
// stops stay zeroed.
Ramp ramp(std::initializer_list<std::string_view> texts) {
  Ramp out{};
  std::size_t i = 0;
  for (auto t : texts)
    out[i++] = *detail::digits_to_colour(t.substr(1));
  return out;
}

// Assembles the theme from the tables above: role colours first, then flags, ramps and sizes.
// These parts don't read one another, so their order is free.
Theme make_classic() {
  Theme t;
  t.id = "classic";
  t.name = "Classic";
  // One pass fills both palettes. Since the table has a row for each role, no role colour is left
  // at its default in either of them.
  for (const auto& row : kRoles) {
    t.light[row.role] = row.light;
    t.dark[row.role] = row.dark;
  }
  // Set for the dark palette alone; the light one keeps the flag values that a default-constructed
  // Theme has. The names after the first dot match the theme-file keys in flag_of, with
  // underscores in place of hyphens.
  t.dark.dark = t.dark.focus_line_straight = t.dark.access_keys_always = t.dark.tree_chevrons =
      true;
  // The stops darken step by step to the fifth, drop to the darkest at the sixth and then lighten
  // again towards the last. The other ramps below have the same break between the fifth and sixth
  // stops, so an edit should keep it in place in all of them.
  t.light.segments_missing =
      ramp({"#fafafc", "#f7f8fa", "#f5f6fa", "#f2f4f9", "#ecf0f6", "#dbe0ee", "#dce1f0", "#dee3f1",
            "#dfe4f1", "#e1e5f1", "#e2e7f3", "#e4e8f4", "#e6e9f5"});
  // Missing segments need their own dark ramp, as these stops stay near the dark window colour
  // #393939 where the light ones are almost white.
  t.dark.segments_missing =
      ramp({"#4d4d4d", "#4c4c4d", "#4b4c4d", "#4b4b4c", "#494a4c", "#46474a", "#46474a", "#46474b",
            "#47484b", "#47484b", "#47484b", "#48494b", "#48494b"});
  // The done and start ramps are shared: one list is parsed once and assigned to both palettes, so
  // changing a stop changes light and dark together.
  t.light.segments_done = t.dark.segments_done =
      ramp({"#bfc6f3", "#a4aae7", "#898edd", "#7176d3", "#686bcf", "#1a3cb7", "#0f43b8", "#1155bf",
            "#1267c7", "#117acd", "#128ed6", "#1aafe3", "#2dd3f1"});
  t.light.segments_start = t.dark.segments_start =
      ramp({"#f67566", "#f46a5e", "#f25e56", "#ef514c", "#ea4240", "#bb0205", "#be0205", "#c60b09",
            "#d21913", "#de281b", "#eb3724", "#f1462c", "#f64f30"});
  // Sizes belong to the theme, not to a palette, so light and dark have the same radii, fonts and
  // row heights.
  t.sizes.values = kClassicSizes;
  return t;
}

}  // namespace

std::string_view role_key(Role role) {
  // No range check: the role must be a real enumerator below kRoleCount. The compile-time order
  // check is what makes the plain index correct.
  return kRoles[static_cast<std::size_t>(role)].key;
}

// The inverse of role_key, by a linear scan. The match is exact and case-sensitive, so neither
// "Window" nor "window " finds the window role. If two rows had the same key, the first would win
// and the second could not be reached by name.
std::optional<Role> find_role(std::string_view key) {
  for (const auto& row : kRoles) {
    if (row.key == key) return row.role;
  }
  return std::nullopt;
}

// Looks a colour up by its theme-file key and returns a copy, still premultiplied. An unknown key
// gives nullopt, which differs from a role that is present but fully transparent, such as
// button.glow in classic.
std::optional<Colour> Palette::role(std::string_view key) const {
  const auto r = find_role(key);
  if (!r) return std::nullopt;
  return (*this)[*r];
}

// Gives write access to a flag by its theme-file key. The pointer leads into p and is good only as
// long as p stays where it is; null means the key names no flag. A new flag needs a line here
// before it can be reached by key.
bool* flag_of(Palette& p, std::string_view key) {
  if (key == "dark") return &p.dark;
  if (key == "focus-line-straight") return &p.focus_line_straight;
  if (key == "access-keys-always") return &p.access_keys_always;
  if (key == "tree-chevrons") return &p.tree_chevrons;
  return nullptr;
}

// Works like flag_of, for the colour ramps. Only these three keys are ramps: segments.border and
// segments.corner look alike but are single colours in the role table, so they give null here.
Ramp* ramp_of(Palette& p, std::string_view key) {
  if (key == "segments.missing") return &p.segments_missing;
  if (key == "segments.done") return &p.segments_done;
  if (key == "segments.start") return &p.segments_start;
  return nullptr;
}

std::string_view size_key(Size size) {
  // As with role_key, the value is used as an index unchecked, so it must be below kSizeCount.
  return kSizeKeys[static_cast<std::size_t>(size)];
}

// Turns a key into its Size through its position in kSizeKeys: "border" is found at index 8 and
// becomes the Size with value 8. This holds only while the key order matches the enum.
std::optional<Size> find_size(std::string_view key) {
  const auto it = std::find(kSizeKeys.begin(), kSizeKeys.end(), key);
  // Must come before the cast, since the end position would otherwise become a Size equal to
  // kSizeCount, one past the last valid index.
  if (it == kSizeKeys.end()) return std::nullopt;
  return static_cast<Size>(it - kSizeKeys.begin());
}

// Returns the one shared instance, which lives until the program ends. Callers that want to change
// it have to copy it first, as the native theme does.
const Theme& classic() {
  // Built on the first call, with concurrent first callers waiting for it. It doesn't go through
  // builtins(), which itself calls this function to fill its first entry.
  static const Theme theme = make_classic();
  return theme;
}

}  // namespace skerrydownloadmanager::palette
