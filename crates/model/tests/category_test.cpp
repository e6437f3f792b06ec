/*
 * Checks how a file name finds its category, how the user's edits change that, and how categories
 * map to folders and JSON. Most tests fill the process-wide table through set_custom and
 * publish_builtin and then ask Category::of. Deleting works on lists held by the test and
 * publishes them itself before looking names up. ApplyingAnEditorsResult leaves that to
 * categories::apply and checks that the table has followed.
 */
#include "skerrydownloadmanager/categories/category.hpp"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "model/item_json.hpp"

namespace {

namespace model = skerrydownloadmanager::model;
namespace categories = skerrydownloadmanager::categories;
using model::BuiltinEdit;
using model::Category;
using model::CustomCategory;
using Tag = Category::Tag;

// The table is process-wide: every test starts and ends with it empty.
class CategoryTest : public testing::Test {
 protected:
  void SetUp() override { clear(); }
  void TearDown() override { clear(); }
  // Two lists make up the changeable state: the user's own categories and the edits of built-in
  // ones. With no edits the built-ins have their shipped names and types, which LookupByExtension
  // relies on.
  static void clear() {
    model::set_custom({});
    model::publish_builtin({});
  }
};

TEST_F(CategoryTest, LookupByExtension) {
  struct Case {
    const char* name;
    Tag tag;
  };
  // Case is ignored and the last extension decides, so archive.tar.gz goes by gz. A name with no
  // extension, or with nothing after its last dot, is General. So is a .torrent file, although a
  // Torrents tag exists.
  const Case cases[] = {
      {"report.PDF", Tag::Documents}, {"archive.tar.gz", Tag::Compressed},
      {"part.r07", Tag::Compressed},  {"part.r0", Tag::Compressed},
      {"movie.ts", Tag::Video},       {"README", Tag::General},
      {"ends.with.", Tag::General},   {"song.Mp3", Tag::Music},
      {"setup.exe", Tag::Programs},   {"file.torrent", Tag::General},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Category::of(c.name), Category(c.tag));
  }
}

TEST_F(CategoryTest, EveryVolumeOfASplitSetIsFiledAsTheArchiveTheSetMakes) {
  // One set of each naming, its first volume first: all of a set share the first's category.
  const std::vector<std::vector<const char*>> sets = {
      {"span.z01", "span.z02", "span.z10", "span.zip"},
      {"disk.7z.001", "disk.7z.002", "disk.7z.120"},
      {"disk.zip.001", "disk.zip.002"},
      {"movie.part1.rar", "movie.part2.rar", "movie.PART10.RAR"},
      {"old.rar", "old.r00", "old.r25", "old.r99"},
  };
  for (const auto& set : sets) {
    for (const char* name : set) {
      SCOPED_TRACE(name);
      EXPECT_EQ(Category::of(name), Category(Tag::Compressed));
    }
  }
  // A category the user made for ZIP files takes every part of an Info-ZIP set.
  model::set_custom({{1, "Zips", "zip", std::nullopt}});
  for (const char* name : {"span.z01", "span.z07", "span.zip", "disk.zip.001"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Category::of(name), Category::custom(1));
  }
}

TEST_F(CategoryTest, CustomCategoriesComeFirstInListOrder) {
  // Both categories claim pdf, in different case, and the first in the list wins; the second still
  // gets epub, which it alone lists.
  model::set_custom({{1, "Papers", "pdf", std::nullopt}, {2, "Other papers", "PDF epub", {}}});
  EXPECT_EQ(Category::of("a.pdf"), Category::custom(1));
  EXPECT_EQ(Category::of("a.epub"), Category::custom(2));
  EXPECT_EQ(Category::custom(2).key(), "Other papers");
  // An id that is not in the table gives a placeholder key and no extensions instead of failing.
  EXPECT_EQ(Category::custom(9).key(), "?");
  EXPECT_TRUE(Category::custom(9).shipped_extensions().empty());
}

TEST_F(CategoryTest, EditsOfBuiltins) {
  // The last field marks a built-in as deleted, so mp3 files fall back to General. The types given
  // for Video replace the shipped ones, so mp4 is no longer a video while mkv is.
  model::publish_builtin({{Category(Tag::Music), std::nullopt, std::nullopt, true},
                          {Category(Tag::Video), "Films", "MKV", false}});
  EXPECT_EQ(Category::of("a.mp3"), Category());
  EXPECT_EQ(Category::of("a.mp4"), Category());
  EXPECT_EQ(Category::of("a.mkv"), Category(Tag::Video));
  const auto named = Category::named();
  EXPECT_EQ(std::find(named.begin(), named.end(), Category(Tag::Music)), named.end());
  // Renaming changes the label but not the key. The key is what folder settings and JSON use, so
  // stored data still finds the category after a rename.
  EXPECT_EQ(Category(Tag::Video).key(), "Video");
  EXPECT_EQ(Category(Tag::Video).label(), "Films");
  EXPECT_EQ(Category(Tag::Video).types_text(), "MKV");
  // Deletion does not take away the shipped types; they can still be read.
  EXPECT_EQ(Category(Tag::Music).types_text(), "MP3 WAV WMA MPA RAM RA AAC AIF M4A TSA");
}

