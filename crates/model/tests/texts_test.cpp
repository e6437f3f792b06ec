// The list's sizes, rates, durations, stamps, dates and status cells.
#include "skerrydownloadmanager/model/texts.hpp"
#include "address.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "jvr_engine/download/snapshot.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_test/temp_dir.hpp"
#include "kiln_i18n/format.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/model/job.hpp"
#include "skerrydownloadmanager/model/tool_progress.hpp"
#include "texts/speech.hpp"

namespace {

namespace model = skerrydownloadmanager::model;
namespace texts = skerrydownloadmanager::model::texts;
namespace clock = skerrydownloadmanager::clock;
namespace regional = skerrydownloadmanager::regional;
using jvr_engine::download::RunState;
using jvr_engine::download::Snapshot;
using model::Item;
using model::Status;

// The marks that open a left-to-right isolate and close it. They are invisible when printed, so
// the expected strings below spell them out by name.
const std::string LRI = "\u2066", PDI = "\u2069";

using model_test::url;

// The model functions called without a Speech take the language from process-wide state, so it is
// set before a test body runs. GoogleTest builds a new fixture for each test, which undoes a
// language set by an earlier one.
struct English : ::testing::Test {
  English() { skerrydownloadmanager::i18n::set_lang("en"); }
};

// The unit is picked from the raw byte count before rounding. 1048575 is one byte short of a
// megabyte, so it stays in KB, and 1023.999 rounds to "1024.00 KB" with two decimals. GB is the
// largest unit here: 5 << 40 bytes come out as 5120 GB.
TEST_F(English, SizesAroundTheUnitEdges) {
  struct Case {
    std::uint64_t bytes;
    const char* size;
    // The list form puts two spaces between number and unit where the plain form has one.
    const char* list;
    // Three decimals, with KB as the smallest unit: 1 byte is 1/1024, about 0.00098, and shows as
    // "0.001 KB".
    const char* size3;
  } const cases[] = {
      {0, "0 Bytes", "0  Bytes", "0.000 KB"},
      {1, "1 Bytes", "1  Bytes", "0.001 KB"},
      {100, "100 Bytes", "100  Bytes", "0.098 KB"},
      {512, "512 Bytes", "512  Bytes", "0.500 KB"},
      {1023, "1023 Bytes", "1023  Bytes", "0.999 KB"},
      {1024, "1.00 KB", "1.00  KB", "1.000 KB"},
      {1048575, "1024.00 KB", "1024.00  KB", "1023.999 KB"},
      {1048576, "1.00 MB", "1.00  MB", "1.000 MB"},
      {1572864, "1.50 MB", "1.50  MB", "1.500 MB"},
      {1073741823, "1024.00 MB", "1024.00  MB", "1024.000 MB"},
      {1073741824, "1.00 GB", "1.00  GB", "1.000 GB"},
      {5ull << 40, "5120.00 GB", "5120.00  GB", "5120.000 GB"},
  };
  for (const auto& c : cases) {
    // All rows fail at the same source lines, so the trace names the byte count that went wrong.
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(model::size(c.bytes), c.size);
    EXPECT_EQ(model::size_list(c.bytes), c.list);
    EXPECT_EQ(model::size3(c.bytes), c.size3);
  }
}

TEST_F(English, RatesAndDurations) {
  EXPECT_EQ(model::rate(1048576), "1.000 MB/sec");
  EXPECT_EQ(model::rate(1048575), "1023.999 KB/sec");
  EXPECT_EQ(model::rate(524288), "512.000 KB/sec");
  EXPECT_EQ(model::rate(0), "0.000 KB/sec");
  // A speed that is not a number still gives a printable text in the smallest unit.
  EXPECT_EQ(model::rate(std::nan("")), "NaN KB/sec");

  // Seconds are rounded to a whole number before they are split, so 59.5 becomes 60 and reads "1
  // min 0 sec", never "60 sec". From one hour on the seconds are dropped: 90125 is 25 hours and
  // 125 seconds, shown as "25 hour(s) 2 min". Negative and NaN input count as 0. 1e30 is held at
  // the largest unsigned 64-bit value, 18446744073709551615, which is 5124095576030431 hours and
  // 15 seconds.
  struct Case {
    double seconds;
    const char* text;
  } const times[] = {
      {-3, "0 sec"},
      {std::nan(""), "0 sec"},
      {0.4, "0 sec"},
      {0.5, "1 sec"},
      {59.4, "59 sec"},
      {59.5, "1 min 0 sec"},
      {61, "1 min 1 sec"},
      {3599, "59 min 59 sec"},
      {3600, "1 hour(s) 0 min"},
      {3600 * 25 + 125, "25 hour(s) 2 min"},
      {1e30, "5124095576030431 hour(s) 0 min"},
  };
  for (const auto& c : times) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(model::time(c.seconds), c.text);
  }
}

