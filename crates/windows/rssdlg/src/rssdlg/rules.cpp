// The RSS window's Download rules page: the rules list, the selected rule edited in place, its
// check, the articles it takes now and the store's last note.
#include <algorithm>
#include <array>
#include <cstdio>

#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/categories/paths.hpp"
#include "skerrydownloadmanager/clock/clock.hpp"
#include "skerrydownloadmanager/dialogs/body.hpp"
#include "skerrydownloadmanager/fileicons/paint.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/rss/rules.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"
#include "skerrydownloadmanager/theme/current.hpp"
#include "skerrydownloadmanager/winui/access.hpp"
#include "skerrydownloadmanager/winui/button.hpp"
#include "skerrydownloadmanager/winui/button_widths.hpp"
#include "skerrydownloadmanager/winui/check_input.hpp"
#include "skerrydownloadmanager/winui/checks.hpp"
#include "skerrydownloadmanager/winui/edit.hpp"
#include "skerrydownloadmanager/winui/fields.hpp"
#include "skerrydownloadmanager/winui/pick.hpp"
#include "skerrydownloadmanager/winui/text.hpp"
#include "skerrydownloadmanager/winui/wrap.hpp"

namespace skerrydownloadmanager::rssdlg {
namespace {

using palette::Role;
namespace body = dialogs::body;

// `start_pick` and `picked` find each other by this key, so both must use it.
constexpr std::string_view kFolderPick = "rss-folder";

// Text made only of white space, Unicode spaces included, counts as empty. It serves both the
// patterns and the folder.
bool blank(std::string_view text) {
  return kiln_text::trim_unicode(text).empty();
}

// The first bad pattern's error: `must`, then `must_not`.
std::optional<std::string> pattern_error(const rss::Rule& rule) {
  // Without regular expressions the words have no syntax that could fail here.
  if (!rule.regex) return std::nullopt;
  for (const std::string* pattern : {&rule.must, &rule.must_not}) {
    if (blank(*pattern)) continue;
    // Each pattern is tried in the `must` place of a throwaway rule, so the error belongs to that
    // pattern alone. With a broken `must` the loop ends there, and `must_not` is not tried until
    // `must` is mended.
    rss::Rule alone = rss::Rule::make(0, {});
    alone.regex = true;
    alone.must = *pattern;
    // The empty title is only there to have the pattern compiled; whether it matches does not
    // matter.
    if (const auto tried = alone.words_match(""); !tried) return tried.error();
  }
  return std::nullopt;
}

// What a feed's articles are now: they change only when a fetch is applied.
std::string fingerprint(const rss::Feed& feed) {
  std::string out = std::to_string(feed.id) + "\n" + feed.name() + "\n" +
                    std::to_string(feed.fetched.value_or(-1)) + "\n" +
                    std::to_string(feed.articles.size());
  // `front` and `back` need at least one article. The two ids tell apart lists of equal length
  // whose ends differ.
  if (!feed.articles.empty())
    out += "\n" + feed.articles.front().id + "\n" + feed.articles.back().id;
  return out;
}

}  // namespace

const std::vector<std::pair<std::string, rss::Article>>& RssWindow::preview(const rss::Store& store,
                                                                            const rss::Rule& rule) {
  // Built in each frame in the store's order, so adding, removing or reordering feeds also counts
  // as a change. This costs far less than matching every article against the rule.
  std::vector<std::string> feeds;
  feeds.reserve(store.feeds.size());
  for (const rss::Feed& feed : store.feeds)
    feeds.push_back(fingerprint(feed));
  // A copy of the rule is kept and compared by value: the caller edits its rule in place, so a
  // kept pointer would always compare equal.
  if (!preview_ || preview_->rule != rule || preview_->feeds != feeds)
    preview_ = Preview{rule, std::move(feeds), store.preview(rule)};
  // The reference points into `preview_` and holds until a later call rebuilds it. The page uses
  // it only within the same frame.
  return preview_->rows;
}

// The page runs from top to bottom in one frame, and each step sees what the ones before it did:
// the list and buttons settle the selection, the fields edit that rule, and the preview shows the
// edited result.
std::optional<Act> RssWindow::rules_page(tk::Ui& ui, float width, tk::Pos2 corner,
                                         rss::Store& store) {
  const auto& colours = theme::colors();
  tk::Context& ctx = ui.context();
  winui::Painter p = body::painter(ui, corner, width);
  auto at = [&](float x, float y, float w, float h) { return body::at(corner, width, x, y, w, h); };
  const auto label = [&](float y, std::string_view text, tk::Rect box) {
    // Captions end at 372, which leaves 8 units before the boxes at 380. A longer translation is
    // cut there.
    winui::fit(p, corner.x + 240, corner.y + y, text, colours[Role::text], corner.x + 372,
               "rss-label-" + std::to_string(int(y)));
    // Ties the caption to the top left corner of its box, so the box passed in must be the one
    // that is drawn.
    winui::remember_caption(ui, text, tk::Rect::from_size(box.min, {1, 1}));
  };
  std::optional<Act> act;

  // 1–2. The rules list.
  const winui::RowListReport rules = winui::row_list(
      ui, at(22, 42, 200, 364), "rss-rules", store.rules.size(), rule_list,
      i18n::t("Download rules"), [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const rss::Rule& rule = store.rules[i];
        // The selection colour goes first: a disabled rule is muted only while its row is not both
        // selected and focused, as muted text would be hard to read on the selection.
        const palette::Colour ink = selected && focused ? colours[Role::selection_text]
                                    : rule.enabled      ? colours[Role::text]
                                                        : colours[Role::text_muted];
        winui::fit(p, row.min.x + 4, row.min.y + 12, rule.name, ink, row.max.x - 4,
                   "rss-rule-" + std::to_string(i));
        return rule.name;
      });

  // 3–6. New rule and Delete.
  const std::array<winui::DesignedButton, 2> row{{{"New rule", 22, 96}, {"Delete", 126, 96}}};
  const auto placed = winui::button_row_from_left(ctx, row, 8, 222, 160);
  if (winui::button(ui, at(placed[0].x, 414, placed[0].width, 21), "New rule",
                    winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    // The new rule goes to the end and is selected below, so its fields appear in this same frame.
    // The list above was drawn before and shows it in the next one.
    store.rules.push_back(rss::Rule::make(store.new_id(), std::string(i18n::t("New rule"))));
    rule_list.selected = store.rules.size() - 1;
    rule_list.keep_in_view = true;
    act = Act{Act::Save{}};
  }
  // The selection may be none or lie past the end when the store has changed, so it is checked
  // before it is used as an index.
  const bool rule_ok = rule_list.selected && *rule_list.selected < store.rules.size();
  // Deleting comes from the button or from the list's own report. The second does not pass through
  // the button's disabled state, which is why `rule_ok` is tested again below.
  const bool deleted =
      winui::button(ui, at(placed[1].x, 414, placed[1].width, 21), "Delete",
                    rule_ok ? winui::ButtonKind::normal : winui::ButtonKind::disabled, false, false,
                    0)
          .clicked ||
      rules.del;
  if (deleted && rule_ok) {
    const std::size_t index = *rule_list.selected;
    store.rules.erase(store.rules.begin() + std::ptrdiff_t(index));
    // The selection stays at the same place, or moves to the new last rule. With three rules,
    // deleting index 2 selects 1 and deleting index 0 keeps 0; deleting the only rule leaves none.
    rule_list.selected =
        store.rules.empty() ? std::nullopt : std::optional(std::min(index, store.rules.size() - 1));
    // The rest of the page waits for the next frame, when the list and the fields agree on the new
    // selection.
    return Act{Act::Save{}};
  }
  if (!rule_ok) {
    const std::string_view hint =
        i18n::t("A rule adds the new articles whose titles it matches, as they come.");
    const tk::Rect drawn =
        winui::text(p, corner.x + 240, corner.y + 58, hint, colours[Role::text_muted]);
    winui::readable(ui, drawn, "rss-no-rule", hint);
    return act;
  }

  // 8–9. The rule's words and episodes, and their check.
  rss::Rule& rule = store.rules[*rule_list.selected];
  // The widgets below write straight into the store, so this copy is the only record of the former
  // values. One comparison further down then covers every field, and an edit made after it would
  // not ask for a save.
  const rss::Rule before = rule;
  winui::checkbox_light_until(ui, corner.x + 240, corner.y + 46, rule.enabled, "Use this rule",
                              true);
  // Expects a caption that is already translated. The box is always at 380 and 22 high; only its
  // height on the page and its width vary.
  const auto field = [&](float label_y, float box_y, std::string_view text, std::string& value,
                         float w) {
    const tk::Rect box = at(380, box_y, w, 22);
    label(label_y, text, box);
    winui::edit(ui, box, value, true, false);
  };
  field(88, 74, i18n::t("Name:"), rule.name, 360);
  field(116, 102, i18n::t("Must contain:"), rule.must, 360);
  field(144, 130, i18n::t("Must not contain:"), rule.must_not, 360);
  winui::checkbox_light_until(ui, corner.x + 380, corner.y + 158, rule.regex, "Regular expressions",
                              true);
  field(198, 184, i18n::t("Episodes:"), rule.episodes, 360);
  std::string check;
  Role check_role = Role::error;
  // One message at a time: a bad pattern hides a bad episode list, and the general hint appears
  // only when both are in order.
  if (const auto bad = pattern_error(rule)) {
    check = kiln_i18n::fill(i18n::t("Not a regular expression: {error}"), {{"error", *bad}});
  } else if (!rss::episodes_ok(rule.episodes)) {
    check = i18n::t("Episodes: like 1x2;1x5-8;2x1- (season x episode)");
  } else {
    check = i18n::t(
        "Words: all of them; | between alternatives; * and ?. Episodes: 1x2;1x5-8;2x1-. Each "
        "episode once.");
    check_role = Role::text_muted;
  }
  // The colour role doubles as the result of the check: muted means valid. A new message for a
  // faulty rule must therefore keep the error role, or the preview would run with that rule.
  const bool rule_valid = check_role == Role::text_muted;
  const int lines = winui::paragraph(p, corner.x + 380, corner.y + 222 + 11, check,
                                     colours[check_role], corner.x + 740, 14);
  // The readable area grows with the lines drawn, 14 units each: two lines make it 28 high.
  winui::readable(ui, at(380, 222, 360, 14.F * float(lines)), "rss-check", check);

  // 10. The folder.
  const tk::Rect folder_box = at(380, 248, 330, 22);
  label(262, i18n::t("Save to:"), folder_box);
  winui::edit(ui, folder_box, rule.folder, true, false);
  if (winui::button(ui, at(716, 248, 24, 22), "...", winui::ButtonKind::normal, false, false, 0)
          .clicked) {
    winui::PickRequest request{.kind = winui::PickKind::open_folder,
                               .title = std::string(i18n::t("Save to:"))};
    // The rule keeps its folder in display form, so it is resolved to a real path before the
    // picker can start there.
    winui::folder_if_exists(request, model::resolve_path(rule.folder).string());
    winui::start_pick(ui, kFolderPick, winui::job_of(std::move(request)));
  }
  // The picker answers in a later frame, so this is asked in each one. The choice goes back into
  // display form, the form the edit box shows.
  if (auto chosen = winui::picked(ui, kFolderPick)) rule.folder = model::display_path(*chosen);
  // Drawn after the edit box so that it lies over the empty field. It is only a hint and never
  // becomes part of `rule.folder`.
  if (blank(rule.folder))
    winui::text(p, corner.x + 386, corner.y + 263, i18n::t("(the Torrents category's folder)"),
                colours[Role::text_muted]);

  // 11–12. Later, the watched feeds and their note.
  winui::checkbox_light_until(ui, corner.x + 380, corner.y + 278, rule.later,
                              "Add them without starting them", true);
  const tk::Rect feeds_box = at(380, 304, 360, 38);
  label(318, i18n::t("Feeds:"), feeds_box);
  // The rows only note which feed was clicked. `rule.feeds` is changed after the list is done, so
  // every row of a frame reads the same ticks.
  std::optional<std::uint64_t> flipped;
  winui::row_list(
      ui, feeds_box, "rss-rule-feeds", store.feeds.size(), rule_feed_list, i18n::t("Feeds"),
      [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const rss::Feed& feed = store.feeds[i];
        // A local copy for the check box to flip; the rule's own list is what counts.
        bool ticked = std::ranges::find(rule.feeds, feed.id) != rule.feeds.end();
        const std::string name = feed.name();
        if (winui::row_check(ui, p, row.min.x + 4, row.min.y + 2, ticked, name, {"rss-feed", i}))
          flipped = feed.id;
        const palette::Colour ink =
            selected && focused ? colours[Role::selection_text] : colours[Role::text];
        winui::fit(p, row.min.x + 22, row.min.y + 12, name, ink, row.max.x - 4,
                   "rss-rule-feed-" + std::to_string(i));
        return name;
      });
  if (flipped) {
    // A click toggles: a listed feed is taken out, any other is added at the end.
    if (const auto it = std::ranges::find(rule.feeds, *flipped); it != rule.feeds.end())
      rule.feeds.erase(it);
    else
      rule.feeds.push_back(*flipped);
  }
  // The mark explains a rule that is off because its feeds were removed. Switching the rule on or
  // ticking a feed answers that, so the mark goes.
  if (rule.enabled || !rule.feeds.empty()) rule.feeds_gone = false;
  // An empty list means every feed, not none, so removing the last tick widens the rule. The note
  // says so, unless the rule is off because its feeds were removed.
  if (rule.feeds.empty()) {
    const std::string_view note = !rule.enabled && rule.feeds_gone
                                      ? i18n::t("Off: the feeds it watched were removed.")
                                      : i18n::t("None ticked: every feed.");
    const tk::Rect drawn = winui::fit(p, corner.x + 380, corner.y + 356, note,
                                      colours[Role::text_muted], corner.x + 740, "rss-4");
    winui::readable(ui, drawn, "rss-feeds-note", note);
  }

  // 13. A changed rule is saved.
  if (rule != before) act = Act{Act::Save{}};

  // 14. What the rule takes now.
  static const std::vector<std::pair<std::string, rss::Article>> kNone;
  // An invalid rule shows no articles and leaves the cached preview alone. `kNone` is static so
  // that both branches are lasting objects of one type: the reference binds without copying the
  // rows.
  const auto& taken = rule_valid ? preview(store, rule) : kNone;
  const std::string count =
      i18n::tn(taken.size(), "Matches {n} article now (it adds new ones only):",
               "Matches {n} articles now (it adds new ones only):");
  const tk::Rect count_at = winui::fit(p, corner.x + 240, corner.y + 376, count,
                                       colours[Role::text], corner.x + 740, "rss-2");
  winui::readable(ui, count_at, "rss-count", count);
  // Created at the first need, because it takes the context, and kept for later frames.
  if (!icons) icons = std::make_shared<tk::Images>(ctx);
  winui::row_list(
      ui, at(240, 382, 500, 53), "rss-preview", taken.size(), preview_list, i18n::t("Articles"),
      [&](std::size_t i, tk::Rect row, bool selected, bool focused) {
        const auto& [feed, article] = taken[i];
        const palette::Colour ink =
            selected && focused ? colours[Role::selection_text] : colours[Role::text];
        // The two names stand for no real file; they only choose between the icon of a web page
        // and that of a torrent.
        fileicons::paint_at(
            ui, *icons,
            fileicons::What::file(article.torrent.empty() ? "page.html" : "article.torrent"),
            row.min.x + 4, row.min.y + 1, 16);
        // The feed's name is drawn first, from the right. Its left edge less 10 is the limit for
        // the title, so a long title is cut instead of running into it.
        const auto drawn = winui::text_right_within(p, row.max.x - 6, row.min.y + 12, feed,
                                                    colours[Role::text_muted], row.min.x);
        winui::fit(p, row.min.x + 24, row.min.y + 12, article.title, ink, drawn.rect.min.x - 10,
                   "rss-preview-" + std::to_string(i));
        return article.title;
      });

  // 15. The store's last note.
  if (!store.log.empty()) {
    // The last entry of the log is the one shown, so `back` needs the check for an empty log
    // above.
    const auto& [when, text] = store.log.back();
    std::string line;
    // When the time cannot be turned into local time, the note is shown without it.
    if (const auto local = clock::local_at(when)) {
      std::array<char, 24> hm{};
      // Two digits each, so five past nine is 09:05.
      std::snprintf(hm.data(), hm.size(), "%02u:%02u", local->hour(), local->minute());
      // Keeps the hour before the minute when the language runs from right to left.
      line = i18n::ltr(hm.data());
    }
    line += "  " + text;
    const tk::Rect drawn = winui::fit(p, corner.x + 22, corner.y + 482, line,
                                      colours[Role::text_muted], corner.x + 650, "rss-3");
    winui::readable(ui, drawn, "rss-last", line);
  }
  // A new rule and an edit in one frame still make a single save, since both ask for the whole
  // store.
  return act;
}

}  // namespace skerrydownloadmanager::rssdlg
