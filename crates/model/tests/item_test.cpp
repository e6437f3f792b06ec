#include "skerrydownloadmanager/model/item.hpp"

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "jvr_engine/server/seen.hpp"

#include "address.hpp"
#include "kiln_json/reader.hpp"
#include "kiln_json/writer.hpp"
#include "model/item_json.hpp"

namespace {

namespace model = skerrydownloadmanager::model;
namespace json = kiln_json;
using model::Category;
using model::Item;

using model_test::url;

std::string write(const Item& item) {
  std::string out;
  json::Writer w(out);
  model::write_item(w, item);
  EXPECT_TRUE(w.ok()) << w.error();
  return out;
}

std::expected<Item, std::string> item_from(std::string_view text) {
  json::Reader r(text);
  Item item;
  if (!model::read_item(r, item)) return std::unexpected(r.error());
  return item;
}

std::vector<std::string> keys_of(const std::string& text) {
  std::vector<std::string> keys;
  const auto parsed = nlohmann::ordered_json::parse(text);
  for (const auto& [k, v] : parsed.items())
    keys.push_back(k);
  return keys;
}

constexpr std::string_view kRequired =
    R"("id": 3, "url": "https://example.com/a.zip", "file_name": "a.zip", "dest": "/d/a.zip",
       "downloaded": 0, "status": "Stopped", "category": "Compressed", "description": "")";

std::string object(std::string_view members) {
  return "{" + std::string(members) + "}";
}

TEST(Item, FreshItemWritesExactlyItsAlwaysKeys) {
  auto item = Item::make(1, url("https://example.com/a.zip"), "/d/a.zip", Category());
  ASSERT_TRUE(item.added);
  EXPECT_EQ(item.status, model::Status::Queued);
  EXPECT_EQ(item.file_name, "a.zip");
  const std::vector<std::string> expected{
      "id",       "url",      "file_name",   "dest",     "size",    "downloaded",
      "status",   "category", "description", "last_try", "error",   "resumable",
      "checksum", "added",    "own_limit",   "video",    "torrent", "log"};
  EXPECT_EQ(keys_of(write(item)), expected);
}

TEST(Item, TheNameIsTheDestinationsLastPartAsText) {
  EXPECT_EQ(Item::make(1, url("https://example.com/"), "/d/", Category()).file_name, "");
  // Bytes that are not UTF-8 show as U+FFFD; the destination keeps them.
  const auto odd = Item::make(1, url("https://example.com/f"), "/d/a\xff.bin", Category());
  EXPECT_EQ(odd.file_name, "a\xEF\xBF\xBD.bin");
  EXPECT_EQ(odd.dest.native(), "/d/a\xff.bin");
}

// The address's user name and password never reach the list file; they live in the login.
TEST(Item, LoginMovesOutOfTheAddress) {
  auto item =
      Item::make(1, url("ftp://user%40x:p%3Ass@files.example.com/a.bin"), "/d/a.bin", Category());
  EXPECT_EQ(item.url.str(), "ftp://files.example.com/a.bin");
  ASSERT_TRUE(item.login);
  EXPECT_EQ(item.login->user, "user@x");
  EXPECT_EQ(item.login->password, "p:ss");
  EXPECT_EQ(write(item).find("p%3Ass"), std::string::npos);

  // A list written by an older program: the login is taken out on reading.
  auto old = item_from(object(R"("id": 3, "url": "https://u:pw@example.com/a.zip", "file_name": "a",
      "dest": "/d/a", "downloaded": 0, "status": "Stopped", "category": "General",
      "description": "")"));
  ASSERT_TRUE(old) << old.error();
  EXPECT_EQ(old->url.str(), "https://example.com/a.zip");
  EXPECT_EQ(old->login, (model::Login{"u", "pw"}));

  // An address set later by hand still goes out without its login.
  item.url = url("https://u:pw@example.com/b.zip");
  EXPECT_NE(write(item).find("\"https://example.com/b.zip\""), std::string::npos);
}

TEST(Item, OnlyTheRequiredKeysRead) {
  auto item = item_from(object(kRequired));
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->id, 3u);
  EXPECT_EQ(item->status, model::Status::Stopped);
  EXPECT_FALSE(item->size);
  EXPECT_TRUE(item->log.empty());
  EXPECT_FALSE(item->name_from_url);
  EXPECT_FALSE(item->gallery);
}