// Another language, written with its own store and region: the process stays in English.
struct German : ::testing::Test {
  // A catalog line has three fields parted by tabs: context (empty in the first line), English
  // text and translation. In a @plural line the forms are parted by a bar. The texts for hours and
  // for rates are left out on purpose of the checks below, which expect the English words there.
  const std::string catalog =
      "\t{m} min {s} sec\t{m} Min. {s} Sek.\n"
      "unit\t{n} MB\t{n} MB\n"
      "@plural\t{n} byte|{n} bytes\t{n} Byte|{n} Bytes\n";
  // The placeholder stands after the Hebrew word, so this text mixes directions and needs an
  // isolate around the number.
  const std::string hebrew = "unit\t{n} MB\t\u05DE\"\u05D1 {n}\n";
  // Members are initialised in the order they are declared, so both catalog strings must stay
  // above the store that is built from them.
  kiln_i18n::I18n store{{{"de", catalog}, {"he", hebrew}}, {}};
  texts::Speech de;

  German() {
    // The speech holds a pointer to the fixture's store. The copies made in the tests share it and
    // must not outlive the fixture.
    de.store = &store;
    de.lang = store.from_code("de").value();
    // Number format and language are set separately. A copy that changes just the language keeps
    // German digits.
    de.format = std::make_shared<const kiln_i18n::format::Format>(
        kiln_i18n::region::Region::from_tag("de-DE"));
    de.english = false;
    de.formats = {false, regional::DateOrder::Dmy, true, 1};
    de.region_tag = "de-DE";
  }
};

TEST_F(German, NumbersTakeTheRegionsDigitsInsideIsolates) {
  // Plain left-to-right texts need no isolates.
  EXPECT_EQ(texts::size_in(de, 1572864), "1,50 MB");
  // The catalog's plural forms are at work: 1 takes "Byte", 1000 takes "Bytes" and gets the
  // region's grouping point.
  EXPECT_EQ(texts::size_in(de, 1), "1 Byte");
  EXPECT_EQ(texts::size_in(de, 1000), "1.000 Bytes");
  // 1536 / 1024 is 1.5, written with three decimals and the German comma. The words stay English
  // because the catalog has no entry for them.
  EXPECT_EQ(texts::rate_in(de, 1536), "1,500 KB/sec");
  // Inside right-to-left words the number keeps its left-to-right isolate.
  texts::Speech he = de;
  // The number format is still de-DE, so the Hebrew text shows "1,50" with a comma.
  he.lang = store.from_code("he").value();
  EXPECT_EQ(texts::size_in(he, 1572864), "\u05DE\"\u05D1 " + LRI + "1,50" + PDI);
  EXPECT_EQ(texts::time_in(de, 61), "1 Min. 1 Sek.");
  // Hours are grouped as the region groups numbers.
  EXPECT_EQ(texts::time_in(de, 3600.0 * 12345), "12.345 hour(s) 0 min");
}

// Builds a wall clock reading from its parts; 13:05:09 becomes 47109 seconds of the day. The
// instant is not filled in, so the result suits callers that need the date and the time of day
// alone.
clock::LocalTime at(int y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s) {
  clock::LocalTime t;
  t.date = std::chrono::year{y} / mo / d;
  t.seconds_of_day = h * 3600 + mi * 60 + s;
  return t;
}

