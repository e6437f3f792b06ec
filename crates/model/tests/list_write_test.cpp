// Writing the list with its copies, and loading it back when some of them are damaged.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"
#include "skerrydownloadmanager/store/saver.hpp"

namespace {

namespace fs = std::filesystem;
namespace store = skerrydownloadmanager::store;
namespace model = skerrydownloadmanager::model;

// A list whose next_id tells which save it came from.
std::string list_bytes(const fs::path& list, std::uint64_t marker) {
  auto url = jvr_engine::url::Url::parse("https://example.com/a.zip").value();
  std::vector<model::Item> items{
      model::Item::make(1, url, "/d/a.zip", model::Category(model::Category::Tag::Compressed))};
  return store::encode(list, marker, items, std::nullopt, store::SettingsRecord{}, {}).value();
}

std::vector<fs::path> set_aside(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with("downloads.json.corrupt-"))
      out.push_back(e.path());
  }
  return out;
}

unsigned mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

void age(const fs::path& p, std::chrono::seconds by) {
  fs::last_write_time(p, fs::file_time_type::clock::now() - by);
}

class ListWriteTest : public testing::Test {
 protected:
  jvr_test::TempDir dir;
  fs::path list = dir / "downloads.json";
  fs::path bak = store::backup_path(list);
  fs::path gen1 = store::generation_path(list, 1);
  fs::path gen2 = store::generation_path(list, 2);
};

TEST_F(ListWriteTest, CopyNames) {
  EXPECT_EQ(bak.filename(), "downloads.json.bak");
  EXPECT_EQ(gen1.filename(), "downloads.json.1.bak");
  EXPECT_EQ(gen2.filename(), "downloads.json.2.bak");
  EXPECT_EQ(store::corrupt_path(list, 1765000000).filename(), "downloads.json.corrupt-1765000000");
  EXPECT_EQ(store::corrupt_path(list, -5).filename(), "downloads.json.corrupt-0");
}

// Each of the four files damaged or missing in turn: the newest readable one loads, and a
// damaged list file is set aside exactly once.
TEST_F(ListWriteTest, RecoveryMatrix) {
  enum class State { Good, Damaged, Missing };
  struct Case {
    State list, bak, gen1, gen2;
    std::uint64_t loaded;  // the marker of the file that loads; 1 (defaults) when none
  };
  using enum State;
  const Case cases[] = {
      {Good, Good, Good, Good, 40},
      {Damaged, Good, Good, Good, 30},
      {Missing, Good, Good, Good, 30},
      {Damaged, Damaged, Good, Good, 20},
      {Damaged, Missing, Good, Good, 20},
      {Missing, Damaged, Damaged, Good, 10},
      {Damaged, Missing, Missing, Good, 10},
      {Damaged, Damaged, Damaged, Damaged, 1},
      {Missing, Missing, Missing, Missing, 1},
      {Good, Damaged, Damaged, Damaged, 40},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(n++));
    for (const auto& e : fs::directory_iterator(dir.path()))
      fs::remove(e.path());
    auto place = [&](const fs::path& p, State s, std::uint64_t marker) {
      if (s == Good) jvr_test::write_file(p, list_bytes(list, marker));
      // Cut short, as a crash in the middle of a plain write leaves it.
      if (s == Damaged) jvr_test::write_file(p, list_bytes(list, marker).substr(0, 100));
    };
    place(list, c.list, 40);
    place(bak, c.bak, 30);
    place(gen1, c.gen1, 20);
    place(gen2, c.gen2, 10);

    auto loaded = store::load_from(list);
    EXPECT_EQ(loaded.next_id, c.loaded);
    EXPECT_EQ(loaded.items.size(), c.loaded == 1 ? 0u : 1u);
    const auto aside = set_aside(dir.path());
    if (c.list == Damaged) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_FALSE(fs::exists(list));
      EXPECT_EQ(mode_of(aside[0]), 0600u);
    } else {
      EXPECT_TRUE(aside.empty());
    }
    EXPECT_FALSE(store::blocked_reason(list));
  }
}

TEST_F(ListWriteTest, EveryCopyIsPrivate) {
  ASSERT_TRUE(store::write(list, list_bytes(list, 1)));
  ASSERT_TRUE(store::write(list, list_bytes(list, 2)));
  for (const auto& p : {list, bak, gen1}) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_EQ(mode_of(p), 0600u);
  }
  // Copies left readable by others (by an older program) are made private at the next save.
  fs::permissions(bak, fs::perms(0644));
  age(gen1, std::chrono::hours(1));
  ASSERT_TRUE(store::write(list, list_bytes(list, 3)));
  for (const auto& p : {bak, gen1, gen2}) {
    SCOPED_TRACE(p.filename().string());
    EXPECT_EQ(mode_of(p), 0600u);
  }
}