TEST(Item, ReadingErrors) {
  struct Case {
    const char* name;
    std::string text;
    const char* error_start;
  };
  const std::string req(kRequired);
  const Case cases[] = {
      {"missing ones in the Part's order", R"({"status": "Queued", "category": "General"})",
       "missing field `id`"},
      {"missing description",
       R"({"id": 1, "url": "https://e.x/", "file_name": "", "dest": "", "downloaded": 0,
           "status": "Queued", "category": "General"})",
       "missing field `description`"},
      {"duplicate", object(req + R"(, "id": 4)"), "duplicate field `id`"},
      {"status in lower case",
       object(R"("id": 3, "url": "https://e.x/", "file_name": "a", "dest": "/a",
           "downloaded": 0, "status": "stopped", "category": "General", "description": "")"),
       "unknown variant `stopped`"},
      {"unknown category", object(R"("id": 3, "url": "https://e.x/", "file_name": "a",
           "dest": "/a", "downloaded": 0, "status": "Stopped", "category": "Pictures",
           "description": "")"),
       "unknown variant `Pictures`"},
      {"relative url", object(R"("id": 3, "url": "a.zip", "file_name": "a", "dest": "/a",
           "downloaded": 0, "status": "Stopped", "category": "General", "description": "")"),
       ""},
      {"package without delete_after",
       object(req + R"(, "package": {"id": 1, "name": "p", "extract": true})"),
       "missing field `delete_after`"},
      {"video without selector", object(req + R"(, "video": {"subs": {}})"),
       "missing field `selector`"},
      {"remote without folder", object(req + R"(, "remote": {"account": 1})"),
       "missing field `folder`"},
      {"torrent without hash", object(req + R"(, "torrent": {"folder": "/t"})"),
       "missing field `hash`"},
      {"log line not a pair", object(req + R"(, "log": [[1]])"), "invalid length 1"},
      {"checksum of the wrong length",
       object(req + R"(, "checksum": {"algo": "Md5", "value": "abcd"})"), "invalid checksum value"},
      {"custom category with two keys",
       object(R"("id": 3, "url": "https://e.x/", "file_name": "a", "dest": "/a",
           "downloaded": 0, "status": "Stopped", "category": {"Custom": 1, "x": 2},
           "description": "")"),
       "invalid length"},
      {"custom id past 32 bits",
       object(R"("id": 3, "url": "https://e.x/", "file_name": "a", "dest": "/a",
           "downloaded": 0, "status": "Stopped", "category": {"Custom": 4294967296},
           "description": "")"),
       "invalid value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = item_from(c.text);
    ASSERT_FALSE(item);
    EXPECT_TRUE(item.error().starts_with(c.error_start)) << item.error();
  }
}

