// A torrent's details area in its progress window: the tab strip, the piece bar and the page of
// the chosen tab, from the torrent service's latest numbers.
#include <algorithm>
#include <array>
#include <memory>

#include "kiln_i18n/fill.hpp"
#include "progress/place.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/progress/progress.hpp"
#include "skerrydownloadmanager/progress/tables.hpp"
#include "skerrydownloadmanager/progress/torrent_page.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/torrents/run.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"
#include "skerrydownloadmanager/winui/text.hpp"

namespace skerrydownloadmanager::progress {
namespace {

using palette::Role;

// Finds a torrent's current details and paints them for one frame. torrent_view looks for them in
// the running job first and then in the shared session; torrent_details draws the strip and the
// bar from the result, then one page through table_sized. The chosen tab stays in torrent_tab
// between frames, and a changed file choice is left in pending_action instead of being applied
// here. The order of kTabs is also the numbering of the page switch, so the two must change
// together.
constexpr std::array<std::string_view, 5> kTabs{"Files", "Peers", "Trackers", "Pieces", "General"};
// The pages share this height, including the empty tables that serve as background for the notice
// and the piece grid.
constexpr std::size_t kDetailRows = 6;

// Draws one line for each colour of the ramp, from the top down, which gives the bar its shading.
// Both ends of a run are included: columns 0 to 9 fill x + 18 to x + 27.
void seg_rows(tk::Ui& ui, float x, float y, const BarRun& run, const palette::Ramp& ramp) {
  for (std::size_t r = 0; r < palette::kRampSize; ++r)
    winui::fill_l(ui, x + 18 + float(run.first), y + 250 + float(r), x + 18 + float(run.last),
                  y + 250 + float(r), ramp[r]);
}

void square(winui::Painter& p, tk::Rect r, palette::Colour colour) {
  p.list()->AddRectFilled({r.min.x, r.min.y}, {r.max.x, r.max.y}, winui::draw_colour(colour), 1);
}

}  // namespace

// An empty result makes the page show a notice. A view with numbers unset is different: the job
// runs but has no details yet, so the pages are still drawn and general_rows falls back on the
// item's own figures.
std::optional<TorrentView> Progress::torrent_view(const model::Item& item) const {
  if (item.live)
    if (const auto* job = item.live->job.get_if<model::Job::Torrent>())
      if (const auto* run = dynamic_cast<const torrents::Run*>(job->work.get())) {
        TorrentView view;
        if (const auto session = run->session())
          if (auto d = torrents::details_of(*session, job->hash)) {
            view.details = std::move(*d);
            view.numbers = true;
          }
        return view;
      }
  // Without a matching live run, both a host and the item's torrent data are needed, since the
  // hash is the key for the lookup.
  if (!torrent_host || !item.torrent) return std::nullopt;
  const auto session = torrent_host->get();
  if (!session) return std::nullopt;
  auto d = torrents::details_of(*session, item.torrent->hash);
  if (!d) return std::nullopt;
  return TorrentView{std::move(*d), true};
}

void Progress::torrent_details(tk::Ui& ui, winui::Painter& p, float x, float y,
                               const model::Item& item) {
  const palette::Palette& colours = theme::colors();
  const std::optional<TorrentView> view = torrent_view(item);

  // The tab strip.
  std::vector<std::string> titles;
  for (const std::string_view t : kTabs)
    titles.emplace_back(i18n::t(t));
  const std::vector<winui::TabPlace> places = winui::tab_row(ui.context(), titles, 16, 530);
  std::vector<winui::TabItem> items;
  // Stops at the shorter of the two lists, so neither is read past its end.
  for (std::size_t i = 0; i < places.size() && i < kTabs.size(); ++i)
    items.push_back(
        {kTabs[i], {places[i].left - 2, places[i].right + 2}, {places[i].left, places[i].right}});
  const std::size_t selected = tab_index(torrent_tab);
  // The strip is drawn with the old selection, but the switch below reads torrent_tab again, so a
  // click changes the page in this same frame.
  if (const auto chosen = winui::tabs_light(
          ui, {x, y}, place::span(x + 14, y + 226, x + 535, y + 406), items, selected))
    if (*chosen < kTabs.size()) torrent_tab = static_cast<std::uint8_t>(*chosen);

  // The piece bar.
  const auto border = colours[Role::segments_border];
  // The four lines leave x + 18 to x + 528 and y + 250 to y + 262 free for the runs drawn by
  // seg_rows.
  winui::fill_l(ui, x + 17, y + 249, x + 529, y + 249, border);
  winui::fill_l(ui, x + 17, y + 263, x + 529, y + 263, border);
  winui::fill_l(ui, x + 17, y + 249, x + 17, y + 263, border);
  winui::fill_l(ui, x + 529, y + 249, x + 529, y + 263, border);
  // The span points into view, which must live until the bar is drawn. With no view it is empty,
  // and bar_runs then gives a single missing run over the full width.
  const std::span<const std::uint8_t> have =
      view ? std::span<const std::uint8_t>(view->details.pieces) : std::span<const std::uint8_t>{};
  for (const BarRun& run : bar_runs(have))
    seg_rows(ui, x, y, run, run.in ? colours.segments_done : colours.segments_missing);

  if (!view) {
    table_sized(ui, p, x, y, "t-none", std::array<Header, 1>{Header{25, ""}}, {}, {}, false, {},
                kDetailRows);
    const tk::Rect at = winui::text(p, x + 25, y + 312, i18n::t(kNoDetails), colours[Role::text]);
    winui::readable(ui, at, "t-none-notice", i18n::t(kNoDetails));
    return;
  }
  const torrents::Details& d = view->details;
  switch (tab_index(torrent_tab)) {
    case 0: {
      const auto rows = file_rows(d.files);
      // A plain bool array, because std::vector<bool> packs its bits and can't be viewed as a span
      // of bool. The spare element keeps the array from having length zero.
      const auto ticked = std::make_unique<bool[]>(d.files.size() + 1);
      for (std::size_t i = 0; i < d.files.size(); ++i)
        ticked[i] = d.files[i].chosen;
      // Made on first use and kept, so later frames share the same images.
      if (!images) images = std::make_shared<tk::Images>(ui.context());
      // file_rows makes one row for each file in the same order, so the clicked row is also the
      // index into d.files. choice_after gives nothing when the click would leave no file chosen,
      // and then no action is set.
      if (const auto clicked = files_table(ui, p, x, y, "t-files", rows,
                                           {ticked.get(), d.files.size()}, kDetailRows, *images))
        if (auto choice = choice_after(d.files, *clicked)) pending_action = std::move(*choice);
      break;
    }
    case 1: {
      static constexpr std::array<Header, 4> kHeads{Header{25, "Address"}, Header{190, "Client"},
                                                    Header{340, "Received"}, Header{425, "Sent"}};
      static constexpr std::array<float, 3> kSeps{185, 335, 420};
      table_sized(ui, p, x, y, "t-peers", kHeads, kSeps, peer_rows(d.peers), false, {},
                  kDetailRows);
      break;
    }
    case 2: {
      static constexpr std::array<Header, 1> kHeads{Header{25, "Tracker"}};
      // With no dividers the tracker's text may run to the table's right limit.
      table_sized(ui, p, x, y, "t-trackers", kHeads, {}, tracker_rows(d.trackers), false, {},
                  kDetailRows);
      break;
    }
    case 3: {
      // Any byte other than zero counts as a piece that is in, the same test as in bar_runs and
      // grid_cells.
      const auto in = std::ranges::count_if(d.pieces, [](std::uint8_t b) { return b != 0; });
      const std::string head = kiln_i18n::fill(i18n::t("{have} of {total} pieces ({size} each)"),
                                               {{"have", i18n::integer(std::uint64_t(in))},
                                                {"total", i18n::integer(d.pieces.size())},
                                                {"size", model::size(d.piece_length)}});
      table_sized(ui, p, x, y, "t-pieces", std::array<Header, 1>{Header{25, head}}, {}, {}, false,
                  {}, kDetailRows);
      // The legend is laid out from right to left, as the width of translated words isn't known
      // beforehand. A word 30 wide starts at x + 475, its square at x + 465, and the next word
      // ends at x + 451. On screen the order is thus Have, Some, Missing.
      float at = x + 505;
      for (const auto& [text, role] : {std::pair{"Missing", Role::pieces_missing},
                                       {"Some", Role::pieces_partial},
                                       {"Have", Role::pieces_have}}) {
        const std::string_view shown = i18n::t(text);
        at -= winui::text_width_font(ui.context(), winui::tahoma(), shown).x;
        winui::text(p, at, y + 290, shown, colours[Role::text]);
        at -= 10;
        square(p, place::span(at, y + 282, at + 7, y + 289), colours[role]);
        at -= 14;
      }
      // The squares go over the empty table drawn above, so they must come after it.
      const std::vector<Cell> cells = grid_cells(d.pieces);
      for (std::size_t i = 0; i < cells.size(); ++i) {
        // Squares of 6 pixels at steps of 7 leave a gap of one. Cell number kGridColumns is the
        // first of the second row, at x + 22 and y + 309.
        const float cx = x + 22 + float(i % kGridColumns) * 7;
        const float cy = y + 302 + float(i / kGridColumns) * 7;
        const Role role = cells[i] == Cell::have      ? Role::pieces_have
                          : cells[i] == Cell::partial ? Role::pieces_partial
                                                      : Role::pieces_missing;
        square(p, place::span(cx, cy, cx + 6, cy + 6), colours[role]);
      }
      break;
    }
    // Only index 4 arrives here, as tab_index turns anything above it into 0.
    default: {
      static constexpr std::array<Header, 2> kHeads{Header{25, "Property"}, Header{130, "Value"}};
      static constexpr std::array<float, 1> kSeps{125};
      table_sized(ui, p, x, y, "t-general", kHeads, kSeps, general_rows(item, *view, keep_sharing),
                  false, {}, kDetailRows);
      break;
    }
  }
}

}  // namespace skerrydownloadmanager::progress
