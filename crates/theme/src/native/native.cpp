// The native theme from the system look.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "skerrydownloadmanager/theme/derive.hpp"
#include "skerrydownloadmanager/theme/native.hpp"

namespace skerrydownloadmanager::native {

namespace {

using palette::Colour;
using palette::Role;

// The clamp comes before the cast because converting a float outside 0 to 255 to a byte is
// undefined.
std::uint8_t channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0f, 255.0f));
}

template <typename F>
Colour each(Colour c, F f) {
  return Colour::rgb(channel(f(static_cast<float>(c.r))), channel(f(static_cast<float>(c.g))),
                     channel(f(static_cast<float>(c.b))));
}

// from + (to - from) × f, channel by channel.
Colour blend(Colour from, Colour to, float f) {
  auto one = [&](std::uint8_t p, std::uint8_t q) {
    const float a = static_cast<float>(p);
    return channel(a + (static_cast<float>(q) - a) * f);
  };
  return Colour::rgb(one(from.r, to.r), one(from.g, to.g), one(from.b, to.b));
}

Colour at_alpha_64(Colour c) {
  auto one = [](std::uint8_t x) {
    // Divides by 255 with shifts, rounding to nearest: 200 gives v = 12800, then (12800 + 50 +
    // 128) >> 8 = 50, and 255 gives exactly 64.
    const unsigned v = unsigned{x} * 64;
    return static_cast<std::uint8_t>((v + ((v + 128) >> 8) + 128) >> 8);
  };
  return {one(c.r), one(c.g), one(c.b), 64};
}

const palette::Theme& high_contrast() {
  // An embedded theme must carry this id, because the pointer is dereferenced as it comes.
  return *palette::builtin("high-contrast");
}

}  // namespace

System with_overrides(const lookwatch::SystemLook& look) {
  System s{look.accent, look.shades, look.high_contrast, look.contrast};
  if (const char* v = std::getenv("JVR_NATIVE_ACCENT")) {
    if (const auto a = palette::parse_hex(v)) {
      s.accent = *a;
      // The shades must change together with the accent: theme() takes the dark palette's accent
      // from them, not from s.accent. Text that does not parse leaves both as the system gave
      // them.
      s.shades = accent_shades(*a);
    }
  }
  // Can turn contrast on but not off: any value other than "1" keeps the system's setting.
  if (const char* v = std::getenv("JVR_NATIVE_CONTRAST");
      v != nullptr && std::string_view(v) == "1") {
    s.contrast = true;
  }
  return s;
}

std::array<Colour, 6> accent_shades(Colour a) {
  // Lighter steps first, then darker, each group going outwards from the accent. theme() relies on
  // this order when it takes index 1, which is 0.16 lighter.
  const float steps[6] = {0.08f, 0.16f, 0.24f, -0.08f, -0.16f, -0.24f};
  std::array<Colour, 6> out;
  for (std::size_t i = 0; i < 6; ++i)
    out[i] = derive::shade(a, steps[i]);
  return out;
}

