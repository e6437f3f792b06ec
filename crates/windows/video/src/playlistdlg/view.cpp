// The playlist picker: its listing taken in each frame, its lines, the check list on the kit's
// row list and buttons.
#include "skerrydownloadmanager/playlistdlg/view.hpp"

#include <algorithm>
#include <cmath>

#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/i18n/numbers.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/look.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"
#include "skerrydownloadmanager/winui/spinner.hpp"
#include "skerrydownloadmanager/winui/surface.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::playlistdlg {
namespace {

using palette::Role;
namespace body = dialogs::body;

// One page of a list whose length is unknown. Both ends of the asked range count, so a start at 1
// asks for 1 to 50 and the next page, after index 50, for 51 to 100.
constexpr std::size_t kPage = 50;

std::string listed_count(std::size_t n) {
  return i18n::integer(n);
}

}  // namespace

// Merging needs ffmpeg, and the video window passes its presence here. The result has 12 rows with
// it and 7 without, in a fixed order: best, six heights, then the MP3 rows. PlaylistView::quality
// is an index into this order, and both the window and result() build the list anew to read it, so
// moving a row changes what a held index means.
std::vector<Pick> picks(bool merge) {
  std::vector<Pick> out;
  out.push_back(
      {std::string(i18n::t("Best quality")), merge ? "bv*+ba[ext=m4a]/bv*+ba/b" : "b", "mp4"});
  for (const int h : {2160, 1440, 1080, 720, 480, 360}) {
    const std::string n = std::to_string(h);
    // In yt-dlp's selector syntax the parts between slashes are tried from left to right, and
    // "<=?" also lets through a format whose height is unknown. For 720 with merging: a picture up
    // to 720 with m4a sound, else with any sound, else one file holding both. Without merging only
    // that last kind is asked for.
    out.push_back({kiln_i18n::fill(i18n::t("Up to {height}p"), {{"height", n}}),
                   merge ? "bv*[height<=?" + n + "]+ba[ext=m4a]/bv*[height<=?" + n +
                               "]+ba/b[height<=?" + n + "]"
                         : "b[height<=?" + n + "]",
                   "mp4"});
  }
  // These rows are conversions, marked by the "mp3:" prefix in place of a yt-dlp selector, and are
  // offered only when merging is possible.
  if (merge) {
    out.push_back({videodlg::choice_label("Audio only MP3 VBR"), "mp3:0", "mp3"});
    for (const int kbps : {320, 256, 192, 128}) {
      const std::string k = std::to_string(kbps);
      out.push_back({videodlg::choice_label("Audio only MP3 " + k + " kbps"), "mp3:" + k, "mp3"});
    }
  }
  return out;
}

// Only fills the record; nothing is listed until list_from() is called. A list that gave no count
// is read page by page, any other in one run.
PlaylistView PlaylistView::make(const jvr_tools::resolve::List& list, std::filesystem::path program,
                                std::string page, jvr_tools::proc::FromBrowser cookies) {
  PlaylistView v;
  v.total = list.count;
  v.title = list.title;
  v.paged = !list.count;
  v.program = std::move(program);
  v.page = std::move(page);
  v.cookies = std::move(cookies);
  return v;
}

// Starts a listing at the given index, counted from 1. If it can't start, only the error changes,
// so the entries already held and the offer of more stay as they were.
void PlaylistView::list_from(std::uint64_t from) {
  // A page ends at from + 49. Without an end the listing runs on to the end of the list.
  const std::optional<std::uint64_t> to =
      paged ? std::optional<std::uint64_t>(from + kPage - 1) : std::nullopt;
  auto started = jvr_tools::playlist::Listing::start(program, page, cookies, from, to);
  if (!started) {
    error = started.error().message();
    return;
  }
  listing.emplace(std::move(*started));
  // Counts what was taken from this listing alone. The entries of earlier pages stay, so
  // entries.size() can't serve as the position in the new one.
  taken = 0;
  more = false;
  error.reset();
}

// The only place where entries grow. It keeps checked the same length as entries, and picked equal
// to the number of ticks in checked; an unavailable video starts unticked and uncounted.
void PlaylistView::take(jvr_tools::playlist::Entry entry) {
  const bool available = !entry.unavailable;
  entries.push_back(std::move(entry));
  checked.push_back(available);
  if (available) ++picked;
}

