/*
 * Checks how the download list is encoded, parsed and loaded from disk, including the repairs and
 * clean-up a load does beside the list and its downloads. A list built in code is held against a
 * golden file in both directions, and smaller lists are spliced together as JSON text around paths
 * in a temporary folder. Parsing works on bytes alone, while loading also looks at backups, resume
 * states and the downloaded files, so those tests set up the folder first. The item cache is
 * tested against a plain encoding of the same data, which serves as the reference.
 */
#include "skerrydownloadmanager/store/list_file.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "address.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace store = skerrydownloadmanager::store;
namespace model = skerrydownloadmanager::model;
namespace queue = skerrydownloadmanager::queue;
using jvr_engine::url::Url;
using model::Category;

std::string golden(const char* name) {
  return jvr_test::read_file(fs::path(MODEL_TEST_DATA) / name);
}

using model_test::url;

// The list of the golden file, built field by field.
struct GoldenList {
  // The members match what encode takes. Tests that need a variation change a copy of their own,
  // so the golden values stay as the constructor sets them.
  std::vector<model::Item> items;
  std::vector<queue::Queue> queues;
  std::optional<skerrydownloadmanager::list::Layout> columns;
  store::SettingsRecord settings = store::SettingsRecord::defaults();

  GoldenList() {
    auto fresh = model::Item::make(1, url("https://example.com/files/report.pdf"),
                                   "/home/u/Downloads/Documents/report.pdf",
                                   Category(Category::Tag::Documents));
    // A fixed text, so the encoded bytes do not vary with the time of the run.
    fresh.added = "Dec 16 03:00:00 2026";
    items.push_back(fresh);

    // Starts from an empty item and fills its members one by one, so that the golden file shows
    // where each of them is written. A new member of the record belongs here and in the golden
    // file together.
    model::Item full;
    full.id = 7;
    full.url = url("https://cdn.example.org/v/clip.mp4?sig=abc");
    full.file_name = "clip.mp4";
    full.dest = "/home/u/Downloads/Video/clip.mp4";
    full.size = 1048576;
    full.downloaded = 524288;
    full.status = model::Status::Error;
    full.category = Category::custom(3);
    // The quotes and the line break have to be escaped in JSON, so this text also covers the
    // escaping of strings.
    full.description = "a \"quoted\" note\nsecond line";
    full.last_try = "Dec 15 22:10:05 2026";
    full.error = "the server refused the request";
    full.resumable = true;
    // Sha256 gives 32 bytes, hence a vector of 32 equal ones.
    full.checksum = jvr_engine::verify::Hash{jvr_engine::verify::Algo::Sha256,
                                             std::vector<std::uint8_t>(32, 0xab)};
    full.added = "Dec 14 08:00:00 2026";
    full.own_limit = 65536;
    full.video = model::VideoSpec{
        "bv*+ba/b",
        {{"en", "de"}, true, false},
        {"/home/u/Downloads/Video/clip.f137.mp4", "/home/u/Downloads/Video/clip.f140.m4a"},
        true};
    full.torrent =
        skerrydownloadmanager::torrents::TorrentSpec{"0123456789abcdef0123456789abcdef01234567",
                                                     std::vector<std::uint64_t>{0, 2},
                                                     "/home/u/Downloads/Torrents/set",
                                                     99,
                                                     3600,
                                                     std::nullopt,
                                                     true,
                                                     false};
    // Set, though nothing in it is filled in: a spec that is present with its defaults differs
    // from one that is absent.
    full.gallery = model::GallerySpec{};
    // The second line holds letters outside ASCII, so the golden file also pins how such text is
    // written.
    full.log = {{1765000000, "Added from the browser"}, {1765000060, "Connection 1: é ünïcode"}};
    full.name_from_url = true;
    full.number_at_start = true;
    full.package = model::PackageTag{4, "holiday", true, false};
    full.group = 7;
    full.server = skerrydownloadmanager::whereis::Seen{"2001:db8::1", 12, false, "Cloudflare"};
    full.direct = true;
    full.remote = model::RemoteSpec{2, std::nullopt, "/home/u/Downloads/cloud", "My clip"};
    full.rename_on_complete = "clip final.mp4";
    full.preexisting_folder = true;
    full.moved_away = true;
    full.referer = "https://example.org/page";
    full.page = "https://example.org/gallery";
    full.file_url = url("https://media.example.org/clip.mp4");
    full.written_files = std::vector<fs::path>{"/home/u/Downloads/Video/clip.mp4",
                                               "/home/u/Downloads/Video/clip.en.vtt"};
    full.debrid_items = {{2, 11}, {2, 12}};
    items.push_back(full);

    auto main = queue::Queue::make("Main download queue", false);
    // The queue refers to its downloads by id, and these are the ids of the two items above.
    main.items = {1, 7};
    auto sync = queue::Queue::make("Synchronization queue", true);
    sync.files_at_once = 2;
    auto& s = sync.schedule;
    s.start_on_startup = true;
    s.start_at = queue::TimeOfDay{23, 30, 0};
    s.days = {false, true, true, true, true, true, false};
    s.stop_at = queue::TimeOfDay{6, 0, 15};
    s.retries = 3;
    s.once = queue::Date{2027, 1, 31};
    s.open_when_done = "/home/u/done.txt";
    s.hang_up = true;
    s.exit_when_done = true;
    s.turn_off = queue::TurnOff::Hibernate;
    s.force_close = true;
    s.wake = true;
    queues = {main, sync};

    // The trailing empty member leaves status_fits unset, while the sort is set to column 1.
    columns = skerrydownloadmanager::list::Layout{
        {0, 1, 2, 3}, {120.0f, 80.5f, 60.0f, 60.0f}, {true, true, false, true}, {{1, true}}, {}};
    settings.language = "en";
    settings.max_connections = 6;
    settings.auto_types = "ZIP RAR";
    settings.browsers = {{"Mozilla Firefox", true}};
    // Their defaults follow the administrator flag of the machine.
    settings.torrent_incoming = true;
    settings.torrent_upnp = true;
  }

