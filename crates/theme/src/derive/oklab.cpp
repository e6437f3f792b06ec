// OKLab, luminance and contrast in 32-bit floats.

#include <algorithm>
#include <cmath>

#include "skerrydownloadmanager/theme/derive.hpp"

namespace skerrydownloadmanager::derive {

namespace {

// Undoes the sRGB curve. Bytes up to 10 (10 / 255 = 0.039) take the straight segment; from 11 on
// the power curve applies.
float linear(std::uint8_t byte) {
  const float c = static_cast<float>(byte) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

}  // namespace

float luminance(Colour c) {
  return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

float contrast(Colour a, Colour b) {
  const float la = luminance(a);
  const float lb = luminance(b);
  // Putting the lighter one on top makes the result independent of argument order and at least 1;
  // black on white gives 1.05 / 0.05 = 21.
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Colour black_or_white(Colour c) {
  const float l = luminance(c);
  // Compares the contrast against black with that against white. The two meet near luminance
  // 0.179, and a tie goes to black.
  return (l + 0.05f) / 0.05f >= 1.05f / (l + 0.05f) ? palette::kBlack : palette::kWhite;
}

Lab lab(Colour c) {
  const float r = linear(c.r);
  const float g = linear(c.g);
  const float b = linear(c.b);
  const float l = std::cbrt(0.41222146f * r + 0.53633255f * g + 0.051445995f * b);
  const float m = std::cbrt(0.2119035f * r + 0.6806995f * g + 0.10739696f * b);
  const float s = std::cbrt(0.08830246f * r + 0.28171885f * g + 0.6299787f * b);
  return {0.21045426f * l + 0.7936178f * m - 0.004072047f * s,
          1.9779985f * l - 2.4285922f * m + 0.4505937f * s,
          0.025904037f * l + 0.78277177f * m - 0.80867577f * s};
}

std::uint8_t to_srgb(float v) {
  // A shifted or mixed Lab colour can lie outside sRGB, so each channel is clipped on its own.
  v = std::clamp(v, 0.0f, 1.0f);
  const float e = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::clamp(std::round(e * 255.0f), 0.0f, 255.0f));
}

Colour rgb_of(Lab c) {
  const float l1 = c.l + 0.39633778f * c.a + 0.21580376f * c.b;
  const float m1 = c.l - 0.105561346f * c.a - 0.06385417f * c.b;
  const float s1 = c.l - 0.08948418f * c.a - 1.2914855f * c.b;
  const float l = l1 * l1 * l1;
  const float m = m1 * m1 * m1;
  const float s = s1 * s1 * s1;
  return Colour::rgb(to_srgb(4.0767417f * l - 3.3077116f * m + 0.23096994f * s),
                     to_srgb(-1.268438f * l + 2.6097574f * m - 0.34131938f * s),
                     to_srgb(-0.0041960864f * l - 0.7034186f * m + 1.7076147f * s));
}

Colour mix(Colour a, Colour b, float t) {
  const Lab p = lab(a);
  const Lab q = lab(b);
  return rgb_of({p.l + (q.l - p.l) * t, p.a + (q.a - p.a) * t, p.b + (q.b - p.b) * t});
}

// Moves the lightness and keeps a and b. Lab holds no alpha, so the input's alpha does not reach
// the result.
Colour shade(Colour c, float d) {
  Lab x = lab(c);
  x.l = std::clamp(x.l + d, 0.0f, 1.0f);
  return rgb_of(x);
}

Colour readable(Colour fg, Colour bg, float ratio) {
  if (contrast(fg, bg) >= ratio) return fg;
  // The background picks the direction: lighter on a dark one, darker on a light one, wherever fg
  // starts.
  const bool dark_bg = lab(bg).l < 0.6f;
  const float step = dark_bg ? 0.01f : -0.01f;
  for (int i = 0; i < 100; ++i) {
    fg = shade(fg, step);
    if (contrast(fg, bg) >= ratio) return fg;
  }
  // Reached when 100 steps were not enough; this end colour is returned without testing the ratio.
  return dark_bg ? palette::kWhite : palette::kBlack;
}

Colour with_alpha(Colour c, std::uint8_t alpha) {
  auto mul = [&](std::uint8_t x) {
    // Adding 127 before dividing rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
    return static_cast<std::uint8_t>((unsigned{x} * alpha + 127) / 255);
  };
  return {mul(c.r), mul(c.g), mul(c.b), alpha};
}

}  // namespace skerrydownloadmanager::derive
