// The connection view under the buttons: where each segment starts and how far it got, and
// what each connection is doing.
#include <algorithm>
#include <cmath>

#include "jvr_engine/download/snapshot.hpp"
#include "kiln_i18n/fill.hpp"
#include "progress/place.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/progress/tables.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/ids.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using jvr_engine::download::ConnStatus;
using jvr_engine::download::ConnView;
using palette::Role;

// The wheel, the row loop and the scroll bar must all use this same count, or the bar would
// disagree with the rows shown.
constexpr std::size_t kVisible = 6;
// The inside of the segment bar, one point per column: from x + 18 up to x + 529, between the two
// side borders.
constexpr double kColumns = 511;

std::string info_of(const ConnStatus& status) {
  // std::visit needs an overload for every alternative, so a new connection status does not
  // compile until it has a text here.
  struct Text {
    std::string operator()(const ConnStatus::Connecting&) const {
      return std::string(i18n::t("Connecting..."));
    }
    std::string operator()(const ConnStatus::Receiving&) const {
      return std::string(i18n::t("Receiving data..."));
    }
    std::string operator()(const ConnStatus::Retrying& r) const {
      return kiln_i18n::fill(i18n::t("Retrying: {error}"), {{"error", errors::describe(r.error)}});
    }
    // A finished connection keeps its row, with an empty Info cell.
    std::string operator()(const ConnStatus::Done&) const { return {}; }
    std::string operator()(const ConnStatus::Failed& f) const {
      return kiln_i18n::fill(i18n::t("Error: {error}"), {{"error", errors::describe(f.error)}});
    }
    std::string operator()(const ConnStatus::Limited& l) const {
      return kiln_i18n::fill(
          i18n::tn(l.n, "{host} allows {n} connection", "{host} allows {n} connections"),
          {{"host", i18n::ltr(l.host)}});
    }
  };
  return std::visit(Text{}, status.value);
}

}  // namespace

SegmentColumns segment_columns(std::uint64_t start, double done, std::uint64_t size) {
  // The arithmetic is done in double, so multiplying a large offset by 511 cannot overflow an
  // integer. A size of 0 would divide by zero; segment_bar returns before that.
  const double s_all = double(size);
  // For size 1000, start 500 and 250 done, the marker is column floor(255.5) = 255 and the last
  // filled one is floor(383.25) - 1 = 382. With nothing done the last column falls before the
  // marker, and a segment reaching past the end is held at column 510.
  return {std::floor(double(start) / s_all * kColumns),
          std::min(std::floor(kColumns * std::min(double(start) + done, s_all) / s_all) - 1,
                   kColumns - 1)};
}

void segment_bar(tk::Ui& ui, float x, float y, std::span<const Piece> segments,
                 std::optional<std::uint64_t> size) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  winui::text_in_window(p, x + 137, y + 270,
                        i18n::t("Start positions and download progress by connections"),
                        colours[Role::text]);
  const auto border = colours[Role::segments_border];
  winui::solid(ui, place::span(x + 17, y + 277, x + 530, y + 278), border);
  winui::solid(ui, place::span(x + 17, y + 291, x + 530, y + 292), border);
  winui::solid(ui, place::span(x + 17, y + 277, x + 18, y + 292), border);
  winui::solid(ui, place::span(x + 529, y + 277, x + 530, y + 292), border);
  for (const auto& [cx, cy] :
       {std::pair{17.f, 277.f}, {529.f, 277.f}, {17.f, 291.f}, {529.f, 291.f}})
    winui::solid(ui, place::span(x + cx, y + cy, x + cx + 1, y + cy + 1),
                 colours[Role::segments_corner]);
  // One line per ramp colour, from y + 278 down. The inside is 13 points high, so a longer ramp
  // would paint over the bottom border at y + 291.
  for (std::size_t j = 0; j < palette::kRampSize; ++j)
    winui::solid(ui, place::span(x + 18, y + 278 + float(j), x + 529, y + 279 + float(j)),
                 colours.segments_missing[j]);
  // With an unknown or zero size no column can be worked out, so the bar keeps its frame and its
  // missing colour only.
  if (!size || *size == 0) return;
  for (const auto& [start, done] : segments) {
    const auto [a, e] = segment_columns(start, done, *size);
    for (std::size_t j = 0; j < palette::kRampSize; ++j) {
      const float row = y + 278 + float(j);
      // The fill begins one column after the marker, so the two never share a column: in the
      // example of 500 in 1000, the marker is 255 and the fill 256 to 382.
      if (a < e)
        winui::solid(ui, place::span(x + 18 + float(a) + 1, row, x + 18 + float(e) + 1, row + 1),
                     colours.segments_done[j]);
      // A segment that starts at the very end of the file gets column 511, which is the right
      // border, so its marker is left out.
      if (a <= 510)
        winui::solid(ui, place::span(x + 18 + float(a), row, x + 19 + float(a), row + 1),
                     colours.segments_start[j]);
    }
  }
}