  // The next id is 8, one above the highest id in the list. A failed encoding throws from value()
  // and so fails the calling test.
  std::string encode(const fs::path& list) const {
    return store::encode(list, 8, items, columns, settings, queues).value();
  }
};

// GoogleTest builds a new fixture for each test, so no test sees the files of another. The folder
// is declared before the path because the path is made from it. Nothing creates the list file
// itself: a test that needs one writes it.
class ListFileTest : public testing::Test {
 protected:
  jvr_test::TempDir dir;
  fs::path list = dir / "downloads.json";
};

// The golden file pins the key order of the list, its items (a fresh one and one with every
// member) and its queues.
TEST_F(ListFileTest, EncodesTheGoldenList) {
  // The list lies in a temporary folder whose path is not in the golden text, so the equality also
  // shows that the list's own place leaves no trace in the bytes.
  EXPECT_EQ(GoldenList().encode(list), golden("list_golden.json"));
}

TEST_F(ListFileTest, ReadAndWrittenBackIsByteIdentical) {
  const auto text = golden("list_golden.json");
  auto parsed = store::parse_bytes(text);
  ASSERT_TRUE(parsed) << parsed.error();
  auto again = store::encode(list, parsed->next_id, parsed->items, parsed->columns,
                             parsed->settings, parsed->queues);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, text);

  // Equal bytes alone would not notice two members that reader and writer both swap, so the parsed
  // records are also compared with those built in code.
  const GoldenList built;
  ASSERT_EQ(parsed->items.size(), built.items.size());
  for (std::size_t i = 0; i < built.items.size(); ++i) {
    EXPECT_TRUE(parsed->items[i].same_record(built.items[i])) << "item " << i;
  }
  EXPECT_EQ(parsed->queues, built.queues);
}

