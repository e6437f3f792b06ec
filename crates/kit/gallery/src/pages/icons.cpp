/*
 * Paints grids of pictures and reports in one note whether they have loaded, so a test knows when
 * the page is complete. Both pages make a Pictures object per frame, pass it what they paint or
 * what another painter has shown, and call report() last. Its counts start afresh with the object,
 * so the note describes the current frame alone.
 */
#include <string>

#include "../gallery.hpp"
#include "skerrydownloadmanager/chrome/shell_icons.hpp"
#include "skerrydownloadmanager/fileicons/cache.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/icons/icon.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/themeicons/paint.hpp"
#include "skerrydownloadmanager/themeicons/set.hpp"
#include "skerrydownloadmanager/themeicons/source.hpp"

namespace gallery {
namespace {

namespace sdm = skerrydownloadmanager;
namespace palette = sdm::palette;
namespace icons = sdm::icons;
namespace themeicons = sdm::themeicons;
namespace fileicons = sdm::fileicons;
using palette::Role;

constexpr float kMargin = 8;
constexpr float kCell = 28;
// At 28 points a cell, a full row ends 764 points from the left.
constexpr std::size_t kColumns = 27;

tk::Colour tk_colour(palette::Colour c) {
  return {c.r, c.g, c.b, c.a};
}

// Paints pictures and tells, once they are all on the screen, that the page may be taken.
class Pictures {
 public:
  // The scale is read once here and used for all sizes this object asks for.
  explicit Pictures(Page& page) : page_(page), ppp_(page.ui.info().pixels_per_point) {}

  void paint(const std::string& uri, std::span<const std::uint8_t> bytes, tk::Rect rect,
             tk::Colour tint = {255, 255, 255, 255}) {
    // The painter gives no load result, so the same URI is asked for again in watch().
    themeicons::paint_image(page_.ui, page_.images, uri, bytes, rect, tint);
    watch(uri, rect);
  }
  // Something else painted `uri` into `rect`: follow its loading too.
  void watch(const std::string& uri, tk::Rect rect) {
    // Sizes are asked in pixels and kept to at least 1, so a tiny rectangle does not ask for an
    // empty picture: 16 points at 1.25 give 20.
    const auto side = [this](float points) {
      return static_cast<std::uint32_t>(std::max(1.0f, std::round(points * ppp_)));
    };
    const tk::ImageState state =
        page_.images.load(uri, tk::ImageSize{side(rect.width()), side(rect.height())});
    // A picture is either counted as pending or named with its reason as failed; other states add
    // nothing.
    if (std::holds_alternative<tk::image::Pending>(state)) ++pending_;
    if (const auto* failed = std::get_if<tk::image::Failed>(&state))
      failures_ += uri + ": " + failed->reason + "; ";
  }
  // A failure outranks loading, so one broken picture shows at once while others are pending.
  // "Ready" needs both to be absent, which is also the case when nothing was watched.
  void report() {
    note(page_.ui, "pictures",
         !failures_.empty() ? "pictures failed " + failures_
         : pending_ > 0     ? std::string("pictures loading")
                            : std::string("pictures ready"));
  }