void connections(tk::Ui& ui, float x, float y, const jvr_engine::download::Snapshot* snapshot) {
  const palette::Palette& colours = theme::colors();
  winui::Painter p{ui, tk::Layer::Middle, {{x, y}, {x + 548, y + 1e5f}}, winui::axis()};
  std::vector<ConnView> rows;
  if (snapshot) rows = jvr_engine::download::shown_conns(*snapshot);
  // Sorting by id keeps each connection's place in the list steady between frames, whatever order
  // the snapshot gives.
  std::ranges::stable_sort(rows, {}, &ConnView::id);
  auto width = [&](std::string_view text) {
    return winui::text_width_font(ui.context(), winui::tahoma(), text).x;
  };
  const std::string number_head(i18n::t("N."));
  float widest = 0;
  for (const ConnView& c : rows)
    widest = std::max(widest, width(std::to_string(std::uint64_t(c.id) + 1)));
  // Extra width for the number column, from 0 to 60 points. A caption 30 wide and numbers 12 wide
  // give max(0, 5, -1) = 5, which moves the first two separators to 53 and 153.
  const float w = std::min(std::ceil(std::max({0.f, width(number_head) - 25, widest - 13})), 60.f);

  winui::solid(ui, place::span(x + 17, y + 301, x + 530, y + 429), colours[Role::list_frame]);
  winui::solid(ui, place::span(x + 18, y + 302, x + 528, y + 427), colours[Role::field]);
  winui::solid(ui, place::span(x + 19, y + 303, x + 510, y + 326), colours[Role::header]);
  // The last separator does not move with w, so a wider number column takes its space from Info.
  for (const float sep : {w + 48, w + 148, 498.f})
    winui::solid(ui, place::span(x + sep, y + 303, x + sep + 1, y + 326),
                 colours[Role::header_sep]);
  // Each caption has its start, its text and the x where it is cut, 2 points before the next
  // separator. A number caption wider than 21 points starts 4 points further left.
  const struct {
    float at;
    std::string text;
    float cut;
  } heads[] = {{width(number_head) > 21 ? 21.f : 25.f, number_head, w + 46},
               {w + 55, std::string(i18n::t("Downloaded")), w + 146},
               {w + 155, std::string(i18n::t("Info")), 496}};
  for (const auto& h : heads) {
    const winui::Fitted f =
        winui::text_fit(p, x + h.at, y + 318, h.text, colours[Role::text], x + h.cut);
    if (f.cut) winui::full_on_hover(ui, f.rect, h.text, "connections-head", h.at);
  }

  // The first visible row and the wheel rest are kept under this id, so first_row and rows_bar
  // must be given the same one.
  const tk::Id id = table_id(ui, "conn-scroll");
  const tk::Rect area = place::span(x + 19, y + 327, x + 511, y + 427);
  const std::uint64_t first = first_row(ui, id, area, rows.size(), kVisible);
  // Both bounds are needed: the list may hold fewer than six connections, or end before the sixth
  // visible row.
  for (std::size_t r = first; r < rows.size() && r < first + kVisible; ++r) {
    const float t = y + 339 + kRowHeight * float(r - first);
    const std::string number = std::to_string(std::uint64_t(rows[r].id) + 1);
    // Numbers are right-aligned at w + 33 so their digits line up. They count from 1 while ids
    // count from 0, and the id is widened before the addition so the largest one cannot wrap.
    winui::text(p, x + w + 33 - width(number), t, number, colours[Role::text]);
    winui::text(p, x + w + 56, t, model::size3(rows[r].received), colours[Role::text]);
    const std::string info = info_of(rows[r].status);
    const winui::Fitted f = winui::text_fit(p, x + w + 155, t, info, colours[Role::text], x + 507);
    // The hover text is keyed by the connection's id rather than its row, so it stays with its
    // connection when the list scrolls.
    if (f.cut) winui::full_on_hover(ui, f.rect, info, "connection-info", rows[r].id);
  }
  // The rows above are already drawn with first, so moving the bar can only change them from the
  // next frame on.
  rows_bar(ui, id, place::span(x + 511, y + 303, x + 528, y + 427), rows.size(), kVisible, first);
}

}  // namespace skerrydownloadmanager::progress