// The reader takes room for a list's items from the size of its first few, and reads every log
// in one shared room: lists whose first items are larger or smaller than the rest read back
// whole and in order, each item with its own lines. A list of a MiB or more is read where the
// page cache holds it.
TEST_F(ListFileTest, ListsOfItemsOfMixedSizesReadBackWhole) {
  // The predicate picks by id which items get a long log. With 200 items, the limit of 16 puts the
  // change of size early in the list, after the items an estimate would be drawn from.
  const struct {
    const char* name;
    std::function<bool(std::uint64_t)> logged;
  } cases[] = {
      {"large items first", [](std::uint64_t id) { return id <= 16; }},
      {"small items first", [](std::uint64_t id) { return id > 16; }},
      {"every other item large", [](std::uint64_t id) { return id % 2 == 0; }},
      {"all large, over a MiB", [](std::uint64_t) { return true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<model::Item> items;
    for (std::uint64_t id = 1; id <= 200; ++id) {
      const auto name = "f" + std::to_string(id);
      auto item = model::Item::make(id, url("https://example.com/" + name), "/d/" + name,
                                    Category(Category::Tag::General));
      if (c.logged(id)) {
        // The count runs from 40 to 50, as id 11 gives 40 and id 21 gives 50, so neighbouring logs
        // differ in length and a line credited to the wrong item shows up in the comparison.
        const int lines = 40 + static_cast<int>(id % 11);
        for (int line = 0; line < lines; ++line) {
          item.note("Connection " + std::to_string(line) + " of item " + std::to_string(id) +
                    ": received 4.2 MB in 1.9 s");
        }
      }
      items.push_back(std::move(item));
    }
    const auto text =
        store::encode(list, 201, items, std::nullopt, store::SettingsRecord::defaults(), {})
            .value();
    auto parsed = store::parse_bytes(text);
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(parsed->items[i].same_record(items[i])) << "item " << i;

    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before it is loaded below.
    std::ofstream(list, std::ios::binary | std::ios::trunc) << text;
    // The case is picked by the text of its name, so renaming it would drop this check. The size
    // is asserted because a shorter log line or a more compact layout could bring the text under a
    // MiB, and the case would then no longer cover large files.
    if (std::string_view(c.name).contains("MiB")) {
      ASSERT_GT(text.size(), std::size_t{1} << 20);
    }
    const auto loaded = store::load_from(list);
    // No recovery means the list itself was read, and not one of its copies.
    EXPECT_FALSE(loaded.recovery);
    ASSERT_EQ(loaded.items.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
      EXPECT_TRUE(loaded.items[i].same_record(items[i])) << "loaded item " << i;
  }
}

TEST_F(ListFileTest, ParseRulesOfTheTopObject) {
  struct Case {
    const char* name;
    std::string text;
    const char* error_start;  // empty: it parses
  };
  // The two rows with bad columns differ in kind. A 3 is valid JSON that can be passed over, so
  // the list survives without its columns. Broken syntax leaves no certain end of the value, so
  // the whole list is refused. Several rows that parse have no version, so that member may be
  // absent.
  const Case cases[] = {
      {"byte-order mark", "\xEF\xBB\xBF{\"next_id\": 3, \"items\": []}", ""},
      {"members in any order, unknown skipped",
       R"({"items": [], "later": {"x": [1]}, "next_id": 1, "version": 2})", ""},
      {"missing next_id", R"({"version": 2, "items": []})", "missing field `next_id`"},
      {"missing items", R"({"next_id": 1})", "missing field `items`"},
      {"repeated key", R"({"next_id": 1, "items": [], "next_id": 2})", "duplicate field `next_id`"},
      {"trailing text", R"({"next_id": 1, "items": []} x)", "trailing characters"},
      {"repeated key inside settings",
       R"({"next_id": 1, "items": [], "settings": {"max_connections": 1, "max_connections": 2}})",
       "duplicate"},
      {"columns of a wrong kind cost only the columns",
       R"({"next_id": 1, "items": [], "columns": 3})", ""},
      {"broken JSON inside columns", R"({"next_id": 1, "items": [], "columns": {"order": [1,}})",
       "expected value"},
      {"bad queue",
       R"({"next_id": 1, "items": [], "queues": [{"name": "q", "items": [], "sync": false}]})",
       "missing field `files_at_once`"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = store::parse_bytes(c.text);
    if (*c.error_start == '\0') {
      EXPECT_TRUE(parsed) << parsed.error();
    } else {
      ASSERT_FALSE(parsed);
      // Only the start is compared, which leaves the place at the end of the message out of the
      // table.
      EXPECT_TRUE(parsed.error().starts_with(c.error_start)) << parsed.error();
    }
  }
}

TEST_F(ListFileTest, NothingToLoadGivesTheDefaults) {
  // The fixture has written nothing, so neither the list nor a copy of it exists. That is an
  // ordinary first start and gives usable defaults, with ids counting from 1.
  auto loaded = store::load_from(list);
  EXPECT_TRUE(loaded.items.empty());
  EXPECT_TRUE(loaded.queues.empty());
  EXPECT_FALSE(loaded.columns);
  EXPECT_EQ(loaded.next_id, 1u);
  EXPECT_EQ(loaded.settings, store::SettingsRecord::defaults());
  EXPECT_FALSE(store::blocked_reason(list));
}

TEST_F(ListFileTest, LoadFixesUpOldForms) {
  // The text has no version and a next_id of 0, and its first row was saved while the download was
  // running. The dest of that row lies in the temporary folder, where no such file exists, so it
  // cannot be taken for finished.
  jvr_test::write_file(list, R"({"next_id": 0, "items": [
    {"id": 1, "url": "https://a.example/x", "file_name": "x", "dest": ")" +
                                 (dir / "x").string() + R"(", "downloaded": 5,
     "status": "Downloading", "category": "General", "description": "", "referer": "https://r.example/"},
    {"id": 2, "url": "https://a.example/y", "file_name": "y", "dest": "/nowhere/y", "downloaded": 9,
     "size": 9, "status": "Complete", "category": "General", "description": ""}],
    "queues": [{"name": "q", "files_at_once": 1, "items": [], "sync": false}]})");
  auto loaded = store::load_from(list);
  ASSERT_EQ(loaded.items.size(), 2u);
  EXPECT_EQ(loaded.next_id, 1u);
  // Nothing is running straight after a load, so a row saved as Downloading comes back as Stopped.
  EXPECT_EQ(loaded.items[0].status, model::Status::Stopped);
  // A row read from the list holds no request of its own, yet its downloads send its referer;
  // nor a stream address when it is no video.
  EXPECT_FALSE(loaded.items[0].request.held());
  EXPECT_FALSE(loaded.items[0].file_url.held());
  EXPECT_EQ(loaded.items[0].sent_request().referer, "https://r.example/");
  // A complete row keeps its status although its dest names a folder this test never made.
  EXPECT_EQ(loaded.items[1].status, model::Status::Complete);
  // Without a version the file predates the queue change: one file at once becomes four.
  ASSERT_EQ(loaded.queues.size(), 1u);
  EXPECT_EQ(loaded.queues[0].files_at_once, 4u);

  // The same queue with version 2 keeps its one file at once. The version decides and not the
  // number, since a user may have chosen 1.
  jvr_test::write_file(list, R"({"version": 2, "next_id": 4, "items": [],
    "queues": [{"name": "q", "files_at_once": 1, "items": [], "sync": false}]})");
  EXPECT_EQ(store::load_from(list).queues[0].files_at_once, 1u);
}

TEST_F(ListFileTest, LoadBringsOldSettingsUpToDate) {
  constexpr std::string_view kFirstDefault =
      "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 MP4 "
      "MPA MPE MPEG MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT SITX TAR "
      "TIF TIFF WAV WMA WMV Z ZIP";
  // The cast in the loop is needed because tolower is undefined for a negative char.
  std::string lower(kFirstDefault);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Reordered, in lower case and with a word repeated, it is still the old default.
  const std::string shuffled = "zip  " + lower + " zip";
  struct Case {
    const char* name;
    std::string auto_types;
    std::string expected;
  };
  // The first row is still the old default as a set of words, so it is replaced by the current
  // one. A single added word makes the text the user's own, and it is kept to the letter.
  const Case cases[] = {
      {"an earlier default", shuffled,
       std::string(skerrydownloadmanager::settings::kDefaultAutoTypes)},
      {"one word added", std::string(kFirstDefault) + " XYZ", std::string(kFirstDefault) + " XYZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Parsing the spliced text first makes a slip in it fail here and not in the loader. The dump
    // is compact and has its keys in alphabetical order.
    const nlohmann::json file = nlohmann::json::parse(
        R"({"next_id": 1, "items": [], "settings": {"auto_types": ")" + c.auto_types +
        R"(", "browsers": [["Mozilla Firefox", false], ["Brave Browser", true]]}})");
    jvr_test::write_file(list, file.dump());
    const auto loaded = store::load_from(list);
    EXPECT_EQ(loaded.settings.auto_types, c.expected);
    const auto& browsers = loaded.settings.browsers;
    // The browsers in the file stay in front with their flags, even one that is switched off, and
    // those it lacks follow, switched on. The size is asserted first because the checks below
    // index up to 2.
    ASSERT_GE(browsers.size(), 3u);
    EXPECT_EQ(browsers[0], std::make_pair(std::string("Mozilla Firefox"), false));
    EXPECT_EQ(browsers[1], std::make_pair(std::string("Brave Browser"), true));
    EXPECT_EQ(browsers[2], std::make_pair(std::string("Apple Safari"), true));
    EXPECT_EQ(browsers.back(), std::make_pair(std::string("Zen Browser"), true));
  }
}

