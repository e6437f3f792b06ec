// Draws the remote-control page's icon: the program's picture at 256 by 256 pixels.
// Usage: page_icon <out.png> <picture.svg>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <iostream>
#include <memory>

namespace {

constexpr int kSide = 256;

// Takes void* so that any GObject pointer converts to it; unique_ptr skips the call for null, so a
// failed load needs no check here.
struct Unref {
  void operator()(void* p) const { g_object_unref(p); }
};
struct SurfaceGone {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoGone {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: page_icon <out.png> <picture.svg>\n";
    return 2;
  }
  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, Unref> handle(rsvg_handle_new_from_file(argv[2], &error));
  std::unique_ptr<cairo_surface_t, SurfaceGone> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide));
  // Declared after the surface, so it is released first.
  std::unique_ptr<cairo_t, CairoGone> cr(cairo_create(surface.get()));
  const RsvgRectangle viewport{0, 0, kSide, kSide};
  // A failed load short-circuits past the drawing, so one branch reports both failures; no smart
  // pointer owns the error, which is freed there by hand.
  if (!handle || !rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    std::cerr << "page_icon: " << argv[2] << ": " << (error ? error->message : "not drawn") << "\n";
    if (error) g_error_free(error);
    return 1;
  }
  // Finishes pending drawing before the pixels are read.
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png(surface.get(), argv[1]) != CAIRO_STATUS_SUCCESS) {
    std::cerr << "page_icon: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
