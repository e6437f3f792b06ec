// A playlist's rows: a name of their own in the folder for each entry, one group, the main
// queue when they start at once.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/playlistdlg/view.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Gives each case a fresh controller and a folder filled beforehand, adds a playlist, and checks
// the path, format selector and group of the rows it makes. The files must be written before
// add_playlist runs, because names on disk count as taken just as the names of earlier entries do.
TEST_F(AppTest, PlaylistEntriesGetNamesOfTheirOwnInTheFolder) {
  struct Case {
    const char* what;
    std::vector<std::string> titles;
    std::vector<std::string> present;  // files in the folder before
    std::vector<std::string> names;
  };
  // T.MP4 blocks T.mp4 although the case differs, so three equal titles become (1), (2) and (3).
  const Case cases[] = {
      {"one title three times beside a file of it in capitals",
       {"T", "T", "T"},
       {"T.MP4"},
       {"T (1).mp4", "T (2).mp4", "T (3).mp4"}},
      {"a slash is no folder", {"a/b"}, {}, {"a_b.mp4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto app = make();
    const fs::path folder = data_folder() / "videos" / c.what;
    fs::create_directories(folder);
    for (const auto& file : c.present)
      std::ofstream(folder / file) << "x";
    playlistdlg::PlaylistAdd add;
    // Numbers the addresses v=1, v=2 and so on, so that only the titles are equal.
    std::uint64_t n = 0;
    for (const auto& title : c.titles)
      add.videos.emplace_back(
          *jvr_engine::url::Url::parse("https://v.example/watch?v=" + std::to_string(++n)), title);
    add.format = "b";
    add.ext = "mp4";
    add.folder = folder;
    add.category = model::Category::Tag::Video;
    add.start_now = false;
    app->add_playlist(add);
    // A wrong row count ends the test here, before the loop could index past the rows.
    ASSERT_EQ(app->list.items.size(), c.names.size());
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const model::Item& row = app->list.items[i];
      EXPECT_EQ(row.dest, folder / c.names[i]);
      ASSERT_TRUE(row.video);
      EXPECT_EQ(row.video->selector, "b");
      EXPECT_EQ(row.group, app->list.items.front().group);
    }
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app
