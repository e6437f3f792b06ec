// Draws the flag sheet: each numbered country's flag in a cell of 32 x 24 pixels, 16 cells a
// row, the cell of country n at n - 1. A country without a picture leaves its cell clear.
// Usage: flag_sheet <out.png> <folder of NAME.svg>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "jvr_geo/numbered.hpp"

namespace {

constexpr int kCellWidth = 32;
constexpr int kCellHeight = 24;
constexpr int kPerRow = 16;

struct Unref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceGone {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoGone {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

std::string lower(std::string_view code) {
  std::string out(code);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Draws one picture into its cell; false when the picture does not read or draw.
bool draw(cairo_t* cr, const std::filesystem::path& file, int cell) {
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, Unref> handle(rsvg_handle_new_from_file(file.c_str(), &error));
  if (!handle) {
    std::cerr << "flag_sheet: " << file << ": " << (error ? error->message : "unreadable") << "\n";
    if (error) g_error_free(error);
    return false;
  }
  const RsvgRectangle viewport{double(cell % kPerRow * kCellWidth),
                               double(cell / kPerRow * kCellHeight), kCellWidth, kCellHeight};
  if (!rsvg_handle_render_document(handle.get(), cr, &viewport, &error)) {
    std::cerr << "flag_sheet: " << file << ": " << (error ? error->message : "not drawn") << "\n";
    if (error) g_error_free(error);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: flag_sheet <out.png> <folder of NAME.svg>\n";
    return 2;
  }
  const std::filesystem::path folder = argv[2];
  constexpr int kCells = int(jvr_geo::kNumbered.size());
  std::unique_ptr<cairo_surface_t, SurfaceGone> sheet(cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, kPerRow * kCellWidth, kCells / kPerRow * kCellHeight));
  std::unique_ptr<cairo_t, CairoGone> cr(cairo_create(sheet.get()));
  for (int n = 1; n < kCells; ++n) {
    const auto file = folder / (lower(jvr_geo::kNumbered[std::size_t(n)]) + ".svg");
    if (!std::filesystem::exists(file)) continue;
    if (!draw(cr.get(), file, n - 1)) return 1;
  }
  cairo_surface_flush(sheet.get());
  if (cairo_surface_write_to_png(sheet.get(), argv[1]) != CAIRO_STATUS_SUCCESS) {
    std::cerr << "flag_sheet: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