TEST_F(CategoryTest, RepublishingTheSameListsKeepsTheGeneration) {
  const std::vector<CustomCategory> custom{{1, "A", "abc", std::nullopt}};
  model::set_custom(custom);
  // categories_changed compares this stamp with the current generation and brings it up to date.
  // That is why the second of the two calls at the end of the test reports no change.
  std::uint64_t stamp = model::generation();
  model::set_custom(custom);
  // Publishing an empty edit list over an empty one is no change either.
  model::publish_builtin({});
  EXPECT_FALSE(model::categories_changed(stamp));
  model::set_custom({{1, "A", "abd", std::nullopt}});
  EXPECT_TRUE(model::categories_changed(stamp));
  EXPECT_FALSE(model::categories_changed(stamp));
}

TEST_F(CategoryTest, TypeTexts) {
  // Commas, semicolons and both kinds of space separate types; a leading "*." or "." is dropped,
  // while a trailing star stays. The hex escape ends at "w" because that is no hex digit; a word
  // starting with a to f would be read into it.
  const std::string typed = "*.MP4, .mkv;R0*  \xE3\x80\x80webm";  // with an ideographic space
  EXPECT_EQ(model::parse_types(typed), (std::vector<std::string>{"mp4", "mkv", "r0*", "webm"}));
  EXPECT_EQ(categories::normalize_types(typed), "MP4 mkv R0* webm");
  EXPECT_EQ(model::upper_list({"mp4", "r0*"}), "MP4 R0*");
}

TEST_F(CategoryTest, Folders) {
  const std::filesystem::path base = "/home/u/Downloads";
  model::set_custom({{1, "My: stuff", "", std::nullopt}, {2, "Own", "", "/data/own"}});
  struct Case {
    const char* name;
    Category category;
    model::CategoryDirs dirs;
    std::filesystem::path folder;
  };
  // The order of choice is the category's own folder, then its name under General's folder, then
  // its name under `base`. The spaces around /mnt/music are trimmed, and the colon in "My: stuff"
  // becomes "_". An unknown custom id gets the base folder itself.
  const Case cases[] = {
      {"General", Category(), {}, base},
      {"Music", Category(Tag::Music), {}, base / "Music"},
      {"Music under General's folder",
       Category(Tag::Music),
       {{"General", "/mnt/dl"}},
       "/mnt/dl/Music"},
      {"Music's own folder", Category(Tag::Music), {{"Music", " /mnt/music "}}, "/mnt/music"},
      {"custom, sanitized name", Category::custom(1), {}, base / "My_ stuff"},
      {"custom with its own folder", Category::custom(2), {{"General", "/mnt/dl"}}, "/data/own"},
      {"unknown custom id", Category::custom(7), {}, base},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(model::category_folder(c.category, base, c.dirs), c.folder);
  }
}

