// The controller's look-up of a row by id after the list changed in any way, the save of a
// change made through it, and the rows a frame's passes walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>

#include "app_fixture.hpp"

namespace skerrydownloadmanager::app {
namespace {

model::Item row(std::uint64_t id) {
  return item(id, ("https://a.example/f" + std::to_string(id)).c_str());
}

// A list of rows 1 to count, whose next id is 20.
store::Loaded rows(std::uint64_t count) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= count; ++id)
    loaded.items.push_back(row(id));
  loaded.next_id = 20;
  return loaded;
}

TEST_F(AppTest, ARowIsFoundWhateverHappenedToTheListAndItsChangeReachesTheFile) {
  auto a = make(rows(5));
  struct Case {
    const char* what;
    std::function<void(std::vector<model::Item>&)> change;
    std::uint64_t id;
    bool present;
  };
  const std::vector<Case> cases = {
      {"nothing", [](auto&) {}, 3, true},
      {"a row before it gone", [](auto& items) { items.erase(items.begin()); }, 3, true},
      {"the order reversed", [](auto& items) { std::ranges::reverse(items); }, 3, true},
      {"a new first row", [](auto& items) { items.insert(items.begin(), row(9)); }, 4, true},
      {"the row itself gone",
       [](auto& items) { std::erase_if(items, [](const auto& r) { return r.id == 3; }); }, 3,
       false},
      {"a new last row", [](auto& items) { items.push_back(row(10)); }, 10, true},
      {"the same id back", [](auto& items) { items.insert(items.begin() + 1, row(3)); }, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row has been found once, so that each look-up after the change starts from where
    // the row was.
    for (const auto& r : std::vector(a->list.items))
      (void)std::as_const(*a).item(r.id);
    (void)a->save_list_now();
    c.change(a->list.items);
    model::Item* found = a->item(c.id);
    ASSERT_EQ(found != nullptr, c.present);
    if (!found) continue;
    EXPECT_EQ(found->id, c.id);
    found->description = c.what;
    ASSERT_TRUE(a->save_list_now().has_value());
    a->links.list_saver.flush();
    const auto file = saved();
    const auto written = std::ranges::find(file.items, c.id, &model::Item::id);
    ASSERT_NE(written, file.items.end());
    EXPECT_EQ(written->description, c.what);
  }
}

// The frame's passes see every row that downloads or is a torrent, in list order, whatever
// happened to the list since the last frame, and no row that ended.
TEST_F(AppTest, TheLiveRowsFollowEveryChangeOfTheList) {
  auto a = make(rows(6));
  const auto status = [&](std::uint64_t id, model::Status to) { a->set_status(*a->item(id), to); };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::vector<std::uint64_t> live;
  };
  const std::vector<Step> steps = {
      {"none at first", [] {}, {}},
      {"two marked downloading, the later first",
       [&] {
         status(4, model::Status::Downloading);
         status(2, model::Status::Downloading);
       },
       {2, 4}},
      {"a row before them gone", [&] { a->list.items.erase(a->list.items.begin()); }, {2, 4}},
      {"the order reversed", [&] { std::ranges::reverse(a->list.items); }, {4, 2}},
      {"one ended", [&] { status(4, model::Status::Complete); }, {2}},
      {"a torrent added last",
       [&] {
         model::Item torrent = row(7);
         torrent.torrent.emplace();
         torrent.torrent->hash = "aa";
         a->list.items.push_back(std::move(torrent));
       },
       {2, 7}},
      {"a row gone and another added in one step",
       [&] {
         std::erase_if(a->list.items, [](const model::Item& r) { return r.id == 6; });
         a->list.items.push_back(row(8));
       },
       {2, 7}},
      {"one started again and one ended in one step",
       [&] {
         status(4, model::Status::Downloading);
         status(2, model::Status::Stopped);
       },
       {4, 7}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::vector<std::uint64_t> seen;
    for (const std::size_t at : a->live_rows())
      seen.push_back(a->list.items[at].id);
    EXPECT_EQ(seen, step.live);
  }
}

}  // namespace
}  // namespace skerrydownloadmanager::app