 private:
  Page& page_;
  float ppp_;
  int pending_ = 0;
  std::string failures_;
};

// Positions are not mirrored here. Cells are 28 points apart whatever the picture's side, so
// 24-point icons keep a gap of 4.
tk::Rect cell(std::size_t row, std::size_t column, float side) {
  const float x = kMargin + kCell * float(column), y = kMargin + kCell * float(row);
  return {{x, y}, {x + side, y + side}};
}

}  // namespace

// Every key of the theme's icon set at 16 and 24 pixels and faded at 16, then the program's
// own pictures: as the toolbar asks them, disabled, and drawn in each icon style.
void icons_page(Page& page) {
  Pictures pictures(page);
  const palette::Palette& pal = sdm::theme::colors();
  const float ppp = page.ui.info().pixels_per_point;
  std::size_t row = 0;
  struct Pass {
    float side;
    bool enabled;
  };
  for (const Pass pass : {Pass{16, true}, Pass{24, true}, Pass{16, false}}) {
    // The ink goes into the source request, so the faded pass asks with the disabled colour as
    // well as the flag.
    const tk::Colour ink = tk_colour(pal[pass.enabled ? Role::text : Role::icon_disabled]);
    for (std::size_t i = 0; i < themeicons::KEYS.size(); ++i) {
      const auto source =
          themeicons::source(themeicons::KEYS[i], pass.side * ppp, ink, pass.enabled);
      // A key without a source leaves its cell blank; the others keep their places because the
      // cell comes from the key's index.
      if (source)
        pictures.paint(source->uri, *source->bytes,
                       cell(row + i / kColumns, i % kColumns, pass.side), source->tint);
    }
    // Each pass reserves two rows, room for 54 keys; a 55th would land on the next pass.
    row += 2;
  }
  for (const bool enabled : {true, false}) {
    for (const icons::Icon icon : icons::ALL) {
      const themeicons::Source source = icons::image(icon, enabled);
      // The icon's enum value is its column and does not wrap, so an icon keeps one column through
      // all the rows below.
      pictures.paint(source.uri, *source.bytes, cell(row, std::size_t(icon), 24), source.tint);
    }
    ++row;
  }
  // The three styles, whatever the theme's own.
  for (int style = 0; style < 3; ++style) {
    // Style 0 keeps the icon's own two colours; styles 1 and 2 use the text or accent colour for
    // both ends.
    for (const icons::Icon icon : icons::ALL) {
      auto [start, end] = icons::default_colours(icon);
      std::string from(start), to(end);
      if (style > 0) from = to = palette::to_hex(pal[style == 1 ? Role::text : Role::accent]);
      const std::string svg = icons::svg(icon, from, to);
      // The colours are part of the name, so a changed palette asks for a different picture. Each
      // substr drops the first character and throws on an empty text, so both colours must be
      // non-empty.
      const std::string uri = "bytes://gallery/style/" + std::string(icons::name(icon)) + "-" +
                              from.substr(1) + to.substr(1) + ".svg";
      pictures.paint(uri, {reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()},
                     cell(row, std::size_t(icon), 24));
    }
    ++row;
  }
  pictures.report();
}

// The file-type icon of every row of the extension table, of folders and of a file without an
// extension at 16, 24 and 32 pixels, then the built-in row images.
void files_page(Page& page) {
  // Built once, on the first call, and reused in later frames.
  static const fileicons::What kWhats[] = {
      fileicons::What::folder(),          fileicons::What::folder_open(),
      fileicons::What::file("README"),    fileicons::What::file("a.crt"),
      fileicons::What::file("a.exe"),     fileicons::What::file("a.mp3"),
      fileicons::What::file("a.ttf"),     fileicons::What::file("a.png"),
      fileicons::What::file("a.iso"),     fileicons::What::file("a.zip"),
      fileicons::What::file("a.html"),    fileicons::What::file("a.py"),
      fileicons::What::file("a.mp4"),     fileicons::What::file("a.vcf"),
      fileicons::What::file("a.ics"),     fileicons::What::file("a.pdf"),
      fileicons::What::file("a.docx"),    fileicons::What::file("a.dotx"),
      fileicons::What::file("a.svg"),     fileicons::What::file("a.otg"),
      fileicons::What::file("a.pptx"),    fileicons::What::file("a.potx"),
      fileicons::What::file("a.xlsx"),    fileicons::What::file("a.xltx"),
      fileicons::What::file("a.torrent"),
  };
  Pictures pictures(page);
  const float ppp = page.ui.info().pixels_per_point;
  const tk::Colour ink = tk_colour(sdm::theme::colors()[Role::text]);
  float y = kMargin;
  for (const float side : {16.0f, 24.0f, 32.0f}) {
    for (std::size_t i = 0; i < std::size(kWhats); ++i) {
      const float x = kMargin + 36 * float(i);
      const tk::Rect rect{{x, y}, {x + side, y + side}};
      // This paints without telling which picture it chose, so the choice is worked out again
      // below with the same side, scale and ink.
      fileicons::paint(page.ui, page.images, kWhats[i], rect);
      // What the painter showed: the theme's picture, else the cache's.
      const auto set =
          sdm::theme::current().icon_set
              ? themeicons::source(fileicons::theme_icon_id(kWhats[i]), side * ppp, ink, true)
              : std::nullopt;
      // The set is empty both when the theme has no icon set and when that set has no picture for
      // this type; either way the cache's picture is followed.
      pictures.watch(set ? set->uri
                         : fileicons::cache()
                               .show(kWhats[i], fileicons::pixel_size(side, ppp),
                                     page.ui.context().repaint_handle())
                               .uri,
                     rect);
    }
    // The rows start at 8, 32 and 64, which leaves y at 104 for the built-in images.
    y += side + 8;
  }
  constexpr std::string_view kSilk[] = {
      "tick",           "folder",      "page_white",       "film",  "folder_go",   "page_white_zip",
      "music",          "folder_page", "page_white_stack", "cross", "folder_link", "folder_delete",
      "application_xp", "arrow_up",    "arrow_down"};
  for (std::size_t i = 0; i < std::size(kSilk); ++i) {
    const float x = kMargin + 36 * float(i);
    sdm::chrome::ShellIcons::paint_in(
        page.ui, page.images, {sdm::chrome::ShellIcons::Builtin{std::string(kSilk[i])}}, x, y);
    // The result of silk() is dereferenced directly, so a name added to kSilk must be one it
    // knows.
    pictures.watch(std::string(sdm::chrome::silk(kSilk[i])->uri), {{x, y}, {x + 16, y + 16}});
  }
  // Must follow both loops, or pictures watched later would be left out of the note.
  pictures.report();
}

}  // namespace gallery