TEST_F(German, DatesInTwoLocalesAndInTheUsersOwnFormat) {
  texts::Speech en = de;
  // The English flag selects the fixed stamp layout, month name first and year last, without
  // isolates. The clock setting still applies: the 12-hour form has no leading zero on the hour,
  // while the day keeps its own.
  en.english = true;
  en.formats.clock24 = false;
  const auto when = at(2026, 12, 4, 13, 5, 9);
  EXPECT_EQ(texts::when_in(en, when), "Dec 04 1:05:09 PM 2026");
  en.formats.clock24 = true;
  EXPECT_EQ(texts::when_in(en, when), "Dec 04 13:05:09 2026");
  EXPECT_EQ(texts::when_in(de, when), LRI + "04.12.26 13:05:09" + PDI);

  texts::Speech own = de;
  // Against the fixture's values the first flag and the date order change. The date then no longer
  // follows the region tag: "04.12.26" turns into "2026-12-04".
  own.formats = {true, regional::DateOrder::Ymd, true, 1};
  EXPECT_EQ(texts::when_in(own, when), LRI + "2026-12-04 13:05:09" + PDI);
  // A locale with no formats of its own falls back to the regional formats.
  texts::Speech unknown = de;
  // This is no well-formed language tag, so no locale can match it. The checks cover the isolate
  // and the time and leave the date part open.
  unknown.region_tag = "!!";
  const std::string fallback = texts::when_in(unknown, when);
  EXPECT_TRUE(fallback.starts_with(LRI)) << fallback;
  EXPECT_NE(fallback.find("13:05:09"), std::string::npos) << fallback;
}

