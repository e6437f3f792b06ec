// Times frames of the RSS window's Download rules page over 20 feeds of 500 articles and a
// regular-expression rule: the first frame works the rule's preview out, the frames after it
// keep it while neither the rule nor the feeds change. Prints the first frame, the median and
// the longest of the kept frames, and the preview worked out alone.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/rss/store.hpp"
#include "skerrydownloadmanager/rssdlg/window.hpp"

namespace {

namespace rss = skerrydownloadmanager::rss;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

rss::Store make_store() {
  rss::Store store;
  for (std::uint64_t f = 1; f <= 20; ++f) {
    rss::Feed feed;
    feed.id = store.new_id();
    feed.url = "https://feeds.example.com/show" + std::to_string(f) + ".xml";
    feed.title = "Show " + std::to_string(f);
    feed.fetched = 1'800'000'000;
    for (int a = 0; a < 500; ++a) {
      rss::Article article;
      article.id = "urn:show" + std::to_string(f) + ":" + std::to_string(a);
      article.title = "Show " + std::to_string(f) + " S0" + std::to_string(1 + a % 5) + "E" +
                      std::to_string(10 + a % 90) + (a % 3 == 0 ? " 1080p WEB x264" : " 720p HDTV");
      article.torrent =
          "https://feeds.example.com/t/" + std::to_string(f) + "/" + std::to_string(a) + ".torrent";
      article.date = "Mon, 28 Dec 2026 07:00:00 GMT";
      article.size = 1'500'000'000;
      feed.articles.push_back(std::move(article));
    }
    store.feeds.push_back(std::move(feed));
  }
  rss::Rule rule = rss::Rule::make(store.new_id(), "Season 1 to 3 in 1080p");
  rule.regex = true;
  rule.must = "S0[1-3]E\\d+ 1080p";
  for (const rss::Feed& feed : store.feeds)
    rule.feeds.push_back(feed.id);
  store.rules.push_back(std::move(rule));
  return store;
}

}  // namespace

int main() {
  rss::Store store = make_store();
  skerrydownloadmanager::rssdlg::RssWindow window(store, 1);
  tk::Context ctx([](tk::LogLevel, std::string_view) {});
  const auto frame = [&] {
    const auto start = Clock::now();
    ctx.run_frame(nullptr, {}, [&](tk::Ui& ui) {
      (void)window.rules_page(ui, 760, {0, 0}, store);
    });
    return ms_since(start);
  };
  const double first = frame();
  std::vector<double> kept;
  for (int i = 0; i < 200; ++i)
    kept.push_back(frame());
  std::ranges::sort(kept);

  double alone = 1e9;
  std::size_t taken = 0;
  for (int round = 0; round < 3; ++round) {
    const auto start = Clock::now();
    taken = store.preview(store.rules.front()).size();
    alone = std::min(alone, ms_since(start));
  }
  std::printf("rules page, 20 feeds of 500 articles, %zu taken by the rule\n", taken);
  std::printf("first frame (works the preview out): %.2f ms\n", first);
  std::printf("kept frames, median / longest of 200: %.3f / %.3f ms\n", kept[kept.size() / 2],
              kept.back());
  std::printf("the preview alone, best of 3: %.2f ms\n", alone);
}