TEST_F(ListFileTest, LoadTakesTheProgressOfAnOwnedResumeState) {
  const fs::path dest = dir / "big.iso";
  jvr_engine::state::ResumeState state;
  state.url = url("https://a.example/big.iso");
  state.final_url = state.url;
  state.dest = dest;
  state.size = 1000;
  // Each segment holds its start, the position reached and its end. The first has 300 - 0 = 300
  // bytes and the second 600 - 500 = 100, which makes the 400 expected below.
  state.segments = {{0, 300, 500}, {500, 600, 1000}};
  ASSERT_TRUE(state.write(jvr_engine::state::state_path(dest)));

  // The rows say 0 bytes downloaded and give no size, so any other figure after the load must come
  // from the resume state.
  auto item_for = [&](std::string_view address, std::string_view status) {
    return std::string(R"({"id": 1, "url": ")") + std::string(address) +
           R"(", "file_name": "big.iso", "dest": ")" + dest.string() +
           R"(", "downloaded": 0, "status": ")" + std::string(status) +
           R"(", "category": "General", "description": ""})";
  };
  struct Case {
    const char* address;
    const char* status;
    std::uint64_t downloaded;
    std::optional<std::uint64_t> size;
  };
  // The state is taken just for the stopped row with the same address. Another address at the same
  // dest means the state belongs to a different download, and a complete row has no progress to
  // take over. Both then keep the 0 and the unknown size of the row.
  const Case cases[] = {
      {"https://a.example/big.iso", "Stopped", 400, 1000},
      {"https://other.example/big.iso", "Stopped", 0, std::nullopt},
      {"https://a.example/big.iso", "Complete", 0, std::nullopt},
  };
  // The state file is written once, before the loop, so a case added at the end finds it only if
  // the loads before it left it in place.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.status);
    jvr_test::write_file(
        list, R"({"version": 2, "next_id": 2, "items": [)" + item_for(c.address, c.status) + "]}");
    auto loaded = store::load_from(list);
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(loaded.items[0].downloaded, c.downloaded);
    EXPECT_EQ(loaded.items[0].size, c.size);
  }
}

