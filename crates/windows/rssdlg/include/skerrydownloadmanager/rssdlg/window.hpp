#pragma once
// "RSS feeds": the watched feeds with their articles, and the download rules. The window edits
// the controller's store in place and leaves the controller at most one act a frame: save the
// store, fetch feeds, or offer an article's torrent.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/dialogs/window.hpp"
#include "skerrydownloadmanager/rss/store.hpp"
#include "skerrydownloadmanager/winui/row_list.hpp"

namespace skerrydownloadmanager::rssdlg {

struct Act {
  struct Save {};
  // No ids: every feed.
  struct Fetch {
    std::vector<std::uint64_t> feeds;
  };
  struct OpenTorrent {
    std::string address;
  };
  std::variant<Save, Fetch, OpenTorrent> value;
};

struct Shown {
  dialogs::Outcome<dialogs::Nothing> outcome;
  std::optional<Act> act;
};

class RssWindow {
 public:
  RssWindow(const rss::Store& store, std::size_t first_page);

  Shown show(tk::Ui& main, rss::Store& store, const std::set<std::uint64_t>& fetching);
  std::optional<Act> feeds_page(tk::Ui& ui, float width, tk::Pos2 corner, rss::Store& store,
                                const std::set<std::uint64_t>& fetching);
  std::optional<Act> rules_page(tk::Ui& ui, float width, tk::Pos2 corner, rss::Store& store);

  winui::RowListState feed_list;
  winui::RowListState article_list;
  winui::RowListState rule_list;
  winui::RowListState rule_feed_list;
  winui::RowListState preview_list;
  std::string address;
  std::string interval_text;
  std::optional<std::string> add_error;
  std::size_t page = 0;
  std::shared_ptr<tk::Images> icons;

 private:
  // The preview of the selected rule, kept while neither the rule nor the feeds change: a
  // feed's articles change only with a fetch, which its fetch time, count and ends tell.
  struct Preview {
    rss::Rule rule;
    std::vector<std::string> feeds;
    std::vector<std::pair<std::string, rss::Article>> rows;
  };
  const std::vector<std::pair<std::string, rss::Article>>& preview(const rss::Store& store,
                                                                   const rss::Rule& rule);
  std::optional<Preview> preview_;
};

}  // namespace skerrydownloadmanager::rssdlg