// The current time goes through text and back. A stamp carries no time zone, so the instant worked
// out while reading is turned into local time again and must give the same date and second of the
// day.
TEST(Stamps, WrittenAndReadBack) {
  const std::string now = model::now_stamp();
  const auto read = model::stamp_time(now);
  ASSERT_TRUE(read) << now;
  EXPECT_EQ(model::stamp_text(*read), now);
  const auto local = clock::local(read->instant);
  EXPECT_EQ(local.seconds_of_day, read->seconds_of_day);
  EXPECT_EQ(local.date, read->date);

  EXPECT_EQ(model::stamp_text(at(2026, 12, 4, 13, 5, 9)), "Dec 04 13:05:09 2026");
  // White space around a stamp is accepted; the list below shows that nothing else may follow it.
  EXPECT_TRUE(model::stamp_time("  Jan 15 08:00:00 2026 \n"));
  // One defect per text: trailing words, a day the month lacks, hour 24, a lower-case month,
  // missing seconds, no text at all, and no space after the month.
  for (const char* bad :
       {"Jan 15 08:00:00 2026 later", "Feb 30 08:00:00 2026", "Jan 15 24:00:00 2026",
        "jan 15 08:00:00 2026", "Jan 15 08:00 2026", "", "Jan15 08:00:00 2026"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(model::stamp_time(bad));
  }
  // Text that cannot be read as a stamp comes back unchanged, so the cell still shows what was
  // stored.
  EXPECT_EQ(model::date_text("not a stamp"), "not a stamp");
}

// A row with just the members the status cell depends on. No size means the length is unknown,
// which is a different case from size 0.
Item item(Status status, std::optional<std::uint64_t> size, std::uint64_t downloaded) {
  Item i = Item::make(1, url("https://example.com/f.bin"), "/nowhere/f.bin", {});
  i.status = status;
  i.size = size;
  i.downloaded = downloaded;
  return i;
}

std::shared_ptr<const Snapshot> snapshot(RunState state, std::optional<double> fraction = {}) {
  auto s = std::make_shared<Snapshot>();
  s->state = state;
  s->fraction = fraction;
  return s;
}

TEST_F(English, StatusCells) {
  struct Case {
    const char* name;
    Item row;
    const char* text;
  };
  Item video = item(Status::Downloading, 1000, 1000);
  // An engaged video member marks the row as a video. With 1000 of 1000 bytes in while it is still
  // downloading, the cell stops at 99.90% and does not claim 100%.
  video.video.emplace();
  Item checking = item(Status::Downloading, 1000, 10);
  checking.last_snapshot = snapshot(RunState::Verifying);
  Item merging = item(Status::Downloading, 1000, 10);
  // The fraction is rounded to whole percent: 0.426 becomes 43%. No live job is attached, so a
  // last snapshot in this state counts without one.
  merging.last_snapshot = snapshot(RunState::Merging, 0.426);
  Item torrent = item(Status::Error, 100, 5);
  torrent.torrent.emplace();
  // 37 of 100 pieces are checked. This progress wins over the row's Error status.
  torrent.torrent_check = {{37, 100}};
  // A percentage needs a known size above 0 and at least one byte: 4567 of 10000 is 45.67%. Size 0
  // is treated like an unknown size, so nothing is divided by it. A download of unknown size shows
  // its byte count in the list form, or an empty cell before the first byte.
  const Case cases[] = {
      {"complete", item(Status::Complete, 10, 10), "Complete"},
      {"error", item(Status::Error, 10, 3), "Error"},
      {"queued, nothing yet", item(Status::Queued, 10, 0), "Waiting"},
      {"queued with bytes", item(Status::Queued, 10000, 4567), "45.67%"},
      {"queued, size unknown", item(Status::Queued, std::nullopt, 5), "Waiting"},
      {"downloading, size unknown", item(Status::Downloading, std::nullopt, 1048576), "1.00  MB"},
      {"downloading, nothing yet", item(Status::Downloading, std::nullopt, 0), ""},
      {"stopped, size unknown", item(Status::Stopped, std::nullopt, 5), "Stopped"},
      {"size 0", item(Status::Stopped, 0, 5), "Stopped"},
      {"video with every byte", video, "99.90%"},
      {"verifying, no fraction", checking, "Checking ..."},
      {"merging", merging, "Merging 43%"},
      {"torrent checking pieces", torrent, "Checking 37%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.row.status_text(), c.text);
  }
  // The same two snapshots in the longer wording, where the percentage stands in parentheses and
  // is left out when there is no fraction.
  EXPECT_EQ(checking.finishing(false), "Verifying...");
  EXPECT_EQ(merging.finishing(false), "Merging... (43%)");
}

TEST_F(English, ServiceProgressAndTimeLeft) {
  Item row = item(Status::Downloading, 10000, 2500);
  auto s = std::make_shared<Snapshot>();
  s->service = jvr_engine::download::ServiceProgress{"Real-Debrid", 1, 0.5f};
  // The row shares this snapshot with the local pointer. Later changes through s reach the row
  // without being assigned again, and the rest of the test depends on that.
  row.last_snapshot = s;
  // Only a running job has a service phase or time left.
  EXPECT_EQ(row.status_text(), "25.00%");
  EXPECT_EQ(row.time_left(), "");

  // The smallest Work that can be created: it does nothing, but lets the row hold a live job
  // without a thread or network.
  struct Idle : model::Work {
    Snapshot snapshot(const jvr_engine::url::Url&) override { return {}; }
    void cancel() override {}
    void set_speed_limit(std::optional<std::uint64_t>) override {}
  };
  row.live = std::make_shared<model::Live>(
      model::Job::Video{url("https://v.example/"), std::make_shared<Idle>()}, 0);
  EXPECT_EQ(row.status_text(), "50.00% at Real-Debrid");
  // Phase 0 has no percentage to show, so dots take its place although the fraction is still 0.5.
  s->service->phase = 0;
  EXPECT_EQ(row.status_text(), "... at Real-Debrid");
  // Without this the cloud checks below could pass on the snapshot's progress instead of the job's
  // own.
  s->service.reset();

  // A cloud job reports its service's progress itself; phase 2 shows nothing there.
  struct Cloud : Idle {
    // Kept as an open member so the test can move the phase while the row already holds the job.
    jvr_engine::download::ServiceProgress progress{"TorBox", 1, 0.25f};
    std::optional<jvr_engine::download::ServiceProgress> at_service() const override {
      return progress;
    }
  };
  auto cloud = std::make_shared<Cloud>();
  row.live = std::make_shared<model::Live>(model::Job::Remote{cloud}, 0);
  EXPECT_EQ(row.status_text(), "25.00% at TorBox");
  // The cell falls back to the bytes of the row itself: 2500 of 10000 is 25.00%. The service's
  // 0.25 gives the same number, so the missing name is what tells the two apart.
  cloud->progress.phase = 2;
  EXPECT_EQ(row.status_text(), "25.00%");

  // 7500 bytes are left; at 100 bytes a second that is 75 seconds. At 1 byte a second it would be
  // 7500 seconds, and the cell stays empty instead of showing such an estimate.
  row.live->speed = 100;
  EXPECT_EQ(row.time_left(), "1 min 15 sec");
  row.live->speed = 1;
  EXPECT_EQ(row.time_left(), "");
  row.live->speed = 100;
  // The speed is still 100, but a run that is finishing has no time left to show.
  s->state = RunState::Finishing;
  EXPECT_EQ(row.time_left(), "");
}

TEST(EveryByteIn, StatesAndConnections) {
  Snapshot s;
  s.state = RunState::Downloading;
  s.size = 100;
  s.downloaded = 100;
  s.conns.push_back({});
  s.conns[0].status.value = jvr_engine::download::ConnStatus::Receiving{};
  // The counts are full, yet a connection is still receiving, so the answer is no until that
  // connection has finished.
  EXPECT_FALSE(model::every_byte_in(s));
  s.conns[0].finish();
  EXPECT_TRUE(model::every_byte_in(s));
  // While downloading, 0 of 0 bytes does not count as everything received. The finishing state
  // below answers yes with the same counts, and a completed run answers no.
  s.size = 0;
  s.downloaded = 0;
  EXPECT_FALSE(model::every_byte_in(s));
  s.state = RunState::Finishing;
  EXPECT_TRUE(model::every_byte_in(s));
  s.state = RunState::Complete;
  EXPECT_FALSE(model::every_byte_in(s));
}

TEST(Addresses, TypedTexts) {
  struct Case {
    const char* typed;
    const char* parsed;  // nullptr: an error
  } const cases[] = {
      {"  https://example.com/a.zip  ", "https://example.com/a.zip"},
      {"example.com/files/a.zip", "https://example.com/files/a.zip"},
      {"example.com", "https://example.com/"},
      {"word/path", nullptr},
      {"example.com/a b.zip", nullptr},
      {"ftp://files.example.com/x", "ftp://files.example.com/x"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto got = model::parse_address(c.typed);
    if (c.parsed == nullptr) {
      // The streamed part runs when the expectation fails, which is when there is an address to
      // print, so reading it here is valid.
      EXPECT_FALSE(got) << got->str();
    } else {
      ASSERT_TRUE(got);
      EXPECT_EQ(got->str(), c.parsed);
    }
  }
}

TEST(History, KeepsTheNewestFiftyLines) {
  model::ItemLog log;
  for (int i = 0; i < 50; ++i)
    model::push_log(log, i, "line " + std::to_string(i));
  model::push_log(log, 50, "line 50");
  model::push_log(log, 51, "");
  ASSERT_EQ(log.size(), 50u);
  // Each line keeps its own time and text after the oldest ones went.
  for (std::size_t i = 0; i < 49; ++i) {
    const std::string text = "line " + std::to_string(i + 2);
    EXPECT_EQ(log[i], (model::ItemLog::Line{static_cast<std::int64_t>(i + 2), text})) << i;
  }
  EXPECT_EQ(log.back(), (model::ItemLog::Line{51, ""}));
}

TEST(Files, GoneFilesAndOwnedNames) {
  jvr_test::TempDir dir;
  const auto file = dir / "done.bin";
  jvr_test::write_file(file, "x");
  // A file counts as gone when three things hold: the row is complete, the file is missing and its
  // folder is there. The checks here change one of them at a time.
  EXPECT_FALSE(model::finished_file_gone(Status::Complete, file));
  EXPECT_TRUE(model::finished_file_gone(Status::Complete, dir / "removed.bin"));
  EXPECT_FALSE(model::finished_file_gone(Status::Stopped, dir / "removed.bin"));
  // A missing folder is a drive or share away, not a removed file.
  EXPECT_FALSE(model::finished_file_gone(Status::Complete, dir / "gone" / "f.bin"));

  Item row = Item::make(7, url("https://example.com/owned.bin"), dir / "owned.bin", {});
  row.status = Status::Stopped;
  // Nothing is on the disk yet: neither a state file nor the download itself, so the row has no
  // claim to its name.
  EXPECT_FALSE(row.owns_resume_state());
  EXPECT_FALSE(row.holds_place());
  jvr_engine::state::ResumeState state;
  state.url = row.url;
  state.final_url = row.url;
  state.dest = row.dest;
  // The state file's path is derived from the destination. The row owns it because the address
  // inside matches its own.
  ASSERT_TRUE(state.write(jvr_engine::state::state_path(row.dest)));
  EXPECT_TRUE(row.owns_resume_state());
  EXPECT_TRUE(row.holds_place());
  state.url = url("https://example.com/other.bin");
  // This overwrites the same state file with another address. A state file at the right path is
  // not enough, as it may belong to a different download.
  ASSERT_TRUE(state.write(jvr_engine::state::state_path(row.dest)));
  EXPECT_FALSE(row.owns_resume_state());

  row.status = Status::Complete;
  // A completed row holds its place through the finished file itself; no state file was written
  // for this path.
  row.dest = file;
  EXPECT_TRUE(row.holds_place());
  row.dest = dir / "removed.bin";
  EXPECT_FALSE(row.holds_place());
}

TEST(Files, PlaceCopyKeepsTheNamingMembersOnly) {
  Item row = Item::make(3, url("https://example.com/a.zip"), "/d/a (1).zip", {});
  row.file_name = "a (1).zip";
  row.status = Status::Stopped;
  row.downloaded = 42;
  row.description = "kept out";
  // Puts a line into the log, so that the empty log of the copy proves something. The description
  // and the live job are set for the same reason.
  row.note("history");
  row.written_files = std::vector<std::filesystem::path>{"/d/x"};
  // The job has no work behind it. It is there to be left out of the copy and is never run.
  row.live = std::make_shared<model::Live>(model::Job::Remote{nullptr}, 0);
  const Item copy = row.place_copy();
  EXPECT_EQ(copy.id, 3u);
  EXPECT_EQ(copy.dest, row.dest);
  EXPECT_EQ(copy.file_name, "a (1).zip");
  EXPECT_EQ(copy.downloaded, 42u);
  EXPECT_EQ(copy.written_files, row.written_files);
  EXPECT_EQ(copy.description, "");
  EXPECT_TRUE(copy.log.empty());
  EXPECT_FALSE(copy.live);
}

// The sources are added from weakest to strongest and none is removed, so each result shows which
// one wins. An empty referer in the request is passed over for the one set before.
TEST(WebPage, FirstKnownPage) {
  Item row = Item::make(1, url("https://cdn.example/f.bin"), "/d/f.bin", {});
  EXPECT_FALSE(row.web_page());
  row.set_referer("https://ref.example/");
  EXPECT_EQ(row.web_page(), "https://ref.example/");
  row.request.edit().referer = "";
  EXPECT_EQ(row.web_page(), "https://ref.example/");
  row.request.edit().referer = "https://asked.example/";
  EXPECT_EQ(row.web_page(), "https://asked.example/");
  row.page = "https://page.example/";
  EXPECT_EQ(row.web_page(), "https://page.example/");
  // For a gallery the row's own address is the page, ahead of the page and both referers set
  // above.
  row.gallery.emplace();
  EXPECT_EQ(row.web_page(), "https://cdn.example/f.bin");
}

// A video's file comes from its stream while it runs, else from its file address once known;
// every other download's file comes from its own address.
TEST(FileAddress, VideosGiveTheirStream) {
  Item row = Item::make(1, url("https://video.example/watch"), "/d/v.mp4", {});
  // Set before the row becomes a video, to show that other downloads ignore it.
  row.file_url = url("https://cdn.example/v.mp4");
  EXPECT_EQ(row.file_address(), url("https://video.example/watch"));
  row.video.emplace();
  EXPECT_EQ(row.file_address(), url("https://cdn.example/v.mp4"));
  auto snapshot = std::make_shared<Snapshot>();
  snapshot->url = url("https://stream.example/live.mp4");
  row.last_snapshot = snapshot;
  // A snapshot left by an ended run does not count.
  EXPECT_EQ(row.file_address(), url("https://cdn.example/v.mp4"));
  struct Idle : model::Work {
    Snapshot snapshot(const jvr_engine::url::Url&) override { return {}; }
    void cancel() override {}
    void set_speed_limit(std::optional<std::uint64_t>) override {}
  };
  // With a live job the snapshot's address takes over from the file address.
  row.live = std::make_shared<model::Live>(
      model::Job::Video{url("https://video.example/watch"), std::make_shared<Idle>()}, 0);
  EXPECT_EQ(row.file_address(), url("https://stream.example/live.mp4"));
  // The old snapshot still names the stream. With no live job and no file address, the row's own
  // address is what remains.
  row.live.reset();
  row.file_url = std::nullopt;
  EXPECT_EQ(row.file_address(), url("https://video.example/watch"));
}

}  // namespace

namespace {

using model::ToolProgress;

TEST(ToolSnapshots, VideoJobsReadLikeEngineRuns) {
  // These tests have no fixture, and the language is process-wide, so they set it themselves and
  // do not depend on which test ran before.
  skerrydownloadmanager::i18n::set_lang("en");
  const auto page = url("https://video.example/watch");
  ToolProgress p;
  p.size = 1000;
  // More than the size, to show the limit: the single segment reports 1000 of 1000 bytes, not
  // 1500.
  p.downloaded = 1500;
  p.speed = 250.7;
  const auto t = std::chrono::system_clock::now();
  p.lines = {{t, "[youtube] x: Downloading"}, {t, "[download] 10%"}};
  Snapshot s = model::tool_snapshot(p, page);
  EXPECT_EQ(s.state, RunState::Downloading);
  EXPECT_EQ(s.url, page);
  EXPECT_EQ(s.resumable, jvr_engine::download::Resumable::Yes);
  ASSERT_EQ(s.segments.size(), 1u);
  EXPECT_EQ(s.segments[0], (jvr_engine::download::SegmentView{0, 1000, 1000}));
  ASSERT_EQ(s.conns.size(), 1u);
  EXPECT_TRUE(s.conns[0].status.is<jvr_engine::download::ConnStatus::Receiving>());
  // The fraction of the speed is cut off, not rounded: 250.7 becomes 250.
  EXPECT_EQ(s.conns[0].speed, 250u);
  ASSERT_EQ(s.events.size(), 2u);
  // Events are numbered from 1, so the second line has number 2.
  EXPECT_EQ(s.events[1].number, 2u);

  // A merge fraction alone moves the snapshot to merging and removes the connection; the tool's
  // own state was not changed.
  p.merge_fraction = 0.5;
  s = model::tool_snapshot(p, page);
  EXPECT_EQ(s.state, RunState::Merging);
  EXPECT_TRUE(s.conns.empty());

  p.state = ToolProgress::State::Done;
  p.final_path = "/d/v.mp4";
  EXPECT_EQ(model::tool_snapshot(p, page).path, std::filesystem::path("/d/v.mp4"));
}

TEST(ToolSnapshots, FailureTexts) {
  skerrydownloadmanager::i18n::set_lang("en");
  ToolProgress p;
  p.state = ToolProgress::State::Failed;
  p.message = "ffmpeg exited with 1";
  EXPECT_EQ(model::tool_snapshot(p, url("https://v.example/")).error_text, "ffmpeg exited with 1");
  // An engaged but empty list: the merge failed and no parts are left to name, so the sentence
  // ends after the tool's message.
  p.parts.emplace();
  EXPECT_EQ(model::merge_failure(p),
            "its picture and sound couldn't be joined into one file (ffmpeg exited with 1)");
  // With parts left the sentence also tells what Resume can do. It shows file names without their
  // folder, and the list as a whole gets an isolate around those of the names.
  p.parts = std::vector<std::filesystem::path>{"/d/v.f137.mp4", "/d/v.f140.m4a"};
  // The message keeps its left-to-right isolate and each file name its own first-strong one.
  const std::string FSI = "\u2068";
  EXPECT_EQ(model::merge_failure(p),
            "its picture and sound couldn't be joined into one file (" + LRI +
                "ffmpeg exited with 1" + PDI +
                "). What was downloaded stays in the folder for Resume to join again (" + FSI +
                FSI + "v.f137.mp4" + PDI + ", " + FSI + "v.f140.m4a" + PDI + PDI +
                "); deleting the download with \"Also delete the file from disk\" removes it");
  p.parts.reset();
  // The reason is now the path's length. The tool's message is still set but does not appear in
  // the sentence.
  p.too_long = "/d/very long";
  EXPECT_EQ(model::merge_failure(p),
            "the path is too long for Windows: at most 259 characters with the files saved while "
            "it downloads. Choose a shorter file name or folder (/d/very long)");
}

}  // namespace