// A file that is not a list (damaged, not a regular file, missing) is never waited on; the
// newest good copy is loaded and the sentence says which, or that the list starts empty.
TEST_F(ListFileTest, ARecoverySaysWhatWasLoadedAndWhy) {
  // An empty but valid list, recognisable by its next id alone.
  auto with_next = [](int next) {
    return R"({"version": 2, "next_id": )" + std::to_string(next) + R"(, "items": []})";
  };
  // In the order in which a load tries them: the list, then its copies from the newest to the
  // oldest.
  const fs::path copies[] = {list, store::backup_path(list), store::generation_path(list, 1),
                             store::generation_path(list, 2)};
  enum class Bad { Damaged, Fifo, Device, Folder, Missing };
  struct Case {
    const char* name;
    Bad bad;
    int bad_copies;  // the first n of the four files are bad, the rest good
    // Empty when no file is readable; the loaded list then has the default next id of 1.
    std::optional<std::uint64_t> next_id;
    std::string starts;
    std::string ends;
  };
  const Case cases[] = {
      {"main damaged", Bad::Damaged, 1, 11, "downloads.json was damaged (",
       "; the list was loaded from its copy downloads.json.bak."},
      {"main and .bak damaged", Bad::Damaged, 2, 12, "downloads.json was damaged (",
       "; the list was loaded from its copy downloads.json.1.bak."},
      {"three damaged", Bad::Damaged, 3, 13, "downloads.json was damaged (",
       "; the list was loaded from its copy downloads.json.2.bak."},
      {"all four damaged", Bad::Damaged, 4, std::nullopt, "downloads.json was damaged (",
       "; no copy of it could be read either, so the list starts empty."},
      {"a FIFO", Bad::Fifo, 1, 11,
       "downloads.json was a FIFO, not a file, and is kept as downloads.json.bad",
       "; the list was loaded from its copy downloads.json.bak."},
      {"a FIFO as .bak", Bad::Fifo, 2, 12, "downloads.json was a FIFO, not a file, and is kept",
       "; the list was loaded from its copy downloads.json.1.bak."},
      {"a device", Bad::Device, 1, 11, "downloads.json was a device, not a file, and is kept",
       "; the list was loaded from its copy downloads.json.bak."},
      {"a folder", Bad::Folder, 1, 11, "downloads.json was a folder, not a file, and is kept",
       "; the list was loaded from its copy downloads.json.bak."},
      {"missing", Bad::Missing, 1, 11, "downloads.json was missing",
       "; the list was loaded from its copy downloads.json.bak."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases leave copies and files set aside as .bad, which would change what the next
    // load finds. For the device case this removes the link and not /dev/zero.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    // A missing main file matches no branch below, so nothing is created for it.
    for (int i = 0; i < 4; ++i) {
      const fs::path& file = copies[i];
      if (i >= c.bad_copies) {
        // The number tells which file was loaded: the .bak gets 11, the first generation 12 and
        // the second 13.
        jvr_test::write_file(file, with_next(10 + i));
      } else if (c.bad == Bad::Damaged || (i > 0 && c.bad == Bad::Missing)) {
        // Cut off in the middle of a member, as an interrupted write would leave it.
        jvr_test::write_file(file, R"({"version": 2, "next_id": )");
      } else if (c.bad == Bad::Fifo) {
        // Nobody opens the other end, so a plain open for reading would block and the test would
        // hang.
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
      } else if (c.bad == Bad::Device) {
        // A link reaches a device without the rights that creating a device node needs. Reading it
        // to the end would never finish, as /dev/zero has no end.
        fs::create_symlink("/dev/zero", file);
      } else if (c.bad == Bad::Folder) {
        fs::create_directory(file);
      }
    }
    const auto loaded = store::load_from(list);
    ASSERT_TRUE(loaded.recovery);
    // Only the two ends are compared, because what is wrong with a damaged file is told in
    // between.
    EXPECT_TRUE(loaded.recovery->starts_with(c.starts)) << *loaded.recovery;
    EXPECT_TRUE(loaded.recovery->ends_with(c.ends)) << *loaded.recovery;
    EXPECT_EQ(loaded.next_id, c.next_id.value_or(1));
  }
  // With the copies gone too, a missing list is no loss. The case named missing above reported a
  // recovery because its copies were still there.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    fs::remove_all(entry.path());
  EXPECT_FALSE(store::load_from(list).recovery) << "a first start has nothing to tell";
}

// A download that finished after the last save is recognised by its whole file, so that a
// new start never fetches it again under another name.
TEST_F(ListFileTest, AFileThereAtItsFullSizeIsComplete) {
  // The state a finished run keeps until the list has it complete, and a stranger's.
  enum class State : std::uint8_t { None, Own, Unreadable };
  struct Case {
    const char* name;
    const char* status;
    std::uint64_t on_disk;
    // Whether a part file lies beside the download, which means the transfer had not ended.
    bool part;
    State state;
    bool size_listed;
    bool checksum;
    const char* expected;
  };
  // A row becomes complete when its size is known, from the list or from its own kept state, and
  // the file has that size. A part file, a state that cannot be read as its own, or a checksum
  // still to be verified each prevents it. One byte short, 999 of 1000, is enough to leave it
  // stopped.
  const Case cases[] = {
      {"running, whole file", "Downloading", 1000, false, State::None, true, false, "Complete"},
      {"stopped, whole file", "Stopped", 1000, false, State::None, true, false, "Complete"},
      {"short file", "Downloading", 999, false, State::None, true, false, "Stopped"},
      {"part file left", "Downloading", 1000, true, State::None, true, false, "Stopped"},
      {"another state file", "Stopped", 1000, false, State::Unreadable, true, false, "Stopped"},
      {"a check still to run", "Downloading", 1000, false, State::None, true, true, "Stopped"},
      {"size known only to its kept state", "Downloading", 1000, false, State::Own, false, false,
       "Complete"},
      {"size unknown", "Downloading", 1000, false, State::None, false, false, "Stopped"},
      {"kept state, short file", "Downloading", 999, false, State::Own, false, false, "Stopped"},
      {"complete, its state kept", "Complete", 1000, false, State::Own, true, false, "Complete"},
  };
  // Numbers the files, so that what one case leaves on disk does not reach the next.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dest = dir / ("done" + std::to_string(n++) + ".bin");
    const fs::path state = jvr_engine::state::state_path(dest);
    jvr_test::write_file(dest, std::string(c.on_disk, 'x'));
    // The part file is empty: that it exists is what counts, not what it holds.
    if (c.part) jvr_test::write_file(jvr_engine::naming::part_path(dest), "");
    if (c.state == State::Unreadable) jvr_test::write_file(state, "{}");
    // Made to belong to the row: the same address and dest as in the list below. Its size of 1000
    // is the one source of the size when the row lists none.
    if (c.state == State::Own) {
      jvr_engine::state::ResumeState kept;
      kept.url = *jvr_engine::url::Url::parse("https://a.example/f");
      kept.final_url = kept.url;
      kept.dest = dest;
      kept.size = 1000;
      ASSERT_TRUE(kept.write(state).has_value());
    }
    const std::string checksum =
        c.checksum ? R"(, "checksum": {"algo": "Md5", "value": "0123456789abcdef0123456789abcdef"})"
                   : "";
    const std::string size = c.size_listed ? R"("size": 1000, )" : "";
    // The row claims 10 bytes, so a downloaded count of 1000 after the load can only come from the
    // finished file.
    jvr_test::write_file(list, R"({"version": 2, "next_id": 2, "items": [{"id": 1,
      "url": "https://a.example/f", "file_name": "f", "dest": ")" +
                                   dest.string() + R"(", )" + size + R"("downloaded": 10,
      "status": ")" + c.status + R"(", "category": "General", "description": "")" +
                                   checksum + "}]}");
    const auto loaded = store::load_from(list);
    ASSERT_EQ(loaded.items.size(), 1u);
    EXPECT_EQ(model::to_string(loaded.items[0].status), c.expected);
    // Wrapped in a string_view because comparing two char pointers would compare addresses and not
    // text.
    if (std::string_view(c.expected) == "Complete") {
      EXPECT_EQ(loaded.items[0].size, 1000u);
      if (std::string_view(c.status) != "Complete") {
        EXPECT_EQ(loaded.items[0].downloaded, 1000u);
      }
      // Once the row is complete its state has served its purpose and is removed, also for a row
      // that was complete before the load.
      EXPECT_FALSE(fs::exists(state));
    } else {
      // A row that stays stopped keeps whatever state file was there, even an unreadable one.
      EXPECT_EQ(fs::exists(state), c.state != State::None);
    }
  }
}