// A server record is only what the program saw of a server: one that does not read once cost
// its download, and with it the whole list.
TEST(Item, AServerRecordThatDoesNotReadCostsOnlyItself) {
  std::ostringstream logged;
  auto previous = spdlog::default_logger();
  spdlog::set_default_logger(std::make_shared<spdlog::logger>(
      "test", std::make_shared<spdlog::sinks::ostream_sink_mt>(logged)));
  const std::string req(kRequired);
  const struct {
    const char* name;
    std::string server;
    const char* why;
  } cases[] = {
      {"not an address", R"({"ip": "nope"})", "invalid IP address syntax"},
      {"a number", "3", "invalid type"},
      {"a time of the wrong type", R"({"ip": "10.0.0.1", "rtt_ms": "slow"})", "invalid type"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logged.str("");
    auto item = item_from(object(req + R"(, "server": )" + c.server + R"(, "group": 5)"));
    ASSERT_TRUE(item) << item.error();
    EXPECT_FALSE(item->server);
    EXPECT_EQ(item->group, 5u);
    EXPECT_EQ(item->file_name, "a.zip");
    EXPECT_NE(logged.str().find("server: "), std::string::npos) << logged.str();
    EXPECT_NE(logged.str().find(c.why), std::string::npos) << logged.str();
    EXPECT_NE(logged.str().find("the record is dropped"), std::string::npos) << logged.str();
  }
  spdlog::set_default_logger(previous);
}

TEST(Item, ServerAddressesInTheirStandardForm) {
  namespace whereis = skerrydownloadmanager::whereis;
  const struct {
    const char* text;
    std::optional<std::string> normal;
  } cases[] = {
      {"10.0.0.1", "10.0.0.1"},
      {"255.255.255.255", "255.255.255.255"},
      {"010.0.0.1", std::nullopt},
      {"10.0.1", std::nullopt},
      {"10.0.0.256", std::nullopt},
      {" 10.0.0.1", std::nullopt},
      {"2001:DB8:0:0::1", "2001:db8::1"},
      {"::FFFF:10.0.0.1", "::ffff:10.0.0.1"},
      {"nope", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(whereis::normal_ip(c.text), c.normal);
  }
}

TEST(Item, ServerRecordsFromTheEngine) {
  using jvr_engine::server::Server;
  namespace whereis = skerrydownloadmanager::whereis;
  Server none;
  EXPECT_EQ(whereis::Seen::from(none), whereis::Seen{});
  Server full;
  full.address = jvr_engine::net::IpAddr::parse("2001:db8::1");
  full.rtt = std::chrono::seconds(1) + std::chrono::nanoseconds(2'999'999);
  full.proxied = true;
  full.cdn = "Fastly";
  EXPECT_EQ(whereis::Seen::from(full), (whereis::Seen{"2001:db8::1", 1002, true, "Fastly"}));
  Server slow;
  slow.rtt = std::chrono::seconds(5'000'000);
  EXPECT_EQ(whereis::Seen::from(slow).rtt_ms, 4294967295u);
}

TEST(Item, UnknownKeysAreSkippedAtTheirLevel) {
  auto item = item_from(object(std::string(kRequired) +
                               R"(, "future": [1, {"a": 2}],
      "package": {"id": 1, "name": "p", "extract": true, "delete_after": false, "group": 9},
      "group": 5)"));
  ASSERT_TRUE(item) << item.error();
  EXPECT_EQ(item->group, 5u);
  EXPECT_EQ(item->package, (model::PackageTag{1, "p", true, false}));
}

TEST(Item, WrittenThenReadGivesEveryMemberBack) {
  auto item = Item::make(9, url("https://example.com/v"), "/d/v.mp4", Category::custom(2));
  item.video = model::VideoSpec{"best", {}, {}, false};
  item.server = skerrydownloadmanager::whereis::Seen{"192.0.2.1", std::nullopt, true, std::nullopt};
  item.checksum = jvr_engine::verify::Hash{jvr_engine::verify::Algo::Crc32, {1, 2, 3, 4}};
  item.remote = model::RemoteSpec{1, "t-1", "/cloud", std::nullopt};
  item.note("Added from the clipboard");
  const auto text = write(item);
  // Empty parts and a false named flag are left out.
  EXPECT_EQ(text.find("\"parts\""), std::string::npos);
  EXPECT_EQ(text.find("\"named\""), std::string::npos);
  EXPECT_EQ(text.find("\"renamed\""), std::string::npos);
  auto back = item_from(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(back->same_record(item));
}

TEST(Item, APackagesPasswordStaysInMemory) {
  auto item = Item::make(9, url("https://example.com/a.zip"), "/d/a.zip", Category::custom(2));
  item.package = model::PackageTag{3, "holiday", true, true, "s3cr3t-word"};
  const auto text = write(item);
  EXPECT_EQ(text.find("s3cr3t-word"), std::string::npos) << text;
  EXPECT_EQ(text.find("password"), std::string::npos) << text;
  auto back = item_from(text);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->package, (model::PackageTag{3, "holiday", true, true}));
}

TEST(Item, LogKeepsFiftyLines) {
  Item item;
  for (int i = 0; i < 50; ++i)
    item.note("line " + std::to_string(i));
  item.note("line 50");
  ASSERT_EQ(item.log.size(), 50u);
  EXPECT_EQ(item.log.front().text, "line 1");
  EXPECT_EQ(item.log.back().text, "line 50");
  EXPECT_GT(item.log.back().at, 1'700'000'000);
}

TEST(Item, CanStart) {
  struct Case {
    model::Status status;
    bool gallery;
    bool can;
  };
  using enum model::Status;
  const Case cases[] = {
      {Queued, false, true},       {Stopped, false, true},     {Error, false, true},
      {Downloading, false, false}, {Downloading, true, false}, {Complete, false, false},
      {Complete, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(model::to_string(c.status)) + (c.gallery ? " gallery" : ""));
    Item item;
    item.status = c.status;
    if (c.gallery) item.gallery = model::GallerySpec{};
    EXPECT_EQ(item.can_start(), c.can);
  }
}

TEST(Item, EmptyRefererIsNone) {
  Item item;
  item.set_referer("");
  EXPECT_FALSE(item.referer);
  item.set_referer("https://a.example/");
  EXPECT_EQ(item.referer, "https://a.example/");
}

// Most rows never get a request from outside; those hold none, and a row's copy is its own.
TEST(Item, ARequestIsHeldOnlyOnceSetAndCopiedWithItsRow) {
  Item row;
  EXPECT_FALSE(row.request.held());
  EXPECT_EQ(*row.request, jvr_ipc::Command{});
  row.request = jvr_ipc::Command{};
  EXPECT_FALSE(row.request.held()) << "a request left at its default";
  jvr_ipc::Command asked;
  asked.cookies = "sid=1";
  row.request = asked;
  EXPECT_TRUE(row.request.held());
  Item copy = row;
  copy.request.edit().cookies = "sid=2";
  EXPECT_EQ(row.request->cookies, "sid=1");
  Item moved = std::move(copy);
  EXPECT_EQ(moved.request->cookies, "sid=2");
  row = moved;
  EXPECT_EQ(row.request->cookies, "sid=2");
  moved.request.edit().cookies.reset();
  EXPECT_EQ(row.request->cookies, "sid=2");
}

TEST(Item, ARowsDownloadsSendItsRefererWhenTheRequestHasNone) {
  struct Case {
    std::optional<std::string> asked, own, sent;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "https://own.example/", "https://own.example/"},
      {"https://asked.example/", "https://own.example/", "https://asked.example/"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked.value_or("none") + " / " + c.own.value_or("none"));
    Item row;
    jvr_ipc::Command asked;
    asked.referer = c.asked;
    asked.user_agent = "Agent/1";
    row.request = asked;
    row.referer = c.own;
    const jvr_ipc::Command sent = row.sent_request();
    EXPECT_EQ(sent.referer, c.sent);
    EXPECT_EQ(sent.user_agent, "Agent/1");
  }
}

}  // namespace
