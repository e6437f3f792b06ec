// The RSS window's frame and its Feeds page: adding, removing and refreshing feeds, the
// articles of the selected feed, the download of an article's torrent and the interval.
#include "skerrydownloadmanager/rssdlg/window.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/texts.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/focus.hpp"
#include "skerrydownloadmanager/winui/tabs.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::rssdlg {
namespace {

using palette::Role;
namespace body = dialogs::body;

// The English titles double as the tabs' keys, and the position is the page number: 0 draws
// feeds_page, 1 draws rules_page. Only the captions on screen go through i18n::t.
constexpr std::array<std::string_view, 2> kPages = {"Feeds", "Download rules"};

// A selection is a bare index kept between frames while the rows under it can shrink, so it is
// checked against the present count before it is used as a subscript. With 2 rows, index 2 fails.
bool valid(const winui::RowListState& list, std::size_t count) {
  return list.selected && *list.selected < count;
}

// Puts back every default instead of only clearing the selection, because the remembered state
// belongs to rows that are no longer shown.
void reset(winui::RowListState& list) {
  list = winui::RowListState{};
}

// The box's text as the interval: digits only, at most four.
std::string digits_of(std::string_view text) {
  // Digits after the fourth are dropped, so "12a345" becomes "1234", and the largest result, 9999,
  // fits the 32-bit value it is later parsed into.
  std::string out;
  for (const char c : text)
    if (c >= '0' && c <= '9' && out.size() < 4) out.push_back(c);
  return out;
}

}  // namespace

RssWindow::RssWindow(const rss::Store& store, std::size_t first_page)
    : interval_text(std::to_string(store.minutes)), page(first_page) {
  // An empty list is left without a selection, since row 0 would not exist; the Feeds page then
  // shows its hint in the status line.
  if (!store.feeds.empty()) feed_list.selected = 0;
  if (!store.rules.empty()) rule_list.selected = 0;
}

Shown RssWindow::show(tk::Ui& main, rss::Store& store, const std::set<std::uint64_t>& fetching) {
  std::optional<Act> act;
  auto outcome = dialogs::window<dialogs::Nothing>(
      main, "rss", std::string(i18n::t("RSS feeds")), {760, 500}, true,
      [&](tk::Ui& ui, float width, tk::Pos2 corner) -> dialogs::Outcome<dialogs::Nothing> {
        std::vector<std::string> titles;
        for (const std::string_view title : kPages)
          titles.emplace_back(i18n::t(title));
        const auto places = winui::tab_row(ui.context(), titles, 12, 748);
        std::vector<winui::TabItem> items;
        // Each item gets the raw title and two spans: the measured place widened by 2 at both
        // ends, and the place itself. A place from 12 to 80 gives 10 to 82 and 12 to 80.
        for (std::size_t i = 0; i < places.size(); ++i)
          items.push_back({kPages[i],
                           {places[i].left - 2, places[i].right + 2},
                           {places[i].left, places[i].right}});
        // A page number other than 0 counts as the second tab, matching the choice below. `page`
        // changes before the page is drawn, so a newly chosen one appears in the same frame.
        if (const auto chosen = winui::tabs_light(
                ui, corner, body::at(corner, width, 10, 8, 742, 446), items, page == 0 ? 0 : 1))
          page = *chosen;
        act = page == 0 ? feeds_page(ui, width, corner, store, fetching)
                        : rules_page(ui, width, corner, store);
        if (winui::button(ui, body::at(corner, width, 663, 466, 87, 21), "Close",
                          winui::ButtonKind::normal, false, false, 0)
                .clicked ||
            winui::escape_pressed(ui))
          return dialogs::Closed{};
        return dialogs::Open{};
      });
  // A frame that closes the window hands back no act; what the page changed in the store itself
  // stays changed.
  if (!dialogs::is_open(outcome)) act.reset();
  return {std::move(outcome), std::move(act)};
}