// Writes cut by a kill leave temporary files that nothing renames; a load removes those of
// writers that are gone, beside the list and beside its downloads.
TEST_F(ListFileTest, LoadRemovesWhatCutWritesLeft) {
  // The id of a process that has already ended, so temporary files that carry it have no writer
  // left.
  const pid_t gone = jvr_test::ended_process_id();
  const fs::path downloads = dir / "downloads";
  fs::create_directory(downloads);
  const fs::path dest = downloads / "f.bin";
  const std::string tail = "." + std::to_string(gone) + "-2.kiln_tmp";
  const fs::path cut_list = dir / (".downloads.json" + tail);
  const fs::path cut_state = downloads / (".f.bin.jvr.json" + tail);
  // Process 1 runs for as long as the system does, so this file stands for a write still in
  // progress.
  const fs::path running = downloads / ".f.bin.jvr.json.1-2.kiln_tmp";
  for (const fs::path& p : {cut_list, cut_state, running})
    jvr_test::write_file(p, "");
  // The dest is what leads the load to the downloads folder, which is not the folder of the list.
  jvr_test::write_file(list, R"({"version": 2, "next_id": 2, "items": [{"id": 1,
      "url": "https://a.example/f", "file_name": "f.bin", "dest": ")" +
                                 dest.string() + R"(", "downloaded": 0, "status": "Stopped",
      "category": "General", "description": ""}]})");
  ASSERT_EQ(store::load_from(list).items.size(), 1u);
  EXPECT_FALSE(fs::exists(cut_list));
  EXPECT_FALSE(fs::exists(cut_state));
  EXPECT_TRUE(fs::exists(running)) << "its writer still runs";
}

TEST_F(ListFileTest, LoadRenamesLegacySideFiles) {
  struct Case {
    const char* name;
    bool legacy_part;
    bool new_state;
    bool renamed;
  };
  // The state is renamed whether or not a part file goes with it. A state under the new name is
  // never overwritten, so the legacy one then stays where it is.
  const Case cases[] = {
      {"both legacy files", true, false, true},
      {"only the legacy state", false, false, true},
      {"a new state file exists", true, true, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dest = dir / ("file" + std::to_string(n++) + ".bin");
    const fs::path legacy_state = dest.string() + ".tidewell.json";
    const fs::path legacy_part = dest.string() + ".tidewell.part";
    jvr_test::write_file(legacy_state, "legacy state");
    if (c.legacy_part) jvr_test::write_file(legacy_part, "legacy part");
    if (c.new_state) jvr_test::write_file(jvr_engine::state::state_path(dest), "new state");
    jvr_test::write_file(list, R"({"version": 2, "next_id": 2, "items": [{"id": 1,
      "url": "https://a.example/f", "file_name": "f", "dest": ")" +
                                   dest.string() + R"(", "downloaded": 0, "status": "Stopped",
      "category": "General", "description": ""}]})");
    // The result is ignored, as only the effect on the folder matters here.
    store::load_from(list);
    EXPECT_EQ(fs::exists(legacy_state), !c.renamed);
    if (c.renamed) {
      EXPECT_EQ(jvr_test::read_file(jvr_engine::state::state_path(dest)), "legacy state");
      // A part file appears under its new name just when there was a legacy one to rename.
      EXPECT_EQ(fs::exists(jvr_engine::naming::part_path(dest)), c.legacy_part);
    }
  }
}

