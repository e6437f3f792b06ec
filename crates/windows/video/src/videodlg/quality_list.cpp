// The video window's quality list: the kit's row list of icon, label and size, chosen by click,
// keys, wheel and typing.
#include <algorithm>
#include <cmath>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/videodlg/dialog.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using palette::Role;

// Draws the qualities of the looked-up video and keeps the dialog's `chosen` index in step with
// the list. On each call the selection, top row, wheel and reveal flag are copied from the
// dialog's members into a `RowListState`, which the row list and then type-to-select may change,
// and are copied back at the end. When the selection differs from the one at the start, the name
// is derived again from the new choice and a repaint is requested.
constexpr std::string_view kListId = "video-choices";

// The label without its direction marks, for matching typed letters.
std::string plain(std::string_view shown) {
  std::string out;
  // The bound on `i + 2` keeps the look-ahead inside the text, so a cut-off mark at the end is
  // copied byte by byte like ordinary text.
  for (std::size_t i = 0; i < shown.size();) {
    // U+2066..U+2069 are three bytes: E2 81 A6..A9.
    if (i + 2 < shown.size() && shown[i] == '\xE2' && shown[i + 1] == '\x81' &&
        static_cast<unsigned char>(shown[i + 2]) >= 0xA6 &&
        static_cast<unsigned char>(shown[i + 2]) <= 0xA9) {
      i += 3;
      continue;
    }
    out.push_back(shown[i++]);
  }
  return out;
}

std::string size_text(const jvr_tools::resolve::Choice& c) {
  if (!c.size) return std::string(i18n::t("size unknown"));
  const std::string exact = model::dialog_size(*c.size);
  if (!c.approx) return exact;
  return "~" + kiln_i18n::wrap(kiln_i18n::kLri, exact);
}

// The row callback returns this wording instead of drawing it, so an approximate size carries a
// translatable word where the drawn text has a tilde.
std::string spoken_size(const jvr_tools::resolve::Choice& c) {
  if (!c.size) return std::string(i18n::t("size unknown"));
  const std::string exact = model::dialog_size(*c.size);
  if (!c.approx) return exact;
  return kiln_i18n::fill(i18n::t("about {size}"), {{"size", exact}});
}

}  // namespace

void VideoDialog::quality_list(tk::Ui& ui, tk::Rect box) {
  const auto& pal = winui::look().palette();
  const std::size_t n = video ? video->second.size() : 0;
  std::vector<std::string> labels;
  labels.reserve(n);
  for (std::size_t k = 0; k < n; ++k)
    labels.push_back(choice_label(video->second[k].label));
  const std::size_t before = chosen;
  // A new video may have fewer choices than the old one: `chosen` 5 with 3 rows selects row 2.
  // Testing `n > 0` first keeps the unsigned `n - 1` from wrapping round.
  winui::RowListState state{
      .selected = n > 0 ? std::optional(std::min(chosen, n - 1)) : std::nullopt,
      .first = top_row,
      .wheel = wheel,
      .keep_in_view = reveal};
  if (!images_) images_ = std::make_shared<tk::Images>(ui.context());
  winui::Painter p{ui, tk::Layer::Middle, box, winui::axis()};
  const winui::RowListReport report = winui::row_list(
      ui, box, kListId, n, state, i18n::t("Quality"),
      [&](std::size_t k, tk::Rect area, bool selected, bool focused) {
        const auto& c = video->second[k];
        const palette::Colour ink = pal[selected && focused ? Role::selection_text : Role::text];
        fileicons::paint_at(ui, *images_, fileicons::What::file("video." + c.ext), box.min.x + 4,
                            area.min.y + 0.5F, 16, p.mirror);
        const std::string size = size_text(c);
        // The size is measured first because the label gets only what is left. With the box at 0,
        // a right edge of 300 and a size 50 wide, the size starts at 244 and the label, from 24,
        // may be 212 wide. The `max` stops a narrow window from giving a negative width.
        const float size_w = winui::text_width_font(ui.context(), winui::tahoma(), size).x;
        const float size_x = area.max.x - 6 - size_w;
        winui::text(p, size_x, area.min.y + 13, size, ink);
        const float label_x = box.min.x + 24;
        winui::text(p, label_x, area.min.y + 13,
                    winui::ellipsize(ui.context(), winui::tahoma(), labels[k],
                                     std::max(0.F, size_x - 8 - label_x)),
                    ink);
        // The full label goes back here, even where the drawn one was shortened.
        return labels[k] + ", " + spoken_size(c);
      });
  if (report.focused && n > 0) {
    std::vector<std::string> typed;
    typed.reserve(n);
    // Entry k must stay the text of row k, since the index found is used directly as the
    // selection.
    for (const auto& l : labels)
      typed.push_back(kiln_text::ascii_lower(plain(l)));
    if (const auto found = winui::type_to(ui, kListId, typed, state.selected)) {
      state.selected = found;
      state.keep_in_view = true;
    }
  }
  top_row = state.first;
  wheel = state.wheel;
  reveal = state.keep_in_view;
  // With no rows there is no selection, and `chosen` keeps its old value.
  if (state.selected) chosen = *state.selected;
  // Pulling an out-of-range choice back to the last row counts as a change too, so the name
  // follows it.
  if (chosen != before) {
    name_from_choice();
    ui.request_repaint();
  }
}

}  // namespace skerrydownloadmanager::videodlg