// Polls the running listing once a frame, moves over what has arrived and, once the listing is
// done, settles the offer of more and the error line.
void PlaylistView::take_entries(tk::Ui& ui) {
  if (!listing) return;
  // Read before the entries. An entry that arrives between the two calls is then either taken now
  // or, with done still false, in a later frame. The other way round, done could be seen after an
  // entry was missed, and the reset at the end would drop it.
  const jvr_tools::playlist::Progress progress = listing->progress();
  auto arrived = listing->entries_from(taken);
  const std::size_t before = entries.size();
  taken += arrived.size();
  for (auto& e : arrived)
    take(std::move(e));
  // A total or a title known from the look-up wins; the listing only fills the gaps.
  if (!total) total = progress.total;
  if (kiln_text::trim_unicode(title).empty() && progress.title) title = *progress.title;
  if (!progress.done) {
    // Without input nothing else would draw the window again, so the next poll is asked for here.
    ui.request_repaint(std::chrono::milliseconds(250));
    return;
  }
  // Stays set once any listing was capped, so a later page can't hide the note.
  capped = capped || progress.capped;
  // Counts the entries of all pages so far. With a known total of 120 and 80 held, the list is 40
  // short and the rest can be offered; at kMaxEntries nothing more is offered, whatever the total
  // says.
  const std::size_t held = entries.size();
  const bool short_of_total = total && *total > held;
  if (held >= jvr_tools::playlist::kMaxEntries)
    more = false;
  else if (paged)
    more = (held - before >= kPage && (!total || *total > held)) || progress.error.has_value();
  else
    more = short_of_total;
  // A failure after some videos keeps them and says how many there are; a failure before the first
  // shows its own text. An end with no videos and no failure is an error too.
  if (progress.error && held > 0)
    error = kiln_i18n::fill(i18n::t("Listing stopped after {n} videos: {error}"),
                            {{"n", listed_count(held)}, {"error", *progress.error}});
  else if (progress.error)
    error = *progress.error;
  else if (held == 0)
    error = std::string(i18n::t("This list has no videos"));
  else
    error.reset();
  // Last, because progress above was read from it. An empty listing is what tells the rest of the
  // window that the run is over.
  listing.reset();
}

// Draws the picker between the address row and the folder row. The status line is drawn only when
// the caller gives its right edge.
void PlaylistView::middle(tk::Ui& ui, float width, tk::Pos2 corner,
                          std::optional<float> status_edge) {
  // First, so that the status, the rows and the buttons below all show the same entries.
  take_entries(ui);
  const auto& colours = theme::colors();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  auto x_of = [&](float x) { return at(x, 0, 0, 0).min.x; };
  tk::Context& ctx = ui.context();

  if (status_edge) {
    std::string status;
    float x = 11;
    if (listing) {
      winui::spinner(p, corner.x + 18, corner.y + 66, 6);
      // Moves the text past the spinner.
      x = 31;
      status = total ? kiln_i18n::fill(
                           i18n::t("Listing the videos: {n} of {total}"),
                           {{"n", listed_count(entries.size())}, {"total", i18n::integer(*total)}})
                     : kiln_i18n::fill(i18n::t("Listing the videos: {n}"),
                                       {{"n", listed_count(entries.size())}});
    } else if (total && *total > entries.size()) {
      status = kiln_i18n::fill(i18n::tn(*total, "{title}: {listed} of {n} video listed",
                                        "{title}: {listed} of {n} videos listed"),
                               {{"title", title}, {"listed", listed_count(entries.size())}});
    } else {
      status =
          kiln_i18n::fill(i18n::tn(entries.size(), "{title}: {n} video", "{title}: {n} videos"),
                          {{"title", title}});
    }
    const tk::Rect drawn = winui::fit(p, x_of(x), corner.y + 70, status, colours[Role::text],
                                      x_of(*status_edge), "playlist-status");
    winui::readable(ui, drawn, "playlist-status", status);
  }
  // The error and the note about the cap share one line, and the error wins.
  if (error) {
    const tk::Rect drawn = winui::fit(p, x_of(11), corner.y + 86, *error, colours[Role::error],
                                      x_of(489), "playlist-note");
    winui::readable(ui, drawn, "playlist-note", *error);
  } else if (capped) {
    const std::string note =
        kiln_i18n::fill(i18n::t("Only the first {n} videos are listed."),
                        {{"n", i18n::integer(jvr_tools::playlist::kMaxEntries)}});
    const tk::Rect drawn = winui::fit(p, x_of(11), corner.y + 86, note, colours[Role::text_muted],
                                      x_of(489), "playlist-note");
    winui::readable(ui, drawn, "playlist-note", note);
  }

  check_list(ui, at(11, 94, 478, 120));

  // The buttons and the count of picked videos.
  const std::string_view third = listing ? "Stop listing" : (paged ? "Load more" : "List the rest");
  const winui::FitButton row[] = {{"Select all", 90}, {"Select none", 90}, {third, 100}};
  const auto [placed, end] = winui::buttons_from_left(ctx, 8, row, 200);
  const auto button = [&](std::size_t i, bool enabled) {
    return winui::button(ui, at(placed[i].x, 222, placed[i].width, 21), row[i].label,
                         enabled ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                         false, 0);
  };
  if (button(0, !entries.empty()).clicked) {
    // Counted anew from zero, since some rows may be ticked already. Unavailable videos stay off.
    picked = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      checked[i] = !entries[i].unavailable;
      if (checked[i]) ++picked;
    }
  }
  if (button(1, !entries.empty()).clicked) {
    std::fill(checked.begin(), checked.end(), false);
    picked = 0;
  }
  const bool third_on = listing.has_value() || more;
  if (button(2, third_on).clicked) {
    if (listing) {
      // What was taken so far stays. Entries that arrived after this frame's poll are let go, but
      // a later start goes on from the last one held and so lists them again.
      listing->cancel();
      listing.reset();
      const std::size_t held = entries.size();
      // Decided here because take_entries() does nothing once the listing is gone. A paged list
      // can be continued up to the cap; a counted one only while it is short of its total.
      more = held < jvr_tools::playlist::kMaxEntries && (paged || (total && *total > held));
    } else if (more) {
      // Goes on from the last entry's own index, which need not equal the number of entries held.
      list_from(entries.empty() ? 1 : entries.back().index + 1);
    }
  }
  const std::string chosen =
      kiln_i18n::fill(i18n::t("{n} of {total} chosen"),
                      {{"n", i18n::integer(picked)}, {"total", i18n::integer(entries.size())}});
  const float chosen_w = winui::text_width_font(ctx, winui::tahoma(), chosen).x;
  const tk::Rect drawn =
      winui::text(p, x_of(489) - chosen_w, corner.y + 236, chosen, colours[Role::text]);
  winui::readable(ui, drawn, "playlist-chosen", chosen);
}

