/*
 * Draws a window's caption bar and reports which of its buttons was clicked. title_bar reads focus
 * and maximized state from the window and hands them to title_bar_as, which paints back to front:
 * bar fill, buttons, icon, then title. Each button's pointer state is gathered into a Cell and
 * goes to the flat or the glossy painter, which returns the rectangle for the focus ring.
 * FRAME_MAX feeds in a hover or press of the maximize button that comes from outside the toolkit's
 * input; it has to be set before the call, which uses it up.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/theme/fonts.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button_look.hpp"
#include "skerrydownloadmanager/winui/caption.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/links.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/strokes.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"
#include "title_images.hpp"

namespace skerrydownloadmanager::winui::caption {

thread_local MaxState FRAME_MAX;

namespace detail {

// The context's memory keeps one shared pointer to the loader, so later calls find the same loader
// again. The reference returned on the first call outlives the local pointer only because memory
// holds its own share.
tk::Images& images(tk::Context& ctx) {
  const tk::Id key = tk::Memory::program_key("caption-images");
  if (auto* held = ctx.memory().get_mut<std::shared_ptr<tk::Images>>(key)) return **held;
  auto made = std::make_shared<tk::Images>(ctx);
  ctx.memory().set(key, made);
  return *made;
}

}  // namespace detail

namespace {

using palette::Role;

// Tests draw every window as active, focused or not.
bool always_active() {
  // The environment is read once per process, at the first call, and only the variable's presence
  // counts. Setting it later has no effect.
  static const bool set = std::getenv("JVR_TEST_ACTIVE") != nullptr;
  return set;
}

tk::Rect square(float cx, float cy, float side) {
  return {{cx - side / 2, cy - side / 2}, {cx + side / 2, cy + side / 2}};
}

tk::Rect grown(tk::Rect r, float by) {
  return {{r.min.x - by, r.min.y - by}, {r.max.x + by, r.max.y + by}};
}

// Besides painting, this records in out.bar_colour what the bar looks like at its start: the plain
// colour for a flat look, the first gradient stop for a glossy one. So the reported colour differs
// from b whenever the first stop is a mix.
void fill_bar(Painter& p, tk::Rect bar, const Style& s, palette::Colour b, palette::Colour g,
              BarResult& out) {
  if (s.look == Style::kFlat) {
    solid(p.ui, bar, b);
    out.bar_colour = b;
    return;
  }
  std::vector<ShineStop> stops;
  switch (s.look) {
    case 0:
      stops = {{0, derive::mix(b, g, 0.45f)},
               {0.12f, derive::mix(b, g, 0.12f)},
               {0.5f, b},
               {1, derive::shade(b, -0.06f)}};
      break;
    case 1:
      // Two stops share position 0.5, so the colour jumps there instead of blending, which gives
      // the bar its hard line halfway down.
      stops = {{0, derive::mix(b, g, 0.45f)},
               {0.5f, derive::mix(b, g, 0.2f)},
               {0.5f, b},
               {1, derive::mix(b, g, 0.1f)}};
      break;
    default:
      stops = {{0, derive::mix(b, g, 0.6f)}, {1, b}};
      break;
  }
  fill_shaded_corners(p, bar, 0, 0, stops);
  out.bar_colour = stops.front().colour;
}

// What a painter needs to know about one button. The caller has already masked hot and pressed
// with enabled, so the painters never have to check whether a highlighted button is disabled.
struct Cell {
  CaptionButton button;
  bool enabled;
  tk::Rect rect;
  bool hot;
  bool pressed;
};

// The flat looks: a highlight over the cell or a circle, the glyph on top.
tk::Rect paint_flat(tk::Ui& ui, Painter& p, const Style& s, const Cell& c, bool active,
                    bool maximized, float cy) {
  const palette::Palette& pal = look().palette();
  const bool close = c.button == CaptionButton::close;
  // Left empty for an idle button without a circle, so the bar shows through. Pressed is tested
  // before hot because a held button is normally hovered too.
  std::optional<palette::Colour> back;
  if (c.pressed) {
    back = close ? times(pal[Role::caption_close], 0.9f) : pal[Role::caption_pressed];
  } else if (c.hot) {
    back = close ? pal[Role::caption_close] : pal[Role::caption_hot];
  } else if (s.round && c.enabled) {
    back = pal[Role::caption_button];
  }
  const float cx = (c.rect.min.x + c.rect.max.x) / 2;
  const float mid = (c.rect.min.y + c.rect.max.y) / 2;
  const tk::Rect circle = square(cx, mid, s.circle);
  if (back) {
    if (s.round) {
      disc(p, {cx, mid}, s.circle / 2, *back);
    } else {
      solid(ui, c.rect, *back);
    }
  }
  palette::Colour ink;
  // This test comes before the close button's own inks, so in an inverting style a highlighted
  // close button also takes the caption colour.
  if ((c.hot || c.pressed) && s.invert) {
    ink = pal[Role::caption];
  } else if (close && c.pressed) {
    ink = times(pal[Role::caption_close_text], 0.7f);
  } else if (close && c.hot) {
    ink = pal[Role::caption_close_text];
  } else {
    ink = c.enabled && active ? pal[Role::caption_text] : pal[Role::caption_text_inactive];
  }
  glyph(c.button, ui, p, std::round(cx), cy, ink, maximized, 1, 1);
  if (s.round) return circle;
  return {{c.rect.min.x + 3, c.rect.min.y + 3}, {c.rect.max.x - 3, c.rect.max.y - 3}};
}

// The glossy looks: a shaded face with an outline, or the small square of To-tray on look 2.
tk::Rect paint_glossy(tk::Ui& ui, Painter& p, const Style& s, const Cell& c, bool active,
                      bool maximized, float cy, palette::Colour bar) {
  const palette::Palette& pal = look().palette();
  const palette::Colour gloss = pal[Role::gloss];
  const float cx = std::round((c.rect.min.x + c.rect.max.x) / 2);
  const bool dim = !c.enabled || !active;
  // Look 2 gives this button no glossy face: it is a bare glyph, with a square behind it only
  // while hovered or pressed.
  if (s.look == 2 && c.button == CaptionButton::to_tray) {
    const tk::Rect sq = square(cx, cy, 22);
    if (c.hot || c.pressed)
      fill_round(p, sq, 4, c.pressed ? pal[Role::caption_pressed] : pal[Role::caption_hot]);
    glyph(c.button, ui, p, cx, cy, dim ? pal[Role::caption_text_inactive] : pal[Role::caption_text],
          maximized, 1, 1);
    return sq;
  }
  const float fw = s.face_width > 0 ? s.face_width : c.rect.width();
  const float fh = s.face_height;
  const float top = s.top ? c.rect.min.y : cy - fh / 2;
  const tk::Rect face{{cx - fw / 2, top}, {cx + fw / 2, top + fh}};

  const bool close = c.button == CaptionButton::close;
  const bool idle = !c.hot && !c.pressed;
  // The close button keeps its own colour in each look except look 2, where it matches the other
  // buttons until it is hovered or pressed.
  palette::Colour base =
      close && !(idle && s.look == 2) ? pal[Role::caption_close] : pal[Role::caption_button];
  if (c.pressed) {
    base = derive::shade(base, -0.1f);
  } else if (c.hot) {
    base = derive::mix(base, gloss, 0.3f);
  }
  // Dimming comes after the hover and press shades, so a hovered button in an inactive window
  // still reacts, but faded towards the bar.
  if (dim) base = derive::mix(base, bar, 0.55f);

  float rt = 3, rb = 3;
  if (s.look == 1) rt = 0, rb = 4;
  if (s.look == 2) rt = rb = fh / 2;
  // The cast relies on the look numbers matching the values of Shine::Kind; renumbering either
  // side picks the wrong shading.
  const auto stops = Shine::stops(static_cast<Shine::Kind>(s.look), base, gloss);
  fill_shaded_corners(p, face, rt, rb, stops);

  palette::Colour outline = times(gloss, 0.9f);
  if (s.look == 2) outline = derive::shade(base, -0.2f);
  if (s.look == 1) outline = derive::shade(bar, -0.35f);
  if (ImDrawList* list = p.list()) {
    // AddRect takes a single radius, so the flags say which corners get it. Look 1 has radii 0 and
    // 4: the larger, 4, is passed and only the bottom corners are rounded.
    const ImDrawFlags corners =
        rt == rb ? ImDrawFlags_RoundCornersAll
                 : (rt > 0 ? ImDrawFlags_RoundCornersTop : ImDrawFlags_RoundCornersBottom);
    list->AddRect({face.min.x + 0.5f, face.min.y + 0.5f}, {face.max.x - 0.5f, face.max.y - 0.5f},
                  vertex_colour(outline), std::max(rt, rb), corners, 1);
  }

  const float gx = std::round((face.min.x + face.max.x) / 2);
  const float gy = std::round((face.min.y + face.max.y) / 2);
  if (s.look == 2) {
    // Idle faces of look 2 stay blank; the glyph appears on hover or press.
    if (!idle) glyph(c.button, ui, p, gx, gy, pal[Role::caption_text], maximized, 0.55f, 1.4f);
  } else {
    const palette::Colour ink =
        dim ? times(pal[Role::caption_close_text], 0.7f) : pal[Role::caption_close_text];
    if (s.look == 0) {
      glyph(c.button, ui, p, gx, gy, ink, maximized, 0.8f, 2.0f);
    } else {
      glyph(c.button, ui, p, gx + 1, gy + 1, {0, 0, 0, 110}, maximized, 0.9f, 1.5f);
      glyph(c.button, ui, p, gx, gy, ink, maximized, 0.9f, 1.5f);
    }
  }
  return face;
}

// Paints what lies beneath the title, so it must run before the title itself is drawn at the same
// x and baseline y. Looks 1 and 2 add nothing on a dark palette.
void title_effects(Painter& p, const Style& s, const tk::text::Galley& g, float x, float y,
                   palette::Colour bar) {
  const palette::Palette& pal = look().palette();
  const palette::Colour gloss = pal[Role::gloss];
  if (g.text.empty() || s.look == Style::kFlat) return;
  if (s.look == 0) {
    paint_galley(p, x + 1, y + 1, g, derive::shade(bar, -0.25f));
  } else if (s.look == 1 && !pal.dark) {
    // No blur: rings of translucent rounded rectangles, 3.5 points apart, stand in for it.
    const float top = std::round(y + 1 - g.first_baseline());
    const tk::Rect text{{std::round(x) - 6, top}, {std::round(x) + g.size.x + 6, top + g.size.y}};
    const float radius = std::min(8.0f, std::min(text.width(), text.height()) / 2) + 1;
    const tk::Rect base = grown(text, 1);
    const palette::Colour c = times(times(gloss, 0.75f), 0.3f);
    // The translucent layers overlap: the middle is covered four times and the outermost band
    // once, so the glow fades outwards. The last ring reaches 1 + 3 * 3.5 = 11.5 points beyond the
    // text box.
    for (int i = 0; i < 4; ++i) {
      const tk::Rect r = grown(base, 3.5f * float(i));
      const float most = std::min(r.width(), r.height()) / 2;
      fill_round(p, r, std::round(std::min(radius + 3.5f * float(i), most)), c);
    }
  } else if (s.look == 2 && !pal.dark) {
    paint_galley(p, x, y + 1, g, times(gloss, 0.7f));
  }
}

}  // namespace

void unspoken(tk::Ui& ui, tk::Id id) {
  ui.access().node(id).hidden = true;
}

BarLook window_look(const tk::Ui& ui) {
  // A window whose focus is unknown counts as active.
  const tk::ViewportInfo& info = ui.info();
  return {.active = always_active() || info.focused.value_or(true), .maximized = info.maximized};
}

BarResult title_bar(tk::Ui& ui, tk::Rect bar, std::string_view title,
                    std::span<const ButtonRequest> buttons) {
  return title_bar_as(ui, bar, title, buttons, window_look(ui));
}

BarResult title_bar_as(tk::Ui& ui, tk::Rect bar, std::string_view title,
                       std::span<const ButtonRequest> buttons, const BarLook& as) {
  const bool active = as.active;
  const bool maximized = as.maximized;
  const bool rtl = axis().has_value();
  const Style s = style();
  const palette::Palette& pal = look().palette();
  const palette::Colour b = bar_colour(active);
  Painter p{ui, ui.layer(), bar, std::nullopt};

  BarResult out;
  out.bar = bar;
  fill_bar(p, bar, s, b, pal[Role::gloss], out);

  const float mid = (bar.min.y + bar.max.y) / 2;
  const float cy = std::round(mid);
  const std::vector<tk::Rect> rects = cells(bar, s, buttons, rtl);
  // Sums the margin and the cell widths, the space the title must leave to the buttons. Three
  // 46-point cells without a margin give 138.
  float room_k = s.margin;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const ButtonRequest& req = buttons[i];
    const tk::Rect rect = rects[i];
    room_k += rect.width();
    const bool is_max = req.button == CaptionButton::maximize;
    // The caller can force one button, by index, to look hovered or held without any pointer; a
    // disabled button ignores this further down.
    bool hovered = as.hot == i, held = as.pressed == i;
    // Stays default-constructed when the bar is not live, so such a bar gets no interaction and
    // reports no click.
    tk::Response r;
    if (as.live) {
      const std::string_view english = name_of(req.button);
      // The id is built from the English name, not the translation, so a change of language leaves
      // it alone.
      const tk::Id id = widget_id(ui, "caption-button", english);
      r = ui.interact(rect, id, req.enabled ? tk::Sense::clicks() : tk::Sense::hover());
      pass_focus_on(ui, id, req.enabled);
      const std::string_view label = i18n::t(english);
      if (req.button == CaptionButton::to_tray) {
        expose(ui, r, tk::Role::button, label, req.enabled);
        ui.hover_text(r, label);
      } else {
        unspoken(ui, id);
      }
      const bool inside = r.pointer_pos && rect.contains(*r.pointer_pos);
      hovered = hovered || r.hovered;
      // The pressed look needs the pointer still inside the cell: dragging off with the button
      // held drops it, and dragging back restores it.
      held =
          held || (r.pointer_down && inside && ui.input().button_down(tk::PointerButton::Primary));
    }
    const Cell cell{req.button, req.enabled, rect,
                    req.enabled && (hovered || (is_max && FRAME_MAX.hovered)),
                    req.enabled && (held || (is_max && FRAME_MAX.pressed))};
    const tk::Rect ring = s.look == Style::kFlat
                              ? paint_flat(ui, p, s, cell, active, maximized, cy)
                              : paint_glossy(ui, p, s, cell, active, maximized, cy, b);
    show_focus(ui, r, ring);
    if (as.live && req.enabled && r.clicked) out.clicked = req.button;
    out.buttons.push_back(rect);
  }
  // Cleared after every call, even one without a maximize button, so a stale hover cannot light
  // the next bar drawn on this thread.
  FRAME_MAX = {};

  if (s.icon) {
    const float ix = rtl ? std::round(bar.max.x - 16) : std::round(bar.min.x + 16);
    themeicons::paint_image(ui, detail::images(ui.context()), kAppPicture32, app_picture_32(),
                            square(ix, std::round(mid), 16));
  }
  const float icon_room = s.icon ? 32 : 12;

  const palette::Theme& theme = *look().theme;
  const Font font{s.bold ? std::string("tahoma-bold") : std::string(tk::text::kProportional),
                  theme::font_size(theme.sizes[palette::Size::font_ui])};
  tk::Context& ctx = ui.context();
  // On a 600-point bar with an icon and 138 points of buttons the title gets 600 - 32 - 138 - 12 =
  // 418. A very narrow window would go negative, hence the clamp to 0.
  const float room = std::max(0.0f, bar.width() - icon_room - room_k - 12);
  const std::string shown = ellipsize(ctx, font, title, room);
  const auto g = galley(ctx, font, shown);
  const float t = g->size.x, h = g->size.y;
  // Placement uses the width of the shortened text, not of the full title, so a centred title is
  // centred as shown.
  const float left = title_left(bar, s, rtl, t, room_k);
  const float top = mid - h / 2;
  // This is the baseline of the first line, one point above where exact vertical centring would
  // put it.
  const float row = top - 1 + g->first_baseline();
  title_effects(p, s, *g, left, row, b);
  const tk::Rect drawn = paint_galley(
      p, left, row, *g, active ? pal[Role::caption_text] : pal[Role::caption_text_inactive]);
  if (as.live) {
    tk::Response tr =
        ui.interact(drawn, tk::Id::with(ui.viewport_id(), "caption-title"), tk::Sense::hover());
    unspoken(ui, tr.id);
    // The full title is offered on hover only when some of it was cut off.
    if (shown != title) ui.hover_text(tr, title);
  }

  out.icon_area = icon_area(bar, s, rtl);
  return out;
}

}  // namespace skerrydownloadmanager::winui::caption