// Changes the store directly and returns at most one act. The controls run from top to bottom and
// a later one overwrites the act of an earlier one, so their order is also their precedence. The
// interval comes last and is the exception: it yields to an act already set.
std::optional<Act> RssWindow::feeds_page(tk::Ui& ui, float width, tk::Pos2 corner,
                                         rss::Store& store,
                                         const std::set<std::uint64_t>& fetching) {
  const auto& colours = theme::colors();
  tk::Context& ctx = ui.context();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  std::optional<Act> act;

  // 2–3. The address and Add feed.
  const std::string_view address_label = i18n::t("Feed address:");
  winui::text(p, corner.x + 22, corner.y + 57, address_label, colours[Role::text]);
  // The button grows with its translated caption, and the address box below gives up the
  // difference: at the minimum of 120 the box is 740 - 120 - 10 - 140 = 470 wide.
  const float add_w = std::clamp(
      std::ceil(winui::text_width_font(ctx, winui::tahoma(), i18n::t("Add feed")).x) + 16, 120.F,
      200.F);
  const tk::Rect box = at(140, 42, 740 - add_w - 10 - 140, 22);
  winui::remember_caption(ui, address_label, tk::Rect::from_size(box.min, {1, 1}));
  winui::edit(ui, box, address, true, false);
  // Trimming only decides whether there is anything to add: a blank box makes the click do
  // nothing, without an error, and add_feed gets the text as it was typed.
  if (winui::button(ui, at(740 - add_w, 42, add_w, 22), "Add feed", winui::ButtonKind::normal,
                    false, false, 0)
          .clicked &&
      !kiln_text::trim_unicode(address).empty()) {
    if (auto added = store.add_feed(address)) {
      add_error.reset();
      address.clear();
      // The row is looked up by id, so nothing here depends on where the store places the feed.
      const auto it = std::ranges::find(store.feeds, *added, &rss::Feed::id);
      feed_list.selected = std::size_t(it - store.feeds.begin());
      feed_list.keep_in_view = true;
      // Needed here because `was` is taken only after this block, so the comparison below the list
      // does not notice this change of selection.
      reset(article_list);
      act = Act{Act::Fetch{{*added}}};
    } else {
      // Kept in a member, so the message stays in the status line from frame to frame until an
      // address is accepted.
      add_error = i18n::t("A feed's address starts with http:// or https://");
    }
  }

  // 4–7. The feeds list, Refresh and Remove.
  const std::optional<std::size_t> was = feed_list.selected;
  // Made on the first frame because it needs the context; both lists draw their icons from it.
  if (!icons) icons = std::make_shared<tk::Images>(ctx);
  const winui::RowListReport feeds = winui::row_list(
      ui, at(22, 76, 230, 330), "rss-feeds", store.feeds.size(), feed_list, i18n::t("Feeds"),
      [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const rss::Feed& feed = store.feeds[i];
        std::string name = feed.name();
        if (fetching.contains(feed.id)) name += " \u2026";
        fileicons::paint_at(ui, *icons, fileicons::What::file("feed.rss"), row.min.x + 4,
                            row.min.y + 2, 16);
        // The focused selection wins over the error colour, so the name stays in the ink meant for
        // the selection's background.
        const palette::Colour ink = selected && focused ? colours[Role::selection_text]
                                    : feed.error        ? colours[Role::error]
                                                        : colours[Role::text];
        winui::fit(p, row.min.x + 26, row.min.y + 12, name, ink, row.max.x - 4,
                   "rss-feed-" + std::to_string(i));
        return name;
      });
  // An article index means nothing in another feed, so the article list starts afresh when the
  // selected feed changes.
  if (feed_list.selected != was) reset(article_list);
  const bool feed_ok = valid(feed_list, store.feeds.size());
  if (winui::button(ui, at(22, 414, 112, 21), "Refresh",
                    feed_ok ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                    0)
          .clicked &&
      feed_ok)
    act = Act{Act::Fetch{{store.feeds[*feed_list.selected].id}}};
  // The button call stands first because `||` would skip it, and so not draw it, on a frame where
  // the list reports `del`.
  const bool removed =
      winui::button(ui, at(140, 414, 112, 21), "Remove",
                    feed_ok ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                    0)
          .clicked ||
      feeds.del;
  if (removed && feed_ok) {
    const std::size_t index = *feed_list.selected;
    store.remove_feed(index);
    // The selection stays at the same index, which is now the next feed, or moves to the new last
    // one. Of three feeds, removing index 2 selects 1 and removing index 0 selects 0; removing the
    // only feed selects none.
    feed_list.selected =
        store.feeds.empty() ? std::nullopt : std::optional(std::min(index, store.feeds.size() - 1));
    reset(article_list);
    act = Act{Act::Save{}};
  }

  // 8–9. The articles and Download...
  const bool feed_now = valid(feed_list, store.feeds.size());
  // Validity is worked out again above because the removal may have emptied the list. The articles
  // are copied for this frame, and without a feed the list is simply empty.
  const std::vector<rss::Article> articles =
      feed_now ? store.feeds[*feed_list.selected].articles : std::vector<rss::Article>{};
  const winui::RowListReport listed = winui::row_list(
      ui, at(264, 76, 476, 330), "rss-articles", articles.size(), article_list, i18n::t("Articles"),
      [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const rss::Article& a = articles[i];
        const palette::Colour ink =
            selected && focused ? colours[Role::selection_text] : colours[Role::text];
        fileicons::paint_at(
            ui, *icons, fileicons::What::file(a.torrent.empty() ? "page.html" : "article.torrent"),
            row.min.x + 4, row.min.y + 2, 16);
        // A title may run to 16 short of the row's edge; when there is a size, it stops 10 before
        // the place where the size was actually drawn.
        float title_end = row.max.x - 16;
        if (a.size) {
          const std::string size = model::size(*a.size);
          const auto drawn =
              winui::text_right_within(p, row.max.x - 6, row.min.y + 12, size, ink, row.min.x);
          title_end = drawn.rect.min.x - 10;
        }
        winui::fit(p, row.min.x + 26, row.min.y + 12, a.title, ink, title_end,
                   "rss-article-" + std::to_string(i));
        return a.title;
      });
  const bool article_ok = valid(article_list, articles.size());
  // `article_ok` must come first, as it guards the subscript.
  const bool downloadable = article_ok && !articles[*article_list.selected].torrent.empty();
  const bool download =
      winui::button(ui, at(628, 414, 112, 21), "Download...",
                    downloadable ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false,
                    false, 0)
          .clicked;
  std::optional<std::size_t> chosen;
  if (download && article_ok) chosen = article_list.selected;
  // The button goes before a row activated in the list. Activating an article without a torrent
  // passes this line but sets no act below.
  if (!chosen && listed.activated && *listed.activated < articles.size()) chosen = listed.activated;
  if (chosen && !articles[*chosen].torrent.empty())
    act = Act{Act::OpenTorrent{articles[*chosen].torrent}};

  // 10. The status line.
  std::string status;
  // One message is chosen by priority: a refused address, the selected article, no feed, then the
  // feed's own error, count or unfetched state. The `!feed_now` branch must precede those that
  // subscript the feeds.
  Role role = Role::text_muted;
  if (add_error) {
    status = *add_error;
    role = Role::error;
  } else if (article_ok) {
    const rss::Article& a = articles[*article_list.selected];
    status = a.date.empty() ? a.title : a.date + "  \u00b7  " + a.title;
  } else if (!feed_now) {
    status = i18n::t("Type a feed's address above and click Add feed.");
  } else if (const rss::Feed& feed = store.feeds[*feed_list.selected]; feed.error) {
    status = kiln_i18n::fill(i18n::t("Could not be read: {error}"), {{"error", *feed.error}});
    role = Role::error;
  } else if (feed.fetched) {
    status = i18n::tn(feed.articles.size(), "{n} article", "{n} articles");
  } else {
    status = i18n::t("Not fetched yet");
  }
  const tk::Rect status_at =
      winui::fit(p, corner.x + 264, corner.y + 429, status, colours[role], corner.x + 620, "rss-1");
  winui::readable(ui, status_at, "rss-status", status);

  // 11. The interval.
  const std::string_view every = i18n::t("Check feeds every");
  winui::text(p, corner.x + 22, corner.y + 482, every, colours[Role::text]);
  // The box follows the translated caption: a caption 100 wide puts it at 22 + 100 + 6 = 128.
  // "minutes" starts at box_x + 50, which is 6 past the 44-wide box.
  const float box_x = 22 + std::ceil(winui::text_width_font(ctx, winui::tahoma(), every).x) + 6;
  const tk::Rect interval_box = at(box_x, 467, 44, 22);
  winui::remember_caption(ui, every, tk::Rect::from_size(interval_box.min, {1, 1}));
  winui::edit_right(ui, interval_box, interval_text, true);
  // Filtered after the edit, so other characters typed or pasted are gone before the text is
  // parsed.
  interval_text = digits_of(interval_text);
  winui::text(p, corner.x + box_x + 50, corner.y + 482, i18n::t("minutes"), colours[Role::text]);
  std::uint32_t minutes = 0;
  const auto [end, failed] =
      std::from_chars(interval_text.data(), interval_text.data() + interval_text.size(), minutes);
  // Text that is empty or below the minimum stays in the box while the store keeps its last value,
  // so a number can be typed digit by digit. The last test keeps an unchanged interval from asking
  // for a save on every frame.
  if (!interval_text.empty() && failed == std::errc{} && minutes >= rss::kMinMinutes &&
      minutes != store.minutes) {
    store.minutes = minutes;
    if (!act) act = Act{Act::Save{}};
  }
  return act;
}

}  // namespace skerrydownloadmanager::rssdlg
