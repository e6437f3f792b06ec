#include "skerrydownloadmanager/winui/text_pages.hpp"

#include <string>

#include "jvr_toolkit/text/definitions.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::winui {
namespace {

struct PageColours {
  palette::Colour page, ink, muted, frame;
};

PageColours page_colours(bool dark) {
  if (dark)
    return {palette::Colour::rgb(32, 32, 32), palette::Colour::rgb(240, 240, 240),
            palette::Colour::rgb(150, 150, 150), palette::Colour::rgb(90, 90, 90)};
  return {palette::Colour::rgb(240, 240, 240), palette::Colour::rgb(0, 0, 0),
          palette::Colour::rgb(110, 110, 110), palette::Colour::rgb(160, 160, 160)};
}

void fill(Painter& p, tk::Rect r, palette::Colour c) {
  if (auto* list = p.list())
    list->AddRectFilled(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), draw_colour(c));
}

void frame(Painter& p, tk::Rect r, palette::Colour c) {
  if (auto* list = p.list())
    list->AddRect(ImVec2(r.min.x, r.min.y), ImVec2(r.max.x, r.max.y), draw_colour(c));
}

// A logical rectangle drawn where a mirrored surface shows it.
tk::Rect shown(const Painter& p, tk::Rect r) {
  if (!p.mirror) return r;
  return {{*p.mirror - r.max.x, r.min.y}, {*p.mirror - r.min.x, r.max.y}};
}

}  // namespace

void fonts_page(Painter& p, bool dark) {
  const PageColours l = page_colours(dark);
  fill(p, p.clip, l.page);
  struct Family {
    const char* label;
    Font font;
  };
  const Family families[] = {
      {"proportional", {std::string(tk::text::kProportional), 12}},
      {"tahoma", tahoma()},
      {"tahoma-bold", tahoma_bold()},
      {"arial-bold", {"arial-bold", 11}},
      {"monospace", {std::string(tk::text::kMonospace), 12}},
  };
  const char* samples[] = {"Latin Åbc", "عربي", "עברית", "日本語 中文 한국어", "ภาษาไทย", "हिन्दी"};
  float y = 16;
  for (const Family& f : families) {
    text_font(p, {std::string(tk::text::kProportional), 11}, 8, y, f.label, l.muted);
    float x = 90;
    for (const char* s : samples) {
      const tk::Rect r = text_font(p, f.font, x, y, s, l.ink);
      x += r.width() + 14;
    }
    y += 26;
  }
  // A character no font has: the missing-glyph box, and one line in the font log.
  text_font(p, {std::string(tk::text::kProportional), 11}, 8, y, "no font", l.muted);
  text_font(p, tahoma(), 90, y, "\U0010FFFD", l.ink);
}

void text_page(Painter& p, bool dark) {
  const PageColours l = page_colours(dark);
  fill(p, p.clip, l.page);
  // Placement: the baseline stands on row 20; the guide is the row below it.
  fill(p, shown(p, {{8, 21}, {150, 22}}), l.frame);
  text(p, 10, 20, "Hxg placed on row 20", l.ink);
  // Fitting: one-line texts cut at the end and in the middle to a box.
  const tk::Rect box{{8, 32}, {128, 50}};
  frame(p, shown(p, box), l.frame);
  fit(p, 10, 45, "C:\\Users\\somebody\\Downloads\\a very long file name.zip", l.ink, 126,
      "gallery-fit");
  text(p, 140, 45,
       ellipsize_middle(p.ctx(), tahoma(), "C:\\Users\\somebody\\Downloads\\archive.zip", 150),
       l.ink);
  // Wrapping: a paragraph to a width, and a text that is data.
  const tk::Rect wrap_box{{8, 58}, {208, 128}};
  frame(p, shown(p, wrap_box), l.frame);
  paragraph(p, 10, 72,
            "Downloads that stop are resumed from where they were, with as many connections "
            "as the server allows.",
            l.ink, 206, 13);
  data_paragraph(p, 220, 72, "https://example.org/a/really/long/address/without/spaces.iso", l.ink,
                 380, 13);
  // Paragraphs: English keeps its line breaks; a translation is joined and wrapped afresh.
  const std::string english = "The download list is saved\nafter every change.";
  const std::string german = "Die Downloadliste wird nach\njeder Änderung gespeichert.";
  float y = 146;
  for (const std::string& line : wrap_lines(p.ctx(), paragraph_text("en", english), 190)) {
    text(p, 10, y, line, l.ink);
    y += 13;
  }
  y = 146;
  for (const std::string& line : wrap_lines(p.ctx(), paragraph_text("de", german), 300)) {
    text(p, 220, y, line, l.ink);
    y += 13;
  }
  // Overflow: a 140-point label in a 120-point clip, which the fit audit reports.
  Painter clipped = p;
  clipped.clip = shown(p, {{8, 184}, {128, 204}});
  frame(p, clipped.clip, l.frame);
  if (auto* list = p.list())
    list->PushClipRect(ImVec2(clipped.clip.min.x, clipped.clip.min.y),
                       ImVec2(clipped.clip.max.x, clipped.clip.max.y), true);
  std::string label = "Overflowing";
  while (text_width_font(p.ctx(), tahoma(), label).x < 140)
    label += " label";
  text(clipped, 10, 197, label, l.ink);
  if (auto* list = p.list()) list->PopClipRect();
}

}  // namespace skerrydownloadmanager::winui
