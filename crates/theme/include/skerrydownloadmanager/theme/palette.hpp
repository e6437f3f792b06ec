#pragma once
// The theme record every painter reads: colours by role, sizes, control styles, and the nine
// built-in themes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skerrydownloadmanager::palette {

// 8-bit sRGB channels with the colour channels premultiplied by alpha. Alpha 0 with non-zero
// channels is additive: it brightens what it is painted over.
struct Colour {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  static constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return {r, g, b, 255};
  }
  bool operator==(const Colour&) const = default;
};

inline constexpr Colour kBlack = Colour::rgb(0, 0, 0);
inline constexpr Colour kWhite = Colour::rgb(255, 255, 255);
inline constexpr Colour kTransparent{};

// "#rrggbb" when opaque, else "#rrggbbaa" with the channels unmultiplied; lower case.
std::string to_hex(Colour c);
// A theme-file colour: "#rrggbb" or "#rrggbbaa" (any number of leading "#", blanks around).
std::optional<Colour> parse_hex(std::string_view text);

// The colour roles in palette order; each has its theme-file key (`role_key`).
enum class Role : std::uint8_t {
  window,
  text,
  text_disabled,
  text_muted,
  link,
  error,
  error_strong,
  warning,
  success,
  reach_near,
  reach_medium,
  reach_far,
  flag_edge,
  accent,
  focus_ring,
  selection,
  selection_text,
  selection_muted,
  selection_inactive,
  selection_focus,
  group_line,
  etch_shadow,
  etch_light,
  tab_page,
  tab,
  tab_hot,
  chevron,
  chevron_disabled,
  subtle_hot,
  subtle_pressed,
  highlight_hot,
  highlight_pressed,
  field,
  field_border,
  field_bottom,
  field_disabled,
  field_disabled_border,
  field_readonly,
  field_readonly_border,
  combo_chevron,
  combo_arrow_hot,
  combo_arrow_pressed,
  button,
  button_hot,
  button_pressed,
  button_border,
  button_bottom,
  button_text,
  button_text_pressed,
  button_default_border,
  button_default_bottom,
  button_disabled,
  button_disabled_border,
  button_accent,
  button_accent_hot,
  button_accent_pressed,
  button_accent_bottom,
  button_accent_text,
  button_accent_text_pressed,
  button_glow,
  gloss,
  check,
  check_hot,
  check_pressed,
  check_border,
  check_border_hot,
  check_border_pressed,
  check_border_disabled,
  check_on,
  check_on_hot,
  check_on_pressed,
  check_on_disabled,
  check_mark,
  progress_track,
  progress_bar,
  meter_track,
  meter_edge,
  meter_fill,
  list,
  list_frame,
  grid,
  list_grid,
  header,
  header_line,
  header_sep,
  table_line,
  header_sorted,
  header_sort_arrow,
  row_pressed,
  chip_web,
  chip_torrent,
  chip_text,
  list_drag_ghost,
  list_marquee,
  list_marquee_border,
  scroll_track,
  scroll_corner,
  scroll_thumb,
  scroll_thumb_hot,
  scroll_thumb_pressed,
  menubar,
  menubar_bottom,
  menubar_line,
  menubar_hot,
  menubar_open,
  menu,
  menu_item,
  menu_hot,
  menu_border,
  menu_sep,
  menu_text,
  menu_glyph,
  menu_text_disabled,
  toolbar_line,
  toolbar_line_light,
  toolbar_hot,
  toolbar_hot_faint,
  toolbar_pressed,
  toolbar_hot_edge,
  toolbar_hot_border,
  toolbar_split_shadow,
  toolbar_split_light,
  toolbar_text_disabled,
  toolbar_arrow,
  icon_disabled,
  icon_disabled_end,
  tree,
  tree_lines,
  tree_expander,
  tree_frame,
  progress_status,
  progress_label_disabled,
  segments_border,
  segments_corner,
  pieces_have,
  pieces_partial,
  pieces_missing,
  caption,
  caption_text,
  caption_text_inactive,
  caption_hot,
  caption_pressed,
  caption_button,
  caption_close,
  caption_close_text,
  caption_inactive,
  drop_target_edge,
  toolkit_panel,
  toolkit_window,
  toolkit_window_border,
  toolkit_text,
  toolkit_selection_text,
  toolkit_extreme,
  toolkit_faint,
  toolkit_widget,
  toolkit_widget_border,
};
inline constexpr std::size_t kRoleCount = 156;