// Rewrites the roles that follow the accent. The window role must already be final, since it is
// the background for the contrast tests and for most blends.
void with_accent(palette::Palette& p, Colour a, bool dark) {
  const Colour w = p[Role::window];
  const Colour c = derive::readable(a, w, 3);
  // Hover darkens on dark and lightens on light: a channel of 200 becomes 180 on dark, and 155
  // becomes 165 on light.
  const Colour hot = dark ? each(c, [](float x) { return x * 0.9f; })
                          : each(c, [](float x) { return x + (255 - x) * 0.1f; });
  const Colour press =
      dark ? each(c, [](float x) { return x * 0.82f; }) : each(c, [](float x) { return x * 0.9f; });
  const Colour check_press = dark ? each(c, [](float x) { return x * 0.8f; })
                                  : each(c, [](float x) { return x + (255 - x) * 0.2f; });
  const Colour edge = dark ? each(c, [](float x) { return x * 0.88f; })
                           : each(c, [](float x) { return x * 0.75f; });
  const Colour t = derive::contrast(c, palette::kWhite) <= derive::contrast(c, palette::kBlack)
                       ? palette::kBlack
                       : palette::kWhite;
  Colour s = c;
  if (dark) {
    // The dark selection is the accent mixed 45% towards black in OKLab, and its text colour is
    // then chosen against this mix rather than against c.
    s = derive::mix(c, palette::kBlack, 0.45f);
    if (derive::contrast(s, palette::kWhite) < 4.5f &&
        derive::contrast(s, palette::kBlack) < 4.5f) {
      s = c;
    }
  }
  p[Role::accent] = c;
  p[Role::selection] = s;
  p[Role::selection_text] =
      derive::contrast(s, palette::kBlack) >= derive::contrast(s, palette::kWhite)
          ? palette::kBlack
          : palette::kWhite;
  p[Role::progress_bar] = c;
  p[Role::check_on] = c;
  p[Role::check_on_hot] = hot;
  p[Role::check_on_pressed] = check_press;
  p[Role::check_mark] = t;
  p[Role::button_accent] = c;
  p[Role::button_accent_hot] = hot;
  p[Role::button_accent_pressed] = press;
  p[Role::button_accent_bottom] = edge;
  p[Role::button_accent_text] = t;
  p[Role::button_accent_text_pressed] = derive::mix(t, press, 0.1f);
  p[Role::button_default_border] = c;
  p[Role::button_default_bottom] = edge;
  p[Role::list_marquee] = at_alpha_64(c);
  p[Role::list_marquee_border] = c;
  // List highlights tint the window on dark but plain white on light, while the toolbar blends
  // below start from the window in both.
  const Colour q = dark ? w : palette::kWhite;
  p[Role::highlight_hot] = blend(q, c, dark ? 0.25f : 0.1f);
  p[Role::highlight_pressed] = blend(q, c, 0.2f);
  p[Role::toolbar_hot] = blend(w, c, dark ? 0.18f : 0.1f);
  p[Role::toolbar_hot_faint] = blend(w, c, 0.05f);
  p[Role::toolbar_pressed] = blend(w, c, dark ? 0.12f : 0.2f);
  p[Role::toolbar_hot_edge] = blend(w, c, dark ? 0.35f : 0.2f);
  // On dark the border keeps the value the palette came with, which is fully transparent in
  // classic.
  if (!dark) p[Role::toolbar_hot_border] = p[Role::toolbar_hot_edge];
  // Starts from c, which was only brought to 3:1, and pushes it on to 4.5:1 for text.
  p[Role::link] = derive::readable(c, w, 4.5f);
}

// The system's high-contrast colours win over the plain contrast flag, and either one leaves the
// accent unused. Each branch copies a shared theme into t, so the built-in ones stay unchanged.
palette::Theme theme(const System& system) {
  palette::Theme t;
  if (system.high_contrast) {
    const auto& hc = *system.high_contrast;
    t = high_contrast();
    derive::Seeds seeds{.selection = hc.highlight,
                        .background = hc.window,
                        .surface = hc.window,
                        .header = hc.window,
                        .text = hc.window_text,
                        .accent = hc.hot_light,
                        .error = hc.window_text,
                        .warning = hc.window_text,
                        .success = hc.window_text};
    t.light = derive::derive(seeds);
    derive::strengthen(t.light);
    // Copied after strengthen so that both modes show the same finished palette.
    t.dark = t.light;
  } else if (system.contrast) {
    t = high_contrast();
  } else {
    t = palette::classic();
    for (auto* p : {&t.light, &t.dark}) {
      (*p)[Role::text_muted] = derive::readable((*p)[Role::text_muted], (*p)[Role::window], 4.5f);
    }
    if (system.accent) {
      with_accent(t.light, *system.accent, false);
      with_accent(t.dark, system.shades[1], true);
    }
  }
  // Set last, because the assignments above also copy the source theme's id and name.
  t.id = "native";
  t.name = "Native";
  return t;
}

}  // namespace skerrydownloadmanager::native