TEST_F(ListWriteTest, CopiesFollowTheSaves) {
  ASSERT_TRUE(store::write(list, list_bytes(list, 1)));
  EXPECT_FALSE(fs::exists(bak));  // nothing to copy yet
  ASSERT_TRUE(store::write(list, list_bytes(list, 2)));
  EXPECT_EQ(store::load_from(bak).next_id, 1u);
  EXPECT_EQ(store::load_from(gen1).next_id, 1u);  // no first generation yet: it is made

  // Two saves within 600 s: .bak holds the content before the second, .1.bak is unchanged.
  ASSERT_TRUE(store::write(list, list_bytes(list, 3)));
  EXPECT_EQ(store::load_from(bak).next_id, 2u);
  EXPECT_EQ(store::load_from(gen1).next_id, 1u);
  EXPECT_FALSE(fs::exists(gen2));

  // A generation's age counts from its making, not from when its content was first saved.
  age(list, std::chrono::hours(2));
  fs::remove(gen1);
  ASSERT_TRUE(store::write(list, list_bytes(list, 34)));
  ASSERT_TRUE(store::write(list, list_bytes(list, 33)));
  EXPECT_FALSE(fs::exists(gen2));

  // An old first generation rotates into the second.
  age(gen1, std::chrono::seconds(700));
  ASSERT_TRUE(store::write(list, list_bytes(list, 4)));
  EXPECT_EQ(store::load_from(gen1).next_id, 33u);
  EXPECT_EQ(store::load_from(gen2).next_id, 3u);

  // Old but equal to the current file: no rotation.
  jvr_test::write_file(gen1, jvr_test::read_file(list));
  age(gen1, std::chrono::seconds(700));
  ASSERT_TRUE(store::write(list, list_bytes(list, 5)));
  EXPECT_EQ(store::load_from(gen2).next_id, 3u);

  // A modification time in the future: rotation.
  fs::last_write_time(gen1, fs::file_time_type::clock::now() + std::chrono::hours(1));
  ASSERT_TRUE(store::write(list, list_bytes(list, 6)));
  EXPECT_EQ(store::load_from(gen1).next_id, 5u);
  EXPECT_EQ(store::load_from(gen2).next_id, 4u);
}

TEST_F(ListWriteTest, ADamagedCurrentFileMakesNoCopies) {
  ASSERT_TRUE(store::write(list, list_bytes(list, 1)));
  ASSERT_TRUE(store::write(list, list_bytes(list, 2)));
  jvr_test::write_file(list, "{ damaged");
  ASSERT_TRUE(store::write(list, list_bytes(list, 3)));
  EXPECT_EQ(store::load_from(bak).next_id, 1u);
  EXPECT_EQ(store::load_from(list).next_id, 3u);
}

// What can hold no list goes aside to a free `.bad` name, the run starts from the copy and its
// own list is saved in the place: no change of the run is lost to it.
TEST_F(ListWriteTest, WhatCanHoldNoListIsSetAsideAndTheRunsListIsSaved) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* told;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "a folder, not a file,"},
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "a FIFO, not a file,"},
      {"a device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       "a device, not a file,"},
      {"larger than any list",
       [](const fs::path& p) {
         jvr_test::write_file(p, "");
         fs::resize_file(p, kiln_os::bound::kList + 1);
       },
       "larger than 768 MiB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    // One set aside by an earlier run stays where it is.
    jvr_test::write_file(dir / "downloads.json.bad", "an earlier run's");
    c.plant(list);
    jvr_test::write_file(bak, list_bytes(list, 30));
    const auto loaded = store::load_from(list);
    EXPECT_EQ(loaded.next_id, 30u);
    ASSERT_TRUE(loaded.recovery);
    EXPECT_EQ(*loaded.recovery, std::string("downloads.json was ") + c.told +
                                    " and is kept as downloads.json.bad.2; the list was loaded "
                                    "from its copy downloads.json.bak.");
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "downloads.json.bad.2")));
    EXPECT_EQ(jvr_test::read_or_empty(dir / "downloads.json.bad"), "an earlier run's");
    ASSERT_TRUE(store::write(list, list_bytes(list, 31)));
    EXPECT_EQ(store::load_from(list).next_id, 31u);
  }
}