TEST_F(ListFileTest, PrivateItemsAreNotWritten) {
  GoldenList g;
  // The first item has id 1, so the one left after encoding must be the item with id 7.
  g.items[0].request.edit().is_private = true;
  auto bytes = store::encode(list, 8, g.items, std::nullopt, g.settings, g.queues);
  ASSERT_TRUE(bytes);
  auto parsed = store::parse_bytes(*bytes);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->items.size(), 1u);
  EXPECT_EQ(parsed->items[0].id, 7u);
}

// A save keeps each item's bytes until the item is marked changed; what it writes is what
// encoding the whole list gives, whatever changed in between: the order, the items present and
// their privacy need no mark.
TEST_F(ListFileTest, KeptItemsGiveTheBytesOfAWholeEncoding) {
  GoldenList g;
  // Six plain items join the two golden ones, so the changes below have neighbours whose kept
  // bytes must stay right.
  for (std::uint64_t id = 20; id < 26; ++id) {
    auto item = model::Item::make(id, url("https://example.com/f/" + std::to_string(id)),
                                  "/home/u/Downloads/f" + std::to_string(id), Category{});
    item.note("Added");
    g.items.push_back(std::move(item));
  }
  struct Case {
    const char* what;
    std::function<void(std::vector<model::Item>&)> change;
    std::optional<std::size_t> marked;  // the changed item, by its place after the change
  };
  // The cases build on each other, since they share one list and one cache, and their order
  // matters. After the first item is gone, for example, the item with id 7 moves to place 0, and
  // the new item with id 40 pushes it back to 1.
  const std::vector<Case> cases = {
      {"nothing", [](auto&) {}},
      {"a status", [](auto& items) { items[0].status = model::Status::Complete; }, 0},
      {"a log line", [](auto& items) { items[3].note("Connection 1: closed"); }, 3},
      {"a path spelt otherwise",
       [](auto& items) { items[1].dest = "/home/u/Downloads//Video/clip.mp4"; }, 1},
      {"a torrent's folder spelt otherwise",
       [](auto& items) { items[1].torrent->folder = "/home/u/Downloads/Torrents//set"; }, 1},
      {"a video part", [](auto& items) { items[1].video->parts.pop_back(); }, 1},
      {"the first item gone", [](auto& items) { items.erase(items.begin()); }},
      {"a new first item",
       [](auto& items) {
         items.insert(items.begin(),
                      model::Item::make(40, url("https://example.com/new"), "/d/new", Category{}));
       }},
      {"a private first item", [](auto& items) { items[0].request.edit().is_private = true; }},
      {"it private no more", [](auto& items) { items[0].request.edit().is_private = false; }},
      {"an order reversed", [](auto& items) { std::ranges::reverse(items); }},
      {"two items with one id", [](auto& items) { items[2].id = items[3].id; }, 2},
      {"all but one gone", [](auto& items) { items.resize(1); }},
      {"none left", [](auto& items) { items.clear(); }},
  };
  store::ItemCache cache;
  for (const auto& c : cases) {
    c.change(g.items);
    // Marked after the change, by the id the item has now. In the case of two items with one id,
    // the mark therefore falls on the id they share.
    if (c.marked) cache.changed(g.items[*c.marked].id);
    // Encoded without the cache, so it shows what the list holds at this moment and serves as the
    // reference.
    const auto whole = store::encode(list, 8, g.items, g.columns, g.settings, g.queues);
    const auto kept = store::encode(cache, list, 8, g.items, g.columns, g.settings, g.queues);
    ASSERT_TRUE(whole && kept) << c.what;
    EXPECT_EQ(kept->joined(), *whole) << c.what;
    // The saver writes the pieces as they lie: the file holds the whole encoding.
    ASSERT_TRUE(store::write(list, *kept)) << c.what;
    EXPECT_EQ(jvr_test::read_file(list), *whole) << c.what;
    // What is gone is forgotten.
    EXPECT_LE(cache.size(), g.items.size()) << c.what;
  }

  // Items taken in ahead of the first save, a little at a time, are kept the same way.
  GoldenList fresh;
  store::ItemCache prepared;
  // With no time to spend, each call must still take in something, or the cache would never fill.
  // The limit of 100 rounds turns a lack of progress into a failed check and not an endless loop.
  for (int frame = 0; frame < 100 && prepared.size() < fresh.items.size(); ++frame)
    prepared.prepare(fresh.items, std::chrono::steady_clock::duration::zero());
  EXPECT_EQ(prepared.size(), fresh.items.size());
  // The bytes of this item are already prepared, so the mark is what makes the save encode it
  // again.
  fresh.items[1].downloaded = 1;
  prepared.changed(fresh.items[1].id);
  EXPECT_EQ(
      store::encode(prepared, list, 8, fresh.items, fresh.columns, fresh.settings, fresh.queues)
          ->joined(),
      *store::encode(list, 8, fresh.items, fresh.columns, fresh.settings, fresh.queues));

  // A changed item that cannot be written fails the save as a whole encoding does.
  g = GoldenList();
  // The last case left the list and the cache empty, so the golden items come in as new and need
  // no mark. This save succeeds and keeps their bytes, so the failure below comes from the changed
  // path alone.
  ASSERT_TRUE(store::encode(cache, list, 8, g.items, g.columns, g.settings, g.queues));
  // The byte 0xff occurs nowhere in valid UTF-8, so this path is legal on disk but cannot be
  // written as JSON text.
  g.items[1].dest = fs::path("/home/u/\xff.bin");
  cache.changed(g.items[1].id);
  const auto bad = store::encode(cache, list, 8, g.items, g.columns, g.settings, g.queues);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "path contains invalid UTF-8 characters");
}

