#include "skerrydownloadmanager/settings/categories.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using skerrydownloadmanager::model::BuiltinEdit;
using skerrydownloadmanager::model::Category;
using skerrydownloadmanager::model::CustomCategory;
using skerrydownloadmanager::settings::CategoryDirs;
using skerrydownloadmanager::settings::Settings;
using Tag = Category::Tag;

// Records what is published; a category's folder is the stored one, else downloads/<key>.
class FakeTable : public skerrydownloadmanager::settings::CategoryTable {
 public:
  void set_custom(const std::vector<CustomCategory>& list) override {
    custom.push_back(list);
    order.push_back("custom");
  }
  void set_builtin(const std::vector<BuiltinEdit>& list) override {
    builtin.push_back(list);
    order.push_back("builtin");
  }
  fs::path folder(const Category& c, const fs::path& downloads,
                  const CategoryDirs& dirs) const override {
    const auto name = skerrydownloadmanager::model::variant_name(c.tag());
    for (const auto& [key, folder] : dirs)
      if (key == name) return folder;
    if (c.tag() == Tag::General) return downloads;
    return downloads / std::string(name);
  }

  std::vector<std::vector<CustomCategory>> custom;
  std::vector<std::vector<BuiltinEdit>> builtin;
  std::vector<std::string> order;
};

const Category kMusic{Tag::Music};

TEST(CategoryDirs, builtin_folder_is_one_pair_at_the_end_and_clears) {
  Settings s;
  FakeTable table;
  s.category_dirs = {{"Music", "/m1"}, {"Video", "/v"}, {"Music", "/m0"}};
  s.set_category_dir(table, kMusic, "/m2");
  EXPECT_EQ(s.category_dirs, (CategoryDirs{{"Video", "/v"}, {"Music", "/m2"}}));
  s.set_category_dir(table, kMusic, "/m3");
  EXPECT_EQ(s.category_dirs, (CategoryDirs{{"Video", "/v"}, {"Music", "/m3"}}));
  s.set_category_dir(table, kMusic, std::nullopt);
  EXPECT_EQ(s.category_dirs, (CategoryDirs{{"Video", "/v"}}));
  EXPECT_TRUE(table.order.empty());
}

TEST(CategoryDirs, custom_folder_publishes_only_on_a_change) {
  Settings s;
  FakeTable table;
  s.custom_categories = {{1, "Books", "epub", std::nullopt}, {4, "Maps", "kml", "/maps"}};
  s.set_category_dir(table, Category::custom(4), "/maps");
  s.set_category_dir(table, Category::custom(1), std::nullopt);
  s.set_category_dir(table, Category::custom(9), "/nowhere");
  EXPECT_TRUE(table.custom.empty());

  s.set_category_dir(table, Category::custom(1), "/books");
  ASSERT_EQ(table.custom.size(), 1u);
  EXPECT_EQ(table.custom[0], s.custom_categories);
  EXPECT_EQ(s.custom_categories[0].folder, "/books");
  EXPECT_TRUE(s.category_dirs.empty());
}

TEST(CategoryDirs, keep_stores_only_a_folder_that_differs_from_the_current_one) {
  struct Case {
    const char* name;
    CategoryDirs before;
    fs::path chosen;
    bool stored;
    CategoryDirs after;
  };
  const Case cases[] = {
      {"empty path", {}, "", false, {}},
      {"the default folder", {}, "/home/u/Downloads/Music", false, {}},
      {"the default folder with a trailing slash", {}, "/home/u/Downloads/Music/", false, {}},
      {"the stored folder",
       {{"Music", "/srv/music"}},
       "/srv//music",
       false,
       {{"Music", "/srv/music"}}},
      {"another folder", {}, "/srv/music", true, {{"Music", "/srv/music"}}},
      {"replaces the stored one",
       {{"Music", "/a"}, {"General", "/g"}},
       "/b",
       true,
       {{"General", "/g"}, {"Music", "/b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    FakeTable table;
    s.category_dirs = c.before;
    EXPECT_EQ(s.keep_category_dir(table, kMusic, c.chosen, "/home/u/Downloads"), c.stored);
    EXPECT_EQ(s.category_dirs, c.after);
  }
}

TEST(CategoryDirs, publish_hands_over_custom_categories_then_builtin_edits) {
  Settings s;
  FakeTable table;
  s.custom_categories = {{2, "Books", "epub", std::nullopt}};
  s.builtin_categories = {{kMusic, "Songs", std::nullopt, false}};
  s.publish_categories(table);
  EXPECT_EQ(table.order, (std::vector<std::string>{"custom", "builtin"}));
  EXPECT_EQ(table.custom.at(0), s.custom_categories);
  EXPECT_EQ(table.builtin.at(0), s.builtin_categories);
}

}  // namespace

namespace {

// The list model's own table: what the settings publish is what the lookups then read.
TEST(CategoryDirs, published_table_is_the_list_models) {
  auto& table = skerrydownloadmanager::settings::published_categories();
  Settings s;
  s.custom_categories = {{41, "Books", "epub mobi", std::nullopt}};
  s.builtin_categories = {{Category(Tag::Music), "Tunes", std::nullopt, false}};
  s.publish_categories(table);
  ASSERT_TRUE(skerrydownloadmanager::model::custom(41));
  EXPECT_EQ(skerrydownloadmanager::model::custom(41)->name, "Books");
  EXPECT_EQ(skerrydownloadmanager::model::builtin(kMusic)->name, "Tunes");

  const Category books = Category::custom(41);
  const fs::path downloads = "/home/u/Downloads";
  EXPECT_TRUE(s.keep_category_dir(table, books, "/books", downloads));
  EXPECT_EQ(skerrydownloadmanager::model::custom(41)->folder, "/books");
  EXPECT_EQ(table.folder(books, downloads, s.category_dirs), fs::path("/books"));
  // The folder it already has is no change.
  EXPECT_FALSE(s.keep_category_dir(table, books, "/books/", downloads));

  EXPECT_TRUE(s.keep_category_dir(table, kMusic, "/tunes", downloads));
  EXPECT_EQ(table.folder(kMusic, downloads, s.category_dirs), fs::path("/tunes"));
  s.custom_categories.clear();
  s.builtin_categories.clear();
  s.publish_categories(table);
}

}  // namespace
