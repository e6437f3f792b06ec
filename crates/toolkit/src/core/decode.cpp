#include <cairo.h>
#include <librsvg/rsvg.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "jvr_toolkit/images.hpp"

namespace tk {
namespace {

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxEdge = 8192;

bool is_png(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof kPngSignature &&
         std::equal(std::begin(kPngSignature), std::end(kPngSignature), bytes.begin());
}

bool looks_like_svg(std::span<const std::uint8_t> bytes) {
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()),
                              std::min<std::size_t>(bytes.size(), 4096));
  return text.find("<svg") != std::string_view::npos;
}

std::expected<Image, std::string> decode_png(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0, channels = 0;
  std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4),
      stbi_image_free);
  if (!pixels) return std::unexpected(std::string("not a readable PNG: ") + stbi_failure_reason());
  Image out;
  out.width = static_cast<std::uint32_t>(w);
  out.height = static_cast<std::uint32_t>(h);
  out.rgba.assign(pixels.get(), pixels.get() + std::size_t(w) * std::size_t(h) * 4);
  return out;
}

struct GObjectUnref {
  void operator()(void* p) const { g_object_unref(p); }
};

std::expected<Image, std::string> decode_svg(std::span<const std::uint8_t> bytes,
                                             std::optional<ImageSize> size) {
  GError* error = nullptr;
  // From memory and without a base file: an href to anything outside the bytes fails to load.
  std::unique_ptr<RsvgHandle, GObjectUnref> handle(
      rsvg_handle_new_from_data(bytes.data(), bytes.size(), &error));
  if (!handle) {
    std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return std::unexpected("not a readable SVG: " + reason);
  }
  ImageSize px = size.value_or(ImageSize{});
  if (!size) {
    double w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &w, &h) || w <= 0 || h <= 0)
      return std::unexpected(std::string("an SVG without a size was asked for at its own size"));
    px = {static_cast<std::uint32_t>(std::ceil(w)), static_cast<std::uint32_t>(std::ceil(h))};
  }
  if (px.width == 0 || px.height == 0 || px.width > kMaxEdge || px.height > kMaxEdge)
    return std::unexpected(std::string("an SVG size out of range was asked for"));
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(px.width), static_cast<int>(px.height));
  cairo_t* cr = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, double(px.width), double(px.height)};
  const bool drawn = rsvg_handle_render_document(handle.get(), cr, &viewport, &error);
  cairo_destroy(cr);
  if (!drawn) {
    std::string reason = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    cairo_surface_destroy(surface);
    return std::unexpected("could not draw the SVG: " + reason);
  }
  cairo_surface_flush(surface);
  Image out;
  out.width = px.width;
  out.height = px.height;
  out.rgba.resize(std::size_t(px.width) * px.height * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Cairo keeps premultiplied native-endian ARGB words; textures are straight RGBA bytes.
  for (std::uint32_t y = 0; y < px.height; ++y)
    for (std::uint32_t x = 0; x < px.width; ++x) {
      std::uint32_t word;
      std::memcpy(&word, data + std::size_t(y) * std::size_t(stride) + x * 4, 4);
      const std::uint32_t a = word >> 24;
      std::uint8_t* o = &out.rgba[(std::size_t(y) * px.width + x) * 4];
      auto straight = [a](std::uint32_t c) {
        return static_cast<std::uint8_t>(
            a == 0 ? 0 : std::min<std::uint32_t>(255, (c * 255 + a / 2) / a));
      };
      o[0] = straight((word >> 16) & 0xff);
      o[1] = straight((word >> 8) & 0xff);
      o[2] = straight(word & 0xff);
      o[3] = static_cast<std::uint8_t>(a);
    }
  cairo_surface_destroy(surface);
  return out;
}

}  // namespace

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes,
                                               std::optional<ImageSize> size) {
  if (is_png(bytes)) return decode_png(bytes);
  if (looks_like_svg(bytes)) return decode_svg(bytes, size);
  return std::unexpected(std::string("neither a PNG nor an SVG"));
}

}  // namespace tk