// A newer program's list, readable or not as this version's, is kept as it is and saving is
// refused with a sentence that says why.
TEST_F(ListWriteTest, ANewerVersionIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t loaded;
  };
  const Case cases[] = {
      {"reads as this version", R"({"version": 3, "next_id": 50, "items": []})", 50},
      {"does not read", R"({"version": 3, "next_id": 50, "items": [{"new": "form"}]})", 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    const fs::path newer = folder / "downloads.json";
    jvr_test::write_file(newer, c.text);
    jvr_test::write_file(store::backup_path(newer), list_bytes(newer, 30));
    EXPECT_EQ(store::load_from(newer).next_id, c.loaded);
    auto bytes = store::encode(newer, 51, {}, std::nullopt, store::SettingsRecord{}, {});
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message,
              "the download list was saved by a newer version of JVR; not overwriting it");
    EXPECT_EQ(jvr_test::read_file(newer), c.text);
    EXPECT_TRUE(set_aside(folder.path()).empty());
  }
}

// Several MiB of items, as a long list saved by the program holds.
std::vector<model::Item> long_list() {
  auto url = jvr_engine::url::Url::parse("https://example.com/files/archive.zip").value();
  std::vector<model::Item> items;
  for (std::uint64_t id = 1; id <= 1000; ++id) {
    auto item = model::Item::make(id, url, "/d/archive-" + std::to_string(id) + ".zip",
                                  model::Category(model::Category::Tag::Compressed));
    for (int line = 0; line < 50; ++line)
      item.note("Connection " + std::to_string(line % 16 + 1) + ": received 4.2 MB in 1.9 s");
    items.push_back(std::move(item));
  }
  return items;
}

// The saver writes a list while it is still being encoded; the file changes only when the whole
// of it is written, and an encoding that fails on the way leaves the file as it was.
TEST_F(ListWriteTest, AListWrittenWhileItIsEncodedLandsWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::function<void(std::vector<model::Item>&, const fs::path&)> spoil;
    std::optional<std::string> error;
  };
  const std::vector<Case> cases{
      {"every item written", [](auto&, const auto&) {}, std::nullopt},
      {"the last item cannot be written",
       [](auto& items, const auto&) { items.back().dest = fs::path("/d/\xff.zip"); },
       "path contains invalid UTF-8 characters"},
      {"the list is refused",
       [](auto&, const fs::path& at) {
         jvr_test::write_file(at, R"({"version": 3, "next_id": 50, "items": []})");
         (void)store::load_from(at);
       },
       std::string(store::kNewerVersion)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir folder;
    const fs::path at = folder / "downloads.json";
    ASSERT_TRUE(store::write(at, list_bytes(at, 1)));
    auto items = long_list();
    c.spoil(items, at);
    const std::string before = jvr_test::read_file(at);
    auto saver = store::Saver::writing(
        "list saver", [](const fs::path& p, const auto& bytes) { return store::write(p, bytes); });
    store::ItemCache cache;
    const auto queued =
        store::encode_to(saver, cache, at, 2, items, std::nullopt, store::SettingsRecord{}, {});
    saver.flush();
    const auto outcome = saver.outcome();
    if (!c.error) {
      ASSERT_TRUE(queued) << queued.error().message;
      EXPECT_EQ(outcome, (store::Saver::Outcome{std::nullopt, *queued}));
      const auto whole = store::encode(at, 2, items, std::nullopt, store::SettingsRecord{}, {});
      ASSERT_TRUE(whole);
      EXPECT_GT(whole->size(), std::size_t{3} << 20);
      EXPECT_TRUE(jvr_test::read_file(at) == *whole);
      EXPECT_EQ(jvr_test::read_file(store::backup_path(at)), before);
    } else {
      ASSERT_FALSE(queued);
      EXPECT_EQ(queued.error().message, *c.error);
      EXPECT_EQ(outcome, std::nullopt) << "the owner reports the failure, not the saver";
      EXPECT_TRUE(jvr_test::read_file(at) == before);
    }
    // No temporary file is left behind.
    for (const auto& entry : fs::directory_iterator(folder.path())) {
      const auto name = entry.path().filename().string();
      EXPECT_TRUE(name == "downloads.json" || name == "downloads.json.bak" ||
                  name == "downloads.json.1.bak")
          << name;
    }
  }
}

TEST_F(ListWriteTest, WriteMakesTheFolder) {
  const fs::path nested = dir / "a" / "b" / "downloads.json";
  ASSERT_TRUE(store::write(nested, list_bytes(nested, 1)));
  EXPECT_EQ(store::load_from(nested).next_id, 1u);
}

}  // namespace