// Runs the kit's row list on a copy of the view's selection and scroll state, and writes the copy
// back at the end.
void PlaylistView::check_list(tk::Ui& ui, tk::Rect box) {
  const auto& pal = winui::look().palette();
  const std::size_t n = entries.size();
  winui::RowListState state{
      .selected = n > 0 ? std::optional(std::min(selected, n - 1)) : std::nullopt,
      .first = top_row,
      .wheel = wheel,
      .keep_in_view = reveal};
  // Made on the first draw, as it needs the context, then kept for the frames after.
  if (!images_) images_ = std::make_shared<tk::Images>(ui.context());
  winui::Painter p{ui, tk::Layer::Middle, box, winui::axis()};
  const auto edges = winui::window_edges(box.min.x - 11, box.max.x + 11);
  // Moves the count by one, so it must be called only when the tick really changes. A repeated
  // untick would put picked out of step and, at zero, wrap it round.
  const auto toggle = [&](std::size_t k, bool ticked) {
    checked[k] = ticked;
    picked = ticked ? picked + 1 : picked - 1;
  };
  const winui::RowListReport report = winui::row_list(
      ui, box, "playlist-rows", n, state, i18n::t("Videos"),
      [&](std::size_t k, tk::Rect area, bool, bool) {
        const auto& e = entries[k];
        const float left = area.min.x;
        const float top = area.min.y;
        const palette::Colour ink = pal[e.unavailable ? Role::text_disabled : Role::text];
        // Isolates the title's direction in the drawn text, so a right-to-left title can't reorder
        // what stands around it. The spoken text uses the plain title.
        const std::string title = kiln_i18n::wrap(kiln_i18n::kFsi, e.title);
        const std::string duration = e.duration ? jvr_tools::playlist::clock(*e.duration) : "";
        std::string spoken = duration.empty() ? e.title : e.title + ", " + duration;
        // An unavailable video has no box at all, only greyed text.
        if (!e.unavailable) {
          bool ticked = checked[k];
          if (winui::row_check(ui, p, left + 2, top + 2, ticked, spoken, {"playlist-row", k}))
            toggle(k, ticked);
        }
        fileicons::paint_at(ui, *images_, fileicons::What::file("video." + std::string(ext)),
                            left + 20, top + 0.5F, 16, p.mirror);
        // The duration is placed from the right and the title gets what is left. With a right edge
        // at 480 and a duration 30 wide, the duration starts at 446 and the title ends by 436.
        float duration_x = std::min(area.max.x, edges.second) - 4;
        if (!duration.empty()) {
          duration_x -= winui::text_width_font(ui.context(), winui::tahoma(), duration).x;
          winui::text(p, duration_x, top + 13, duration, ink);
        }
        winui::fit(p, left + 40, top + 13, title, ink, duration_x - 10,
                   "playlist-title-" + std::to_string(k));
        return spoken;
      });
  // Space ticks the selected video, as a click on its box does.
  if (report.space && state.selected && *state.selected < n &&
      !entries[*state.selected].unavailable)
    toggle(*state.selected, !checked[*state.selected]);
  // The row list may have moved all of these. An empty list leaves selected as it was.
  top_row = state.first;
  wheel = state.wheel;
  reveal = state.keep_in_view;
  if (state.selected) selected = *state.selected;
}

}  // namespace skerrydownloadmanager::playlistdlg