#ifndef NDEBUG
// A change that no mark told of would be lost from the file: a debug build stops there.
TEST_F(ListFileTest, AnUnmarkedChangeStopsADebugBuild) {
  GoldenList g;
  store::ItemCache cache;
  // The first save fills the cache; without kept bytes there would be nothing for the unmarked
  // change to differ from.
  ASSERT_TRUE(store::encode(cache, list, 8, g.items, g.columns, g.settings, g.queues));
  g.items[1].downloaded += 1;
  // The statement runs in a child process, so the abort does not end the test program. Its result
  // is cast to void because only the death and its message count.
  EXPECT_DEATH((void)store::encode(cache, list, 8, g.items, g.columns, g.settings, g.queues),
               "changed without a mark");
}
#endif

TEST_F(ListFileTest, NonUnicodePathStopsTheEncoding) {
  GoldenList g;
  g.items[1].dest = fs::path("/home/u/\xff.bin");
  auto bytes = store::encode(list, 8, g.items, std::nullopt, g.settings, g.queues);
  // The save fails as a whole and does not leave the item out, so a download cannot vanish from
  // the file unnoticed.
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().message, "path contains invalid UTF-8 characters");
}

TEST_F(ListFileTest, SettingsOnly) {
  jvr_test::write_file(list, golden("list_golden.json"));
  auto settings = store::settings_only(list);
  ASSERT_TRUE(settings);
  EXPECT_EQ(*settings, GoldenList().settings);
  // A list without settings is valid and gives the defaults, unlike the damaged text below.
  jvr_test::write_file(list, R"({"next_id": 1, "items": []})");
  EXPECT_EQ(store::settings_only(list), store::SettingsRecord::defaults());
  // The settings come first and are whole, yet the cut after them fails the read: settings are not
  // taken from a text that does not parse to its end.
  jvr_test::write_file(list, R"({"settings": {"a": 1}, "items": [)");
  EXPECT_FALSE(store::settings_only(list));
}

}  // namespace

TEST_F(ListFileTest, ATorrentRowReadsEndsFirstAsTrueAndABadHashNamesNoFile) {
  const auto item = [&](int id, std::string_view torrent) {
    return std::string(R"({"id": )") + std::to_string(id) +
           R"(, "url": "magnet:?xt=urn:btih:x", "file_name": "t", "dest": ")" +
           dir.path().string() +
           R"(", "downloaded": 0, "status": "Stopped", "category": "General", "description": "",
           "torrent": )" +
           std::string(torrent) + "}";
  };
  // The first row has no ends_first and an odd hash, the second a well-formed hash and an explicit
  // false. Between them they cover the default and the stored value.
  jvr_test::write_file(
      list, R"({"next_id": 3, "items": [)" +
                item(1, R"({"hash": "../../x", "folder": "/d", "in_order": true})") + ", " +
                item(2, R"({"hash": "0123456789abcdef0123456789abcdef01234567", "folder": "/d",
                          "ends_first": false})") +
                "]}");
  const auto loaded = store::load_from(list);
  ASSERT_EQ(loaded.items.size(), 2u);
  const auto& odd = loaded.items[0].torrent;
  ASSERT_TRUE(odd);
  // The odd hash is loaded as it stands and the row is kept. Refusing it is left to names_files,
  // which has to be asked before a hash becomes part of a file name.
  EXPECT_EQ(odd->hash, "../../x");
  EXPECT_TRUE(odd->ends_first) << "a row without the key reads the order's default";
  EXPECT_FALSE(skerrydownloadmanager::torrents::names_files(odd->hash));
  // This row has both in_order and ends_first set and gives 1, while the second has neither and
  // gives 2.
  EXPECT_EQ(skerrydownloadmanager::torrents::order_of(*odd), 1);
  const auto& plain = loaded.items[1].torrent;
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->ends_first);
  EXPECT_TRUE(skerrydownloadmanager::torrents::names_files(plain->hash));
  EXPECT_EQ(skerrydownloadmanager::torrents::order_of(*plain), 2);
  // The accepted hash above has 40 lower-case hex digits. The first text here has the right length
  // but some capitals, and the others are too short.
  for (const char* bad : {"0123456789ABCDEF0123456789abcdef01234567", "0123", ""}) {
    EXPECT_FALSE(skerrydownloadmanager::torrents::names_files(bad)) << bad;
  }
}
