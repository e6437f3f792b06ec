// The controller's look-up of a row by id after the list changed in any way, and the save of a
// change made through it.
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

TEST_F(AppTest, ARowIsFoundWhateverHappenedToTheListAndItsChangeReachesTheFile) {
  store::Loaded loaded;
  for (std::uint64_t id = 1; id <= 5; ++id)
    loaded.items.push_back(row(id));
  loaded.next_id = 20;
  auto a = make(std::move(loaded));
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

}  // namespace
}  // namespace skerrydownloadmanager::app