std::string_view role_key(Role role);
std::optional<Role> find_role(std::string_view key);

inline constexpr std::size_t kRampSize = 13;
using Ramp = std::array<Colour, kRampSize>;

// One variant's colours.
struct Palette {
  bool dark = false;
  bool focus_line_straight = false;
  bool access_keys_always = false;
  bool tree_chevrons = false;
  Ramp segments_missing{};
  Ramp segments_done{};
  Ramp segments_start{};
  std::array<Colour, kRoleCount> roles{};

  Colour& operator[](Role role) { return roles[static_cast<std::size_t>(role)]; }
  Colour operator[](Role role) const { return roles[static_cast<std::size_t>(role)]; }
  // The role under its theme-file key; none for an unknown key.
  std::optional<Colour> role(std::string_view key) const;
  bool operator==(const Palette&) const = default;
};

// The flag and ramp keys of a palette, as theme files name them.
bool* flag_of(Palette& palette, std::string_view key);
Ramp* ramp_of(Palette& palette, std::string_view key);

// The 27 sizes, in logical pixels.
enum class Size : std::uint8_t {
  radius,
  radius_button,
  radius_part,
  radius_check,
  radius_flyout,
  radius_menu_item,
  radius_toolkit,
  radius_popup,
  border,
  focus_line,
  chevron_width,
  font_dialog,
  font_dialog_bold,
  font_cjk,
  font_title,
  font_code,
  font_ui,
  font_ui_bold,
  font_small,
  font_body,
  font_heading,
  list_row,
  list_header,
  tooltip_width,
  tooltip_margin_x,
  tooltip_margin_top,
  tooltip_margin_bottom,
};
inline constexpr std::size_t kSizeCount = 27;

std::string_view size_key(Size size);
std::optional<Size> find_size(std::string_view key);

struct Sizes {
  std::array<float, kSizeCount> values{};

  float& operator[](Size size) { return values[static_cast<std::size_t>(size)]; }
  float operator[](Size size) const { return values[static_cast<std::size_t>(size)]; }
  // Floats compare as floats, so a size that is not a number makes two records unequal.
  bool operator==(const Sizes&) const = default;
};

enum class FieldFocus : std::uint8_t { line, border, ring };
enum class CheckStyle : std::uint8_t { fluent, square, adwaita, breeze, luna, aero, aqua };
enum class ButtonStyle : std::uint8_t { fluent, breeze, luna, aero, aqua };
enum class ProgressStyle : std::uint8_t { line, bar, blocks, gloss };
enum class ScrollStyle : std::uint8_t { overlay, classic };
enum class FocusStyle : std::uint8_t { dotted, ring, frame };
enum class CaptionStyle : std::uint8_t { system, metro, adwaita, breeze, luna, aero, aqua };

// The seven control styles; value 0 of each is the classic look.
struct Controls {
  FieldFocus field_focus = FieldFocus::line;
  CheckStyle check = CheckStyle::fluent;
  ButtonStyle button = ButtonStyle::fluent;
  ProgressStyle progress = ProgressStyle::line;
  ScrollStyle scroll = ScrollStyle::overlay;
  FocusStyle focus = FocusStyle::dotted;
  CaptionStyle caption = CaptionStyle::system;

  // Sets one style from its theme-file key and value name, both matched exactly; false (and
  // nothing changed) when either is unknown.
  bool set(std::string_view key, std::string_view value);
  bool operator==(const Controls&) const = default;
};

enum class IconStyle : std::uint8_t { color = 0, mono = 1, accent = 2 };

struct Theme {
  std::string id;
  std::string name;
  Palette light;
  Palette dark;
  Sizes sizes;
  IconStyle icon_style = IconStyle::color;
  std::optional<std::string> icon_set;
  Controls controls;

  bool operator==(const Theme&) const = default;
};

// The compiled-in classic theme.
const Theme& classic();

// classic, high-contrast, metro, adwaita, breeze, luna, aero, aqua, emerald; the eight after
// classic are built from their embedded theme files on the first call, from any thread.
std::span<const Theme> builtins();
// The built-in theme with this id, compared exactly.
const Theme* builtin(std::string_view id);

}  // namespace skerrydownloadmanager::palette