TEST_F(CategoryTest, JsonForms) {
  struct Case {
    const char* text;
    std::optional<Category> category;  // none: the read fails
  };
  // A built-in is a bare string in its exact case; a custom one is an object with the single key
  // "Custom" and an id that is not negative.
  const Case cases[] = {
      {R"("Video")", Category(Tag::Video)}, {R"({"Custom": 2})", Category::custom(2)},
      {R"("video")", std::nullopt},         {R"("Custom")", std::nullopt},
      {R"({"Custom": -1})", std::nullopt},  {R"({"Custom": 1, "Other": 2})", std::nullopt},
      {R"({"Video": null})", std::nullopt}, {R"(5)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    kiln_json::Reader r(c.text);
    Category read;
    // read_category may succeed on the front of the text, so at_end is needed to refuse anything
    // after it.
    const bool ok = model::read_category(r, read) && r.at_end();
    ASSERT_EQ(ok, c.category.has_value()) << r.error();
    if (!ok) continue;
    EXPECT_EQ(read, *c.category);
    std::string out;
    kiln_json::Writer w(out);
    model::write_category(w, read);
    // Both sides are parsed before comparing, so spacing in the written text does not matter.
    EXPECT_EQ(nlohmann::json::parse(out), nlohmann::json::parse(c.text));
  }
}

TEST_F(CategoryTest, Deleting) {
  std::vector<BuiltinEdit> builtins{{Category(Tag::Music), "Tunes", std::nullopt, false}};
  std::vector<CustomCategory> customs{{1, "A", "a", std::nullopt}, {2, "B", "b", std::nullopt}};
  // General and Torrents cannot be deleted, and the refusal is a false return.
  EXPECT_FALSE(categories::delete_category(builtins, customs, Category()));
  EXPECT_FALSE(categories::delete_category(builtins, customs, Category(Tag::Torrents)));
  // A deleted built-in keeps its edit, so it stays deleted with its name.
  EXPECT_TRUE(categories::delete_category(builtins, customs, Category(Tag::Music)));
  // Video had no edit so far; deleting it adds one with neither name nor types.
  EXPECT_TRUE(categories::delete_category(builtins, customs, Category(Tag::Video)));
  EXPECT_EQ(builtins,
            (std::vector<BuiltinEdit>{{Category(Tag::Music), "Tunes", std::nullopt, true},
                                      {Category(Tag::Video), std::nullopt, std::nullopt, true}}));
  EXPECT_TRUE(categories::delete_category(builtins, customs, Category::custom(1)));
  EXPECT_FALSE(categories::delete_category(builtins, customs, Category::custom(1)));
  EXPECT_EQ(customs, (std::vector<CustomCategory>{{2, "B", "b", std::nullopt}}));

  model::set_custom(customs);
  model::publish_builtin(builtins);
  EXPECT_EQ(Category::of("a.mp3"), Category());
  // Built-ins come first and custom categories after them. General is not among the named ones,
  // and the deleted Music and Video are gone.
  EXPECT_EQ(Category::named(),
            (std::vector<Category>{Category(Tag::Compressed), Category(Tag::Documents),
                                   Category(Tag::Programs), Category(Tag::Torrents),
                                   Category::custom(2)}));
}

TEST_F(CategoryTest, ApplyingAnEditorsResult) {
  const std::filesystem::path base = "/home/u/Downloads";
  struct Case {
    const char* name;
    categories::Edited result;
    Category made;
    std::vector<BuiltinEdit> builtins;
    std::vector<CustomCategory> customs;
    model::CategoryDirs dirs;
  };
  // The ids leave a gap on purpose of the first case: the largest is 4, so the new category gets
  // 5, and 2 and 3 stay unused.
  const std::vector<CustomCategory> start{{1, "A", "a", std::nullopt}, {4, "B", "b", "/b"}};
  // An Edited holds name, types, folder and the category being edited, with none meaning a new
  // one. Folders are compared and stored without a final slash, so /home/u/Downloads/A2/ equals
  // the default for "A2" and is not kept. Types of a built-in are compared without regard to case.
  const Case cases[] = {
      {"a new category takes the next id after the largest",
       {"New", "mp4 MKV", "/data/new", std::nullopt},
       Category::custom(5),
       {},
       {start[0], start[1], {5, "New", "mp4 MKV", "/data/new"}},
       {}},
      {"a custom one is renamed and loses a folder equal to its default",
       {"A2", "x", "/home/u/Downloads/A2/", Category::custom(1)},
       Category::custom(1),
       {},
       {{1, "A2", "x", std::nullopt}, start[1]},
       {}},
      {"a built-in given its shipped name and types keeps no edit",
       {"Music", "MP3 WAV WMA MPA RAM RA AAC AIF M4A TSA", "", Category(Tag::Music)},
       Category(Tag::Music),
       {},
       start,
       {}},
      {"a built-in keeps only what differs, and its own folder",
       {"Tunes", "mp3 wav wma mpa ram ra aac aif m4a tsa", "/mnt/music/", Category(Tag::Music)},
       Category(Tag::Music),
       {{Category(Tag::Music), "Tunes", std::nullopt, false}},
       start,
       {{"Music", "/mnt/music"}}},
      {"General keeps its name and types; only the folder is stored",
       {"Other", "zzz", "/mnt/all", Category()},
       Category(),
       {},
       start,
       {{"General", "/mnt/all"}}},
      {"an unknown custom id changes nothing",
       {"X", "x", "/x", Category::custom(9)},
       Category::custom(9),
       {},
       start,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // apply changes the process-wide table, so without this a case would see what the one before
    // it left.
    clear();
    std::vector<BuiltinEdit> builtins;
    std::vector<CustomCategory> customs = start;
    model::CategoryDirs dirs;
    EXPECT_EQ(categories::apply(builtins, customs, dirs, c.result, base), c.made);
    EXPECT_EQ(builtins, c.builtins);
    EXPECT_EQ(customs, c.customs);
    EXPECT_EQ(dirs, c.dirs);
    // What was stored is what the lookups now see.
    EXPECT_EQ(model::custom(5).has_value(), !c.result.category.has_value());
  }
}

}  // namespace
