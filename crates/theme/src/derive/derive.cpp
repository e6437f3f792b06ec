// Every role of a palette from the nine seeds.

#include "skerrydownloadmanager/theme/derive.hpp"

namespace skerrydownloadmanager::derive {

namespace {

using R = palette::Role;

constexpr Colour kTorrentChip = Colour::rgb(0x7e, 0x4f, 0xd0);
constexpr Colour kClose = Colour::rgb(0xc4, 0x2b, 0x1c);

}  // namespace

Palette derive(const Seeds& s) {
  const Colour bg = s.background, sf = s.surface, hd = s.header, tx = s.text;
  const Colour white = palette::kWhite;
  const bool dark = luminance(bg) < 0.18f;

  const Colour a = readable(s.accent, bg, 3);
  const Colour td = readable(mix(tx, bg, 0.55f), bg, 2.5f);
  const Colour tm = readable(mix(tx, bg, 0.3f), bg, 4.5f);
  const Colour h4 = mix(sf, tx, 0.4f);
  const Colour l3 = readable(h4, sf, 3);
  const Colour fb = dark ? mix(sf, tx, 0.16f) : mix(sf, tx, 0.14f);
  const Colour btn = dark ? mix(bg, tx, 0.06f) : mix(sf, bg, 0.15f);
  const float j = dark ? -0.05f : 0.06f;
  const float i = dark ? -0.02f : 0.03f;
  const Colour sel = s.selection.value_or(a);
  const Colour w = mix(bg, sf, 0.5f);
  const Colour thumb = readable(mix(w, tx, 0.45f), w, 3);
  const Colour er = readable(s.error, bg, 4.5f);
  const Colour wn = readable(s.warning, bg, 4.5f);
  const Colour su = readable(s.success, bg, 4.5f);
  const Colour m = shade(a, -1.2f * j);
  const Colour n = shade(a, -0.6f * j);
  const Colour el = dark ? mix(bg, tx, 0.08f) : mix(bg, white, 0.8f);
  const Colour bw_sel = black_or_white(sel);
  const Colour bw_a = black_or_white(a);
  const Colour readonly = mix(bg, sf, 0.3f);
  const Colour disabled = mix(bg, btn, 0.5f);

  Palette p;
  for (int k = 0; k < 13; ++k) {
    const float f = static_cast<float>(k);
    p.segments_missing[k] = mix(sf, tx, 0.04f + 0.006f * f);
    p.segments_done[k] = shade(a, 0.12f - 0.018f * f);
    p.segments_start[k] = shade(s.error, 0.08f - 0.012f * f);
  }
  p.dark = dark;
  p.focus_line_straight = false;
  p.access_keys_always = false;
  p.tree_chevrons = dark;

  p[R::window] = bg;
  p[R::text] = tx;
  p[R::text_disabled] = td;
  p[R::text_muted] = tm;
  p[R::link] = readable(a, bg, 4.5f);
  p[R::error] = p[R::error_strong] = p[R::reach_far] = er;
  p[R::warning] = p[R::reach_medium] = wn;
  p[R::success] = p[R::reach_near] = su;
  p[R::flag_edge] = Colour{0, 0, 0, 0x28};
  p[R::accent] = a;
  p[R::focus_ring] = mix(bg, tx, 0.85f);
  p[R::selection] = sel;
  p[R::selection_text] = bw_sel;
  p[R::selection_muted] = mix(bw_sel, sel, 0.2f);
  p[R::selection_inactive] = mix(sf, tx, 0.14f);
  p[R::selection_focus] = readable(s.warning, sel, 3);
  p[R::group_line] = mix(bg, tx, 0.16f);
  p[R::etch_shadow] = mix(bg, tx, 0.3f);
  p[R::etch_light] = el;
  p[R::tab_page] = w;
  p[R::tab] = mix(bg, tx, 0.03f);
  p[R::tab_hot] = mix(bg, sf, 0.8f);
  p[R::chevron] = tm;
  p[R::chevron_disabled] = td;
  p[R::subtle_hot] = mix(bg, tx, 0.06f);
  p[R::subtle_pressed] = mix(bg, tx, 0.11f);
  p[R::highlight_hot] = mix(sf, a, 0.14f);
  p[R::highlight_pressed] = mix(sf, a, 0.26f);
  p[R::field] = sf;
  p[R::field_border] = fb;
  p[R::field_bottom] = l3;
  p[R::field_disabled] = w;
  p[R::field_disabled_border] = mix(w, tx, 0.08f);
  p[R::field_readonly] = readonly;
  p[R::field_readonly_border] = mix(readonly, tx, 0.1f);
  p[R::combo_chevron] = tm;
  p[R::combo_arrow_hot] = mix(sf, tx, 0.06f);
  p[R::combo_arrow_pressed] = mix(sf, tx, 0.11f);
  p[R::button] = btn;
  p[R::button_hot] = mix(btn, tx, 0.05f);
  p[R::button_pressed] = mix(btn, tx, i);
  p[R::button_border] = mix(btn, tx, 0.16f);
  p[R::button_bottom] = mix(btn, tx, 0.24f);
  p[R::button_text] = tx;
  p[R::button_text_pressed] = mix(tx, btn, 0.3f);
  p[R::button_default_border] = a;
  p[R::button_default_bottom] = m;
  p[R::button_disabled] = disabled;
  p[R::button_disabled_border] = mix(disabled, tx, 0.08f);
  p[R::button_accent] = a;
  p[R::button_accent_hot] = n;
  p[R::button_accent_pressed] = m;
  p[R::button_accent_bottom] = shade(a, -0.08f);
  p[R::button_accent_text] = bw_a;
  p[R::button_accent_text_pressed] = mix(bw_a, m, 0.15f);
  p[R::button_glow] = palette::kTransparent;
  p[R::gloss] = white;
  p[R::check] = mix(sf, tx, 0.03f);
  p[R::check_hot] = mix(sf, tx, 0.08f);
  p[R::check_pressed] = mix(sf, tx, 0.13f);
  p[R::check_border] = p[R::check_border_hot] = l3;
  p[R::check_border_pressed] = mix(l3, sf, 0.3f);
  p[R::check_border_disabled] = td;
  p[R::check_on] = a;
  p[R::check_on_hot] = n;
  p[R::check_on_pressed] = m;
  p[R::check_on_disabled] = td;
  p[R::check_mark] = bw_a;
  p[R::progress_track] = mix(bg, tx, 0.4f);
  p[R::progress_bar] = a;
  p[R::meter_track] = mix(bg, sf, 0.6f);
  p[R::meter_edge] = fb;
  p[R::meter_fill] = readable(s.success, sf, 3);
  p[R::list] = sf;
  p[R::list_frame] = mix(sf, tx, 0.24f);
  p[R::grid] = mix(sf, tx, 0.06f);
  p[R::list_grid] = mix(sf, tx, 0.07f);
  p[R::header] = hd;
  p[R::header_line] = mix(hd, tx, 0.1f);
  p[R::header_sep] = mix(hd, tx, 0.14f);
  p[R::table_line] = mix(sf, tx, 0.12f);
  p[R::header_sorted] = mix(hd, tx, 0.05f);
  p[R::header_sort_arrow] = tm;
  p[R::row_pressed] = mix(sf, tx, 0.12f);
  p[R::chip_web] = readable(s.success, white, 3);
  p[R::chip_torrent] = kTorrentChip;
  p[R::chip_text] = white;
  p[R::list_drag_ghost] = with_alpha(h4, 160);
  p[R::list_marquee] = with_alpha(a, 64);
  p[R::list_marquee_border] = a;
  p[R::scroll_track] = p[R::scroll_corner] = w;
  p[R::scroll_thumb] = thumb;
  p[R::scroll_thumb_hot] = mix(thumb, tx, 0.2f);
  p[R::scroll_thumb_pressed] = mix(thumb, tx, 0.4f);
  p[R::menubar] = p[R::menubar_bottom] = hd;
  p[R::menubar_line] = mix(hd, tx, 0.08f);
  p[R::menubar_hot] = mix(hd, tx, 0.07f);
  p[R::menubar_open] = mix(hd, tx, 0.1f);
  p[R::menu] = p[R::menu_item] = sf;
  p[R::menu_hot] = mix(sf, tx, 0.07f);
  p[R::menu_border] = mix(sf, tx, 0.14f);
  p[R::menu_sep] = mix(sf, tx, 0.12f);
  p[R::menu_text] = p[R::menu_glyph] = tx;
  p[R::menu_text_disabled] = readable(mix(tx, sf, 0.55f), sf, 2.5f);
  p[R::toolbar_line] = mix(bg, tx, 0.12f);
  p[R::toolbar_line_light] = bg;
  p[R::toolbar_hot] = mix(bg, a, 0.12f);
  p[R::toolbar_hot_faint] = mix(bg, a, 0.05f);
  p[R::toolbar_pressed] = mix(bg, a, 0.22f);
  p[R::toolbar_hot_edge] = p[R::toolbar_hot_border] = mix(bg, a, 0.3f);
  p[R::toolbar_split_shadow] = mix(bg, tx, 0.2f);
  p[R::toolbar_split_light] = bg;
  p[R::toolbar_text_disabled] = td;
  p[R::toolbar_arrow] = tm;
  p[R::icon_disabled] = p[R::icon_disabled_end] = td;
  p[R::tree] = sf;
  p[R::tree_lines] = mix(sf, tx, 0.35f);
  p[R::tree_expander] = tx;
  p[R::tree_frame] = mix(bg, tx, 0.16f);
  p[R::progress_status] = tx;
  p[R::progress_label_disabled] = td;
  p[R::segments_border] = h4;
  p[R::segments_corner] = mix(sf, tx, 0.25f);
  p[R::pieces_have] = readable(s.success, sf, 3);
  p[R::pieces_partial] = mix(s.success, sf, 0.55f);
  p[R::pieces_missing] = mix(sf, tx, 0.12f);
  p[R::caption] = hd;
  p[R::caption_text] = tx;
  p[R::caption_text_inactive] = mix(tx, hd, 0.45f);
  p[R::caption_hot] = with_alpha(tx, 16);
  p[R::caption_pressed] = with_alpha(tx, 10);
  p[R::caption_button] = palette::kTransparent;
  p[R::caption_close] = kClose;
  p[R::caption_close_text] = white;
  p[R::caption_inactive] = palette::kTransparent;
  p[R::drop_target_edge] = mix(bg, tx, 0.4f);
  p[R::toolkit_panel] = bg;
  p[R::toolkit_window] = sf;
  p[R::toolkit_window_border] = mix(sf, tx, 0.14f);
  p[R::toolkit_text] = tx;
  p[R::toolkit_selection_text] = bw_sel;
  p[R::toolkit_extreme] = sf;
  p[R::toolkit_faint] = mix(sf, tx, 0.03f);
  p[R::toolkit_widget] = mix(sf, tx, 0.06f);
  p[R::toolkit_widget_border] = mix(sf, tx, 0.24f);
  return p;
}

void strengthen(Palette& p) {
  const Palette old = p;
  const Colour text = old[R::text];
  const Colour window = old[R::window];
  const Colour accent = old[R::accent];
  for (R r : {R::field_border,
              R::field_bottom,
              R::field_disabled_border,
              R::field_readonly_border,
              R::button_border,
              R::list_frame,
              R::group_line,
              R::menu_border,
              R::menu_sep,
              R::check_border,
              R::check_border_hot,
              R::check_border_pressed,
              R::header_sep,
              R::header_line,
              R::tree_frame,
              R::meter_edge,
              R::segments_border,
              R::toolbar_line,
              R::menubar_line,
              R::toolkit_window_border,
              R::chevron,
              R::combo_chevron,
              R::header_sort_arrow,
              R::scroll_thumb}) {
    p[r] = text;
  }
  const Colour lines = mix(window, text, 0.45f);
  for (R r : {R::grid, R::list_grid, R::table_line, R::tree_lines})
    p[r] = lines;
  for (R r : {R::focus_ring, R::button_bottom, R::button_default_border, R::scroll_thumb_hot,
              R::scroll_thumb_pressed}) {
    p[r] = accent;
  }
  p[R::text_muted] = readable(old[R::text_muted], window, 7);
  const Colour gt = readable(old[R::text_disabled], window, 4.5f);
  p[R::text_disabled] = gt;
  p[R::menu_text_disabled] = readable(old[R::menu_text_disabled], old[R::menu], 4.5f);
  for (R r : {R::toolbar_text_disabled, R::check_border_disabled, R::chevron_disabled,
              R::icon_disabled, R::icon_disabled_end}) {
    p[r] = gt;
  }
  p[R::subtle_hot] = mix(window, accent, 0.25f);
  p[R::subtle_pressed] = mix(window, accent, 0.4f);
  p[R::menu_hot] = mix(old[R::menu], accent, 0.3f);
  p[R::menubar_hot] = mix(old[R::menubar], accent, 0.3f);
  p[R::menubar_open] = mix(old[R::menubar], accent, 0.4f);
  p[R::button_hot] = mix(old[R::button], accent, 0.2f);
  p[R::button_pressed] = mix(old[R::button], accent, 0.35f);
}

}  // namespace skerrydownloadmanager::derive
