// list_downloads: the app's whole list, filtered, ordered and cut here.

#include <gtest/gtest.h>

#include "jvr_mcp/server.hpp"
#include "scripted.hpp"

namespace jvr_mcp {
namespace {

using nlohmann::json;
using testing::line;
using testing::Scripted;

json download(std::uint64_t id, const std::string& file, const std::string& status,
              const std::string& url = "https://files.example/") {
  return {{"id", id},
          {"file", file},
          {"url", url + file},
          {"path", "/home/u/Downloads/" + file},
          {"status", status},
          {"size", 1000},
          {"downloaded", 10},
          {"speed", status == "Downloading" ? 500 : 0},
          {"added", "2026-12-16 08:00"},
          {"category", "general"}};
}

// Five downloads in list order, ids not sorted.
std::string five() {
  // The order 3, 9, 1, 7, 5 is neither rising nor falling, so an answer of 9, 7, 5, 3, 1 can only
  // come from sorting. The total speed of 1234 differs from the 500 of the one running download,
  // which shows that the total is passed on and not summed up from the records.
  json list = {{"downloads",
                {download(3, "debian.iso", "Downloading"), download(9, "notes.txt", "Error"),
                 download(1, "Photo.JPG", "Complete"), download(7, "song.mp3", "Queued"),
                 download(5, "film.mkv", "Stopped", "https://iso.example/")}},
               {"speed", 1234},
               {"queues", {{{"name", "Main"}, {"running", true}, {"ids", {3}}}}},
               {"categories", json::array()},
               {"free", nullptr}};
  // Index 1 is the position in the list, which is download 9, the one with status Error. The other
  // records have no `error` key at all.
  list["downloads"][1]["error"] = "HTTP 404";
  return list.dump();
}

// The parts of an answer that the cases compare. `matching` counts the downloads that pass the
// filters before the limit cuts them, so it can be larger than `ids.size()`.
struct Listed {
  std::vector<std::uint64_t> ids;
  std::uint64_t matching = 0;
  std::uint64_t speed = 0;
};

// Reads a successful answer back. The failed check doesn't stop the function, but parsing a text
// that isn't JSON then throws and ends the test, with the text already logged.
Listed listed(const Outcome& outcome) {
  EXPECT_FALSE(outcome.failed) << outcome.text;
  Listed out;
  const json result = json::parse(outcome.text);
  for (const auto& d : result.at("downloads"))
    out.ids.push_back(d.at("id").get<std::uint64_t>());
  out.matching = result.at("matching").get<std::uint64_t>();
  out.speed = result.at("speed").get<std::uint64_t>();
  return out;
}

TEST(ListDownloads, FiltersOrdersAndCuts) {
  struct Case {
    const char* name;
    json arguments;
    std::vector<std::uint64_t> ids;
    std::uint64_t matching;
  };
  const Case cases[] = {
      {"everything, highest id first", nullptr, {9, 7, 5, 3, 1}, 5},
      {"limit cuts after counting", {{"limit", 2}}, {9, 7}, 5},
      {"limit 0 still counts", {{"limit", 0}}, {}, 5},
      {"null limit is the default", {{"limit", nullptr}}, {9, 7, 5, 3, 1}, 5},
      {"status in any case", {{"status", "error"}}, {9}, 1},
      {"status in capitals", {{"status", "ERROR"}}, {9}, 1},
      {"status with spaces", {{"status", " Error "}}, {9}, 1},
      {"blank status lists all", {{"status", "  "}}, {9, 7, 5, 3, 1}, 5},
      {"search the file name in any case", {{"search", "ISO"}}, {5, 3}, 2},
      {"search the address too", {{"search", "iso.example"}}, {5}, 1},
      {"the path is not searched", {{"search", "downloads"}}, {}, 0},
      {"blank search matches all", {{"search", " "}}, {9, 7, 5, 3, 1}, 5},
      {"upper-case file, lower-case search", {{"search", "photo.jpg"}}, {1}, 1},
      {"status and search together", {{"status", "stopped"}, {"search", "iso"}}, {5}, 1},
      {"no match keeps the total speed", {{"status", "Queued"}, {"search", "nothing"}}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<Scripted>(line(five()));
    // Goes through `call_tool` with JSON, so the reading of arguments, null ones included, is
    // tested along with the filtering.
    auto called = testing::server_of(script).call_tool("list_downloads", c.arguments);
    // Must be an ASSERT, since the next line dereferences the result.
    ASSERT_TRUE(called.has_value());
    const Listed got = listed(*called);
    EXPECT_EQ(got.ids, c.ids);
    EXPECT_EQ(got.matching, c.matching);
    // The same for each case, even with no match or a limit of 0: the speed belongs to the whole
    // list, not to the selection.
    EXPECT_EQ(got.speed, 1234u);
  }
}

TEST(ListDownloads, WritesEachDownloadCompactlyInKeyOrder) {
  // Leaves out `added` and `category` and adds an unknown key, to show the defaults: null for the
  // first, an empty string for the second, and the unknown key dropped.
  json answer = {{"downloads",
                  {{{"id", 2},
                    {"file", "a.zip"},
                    {"url", "http://a.example/a.zip"},
                    {"path", "/d/a.zip"},
                    {"status", "Queued"},
                    {"size", nullptr},
                    {"downloaded", 0},
                    {"speed", 0},
                    {"extra", "dropped"}}}},
                 {"speed", 0}};
  auto script = std::make_shared<Scripted>(line(answer.dump()));
  // Compared as text, so spacing and key order count, which a comparison of parsed JSON would not
  // notice.
  EXPECT_EQ(testing::server_of(script).list_downloads({}),
            Outcome::success(
                R"({"downloads":[{"added":null,"category":"","downloaded":0,"file":"a.zip","id":2,)"
                R"("path":"/d/a.zip","size":null,"speed":0,"status":"Queued",)"
                R"("url":"http://a.example/a.zip"}],"matching":1,"speed":0})"));

  script = std::make_shared<Scripted>(line(five()));
  const json result = json::parse(testing::server_of(script).list_downloads({}).text);
  // After sorting, index 0 is download 9, the one given an error, and index 1 is download 7.
  // Without an error the key is left out, unlike `added`, which is written as null.
  EXPECT_EQ(result["downloads"][0]["error"], "HTTP 404");
  EXPECT_FALSE(result["downloads"][1].contains("error"));
}

TEST(ListDownloads, RefusesAnUnknownStatusAfterAsking) {
  auto script = std::make_shared<Scripted>(line(five()));
  // The status is quoted in the message trimmed and escaped as JSON: a space, Failed, a quote and
  // a backslash come out as "Failed\"\\".
  EXPECT_EQ(testing::server_of(script).list_downloads({.status = " Failed\"\\"}),
            Outcome::failure(R"(Unknown status "Failed\"\\": use one of ["Queued", )"
                             R"("Downloading", "Stopped", "Complete", "Error"].)"));
  // One command was sent, so the status is checked only after the app has answered.
  EXPECT_EQ(script->commands().size(), 1u);

  // The app not running is reported before the bad status.
  script = std::make_shared<Scripted>(testing::not_running());
  EXPECT_TRUE(testing::server_of(script)
                  .list_downloads({.status = "Failed"})
                  .text.starts_with("Skerry Download Manager isn't running."));
}

TEST(ListDownloads, AnswersThatAreNoListAreUnreadable) {
  struct Case {
    const char* name;
    std::string answer;
  };
  // `queues` may be missing, as the last check of this test shows, but when it is there it must be
  // well formed, even though the tool's answer doesn't use it.
  const Case cases[] = {
      {"ok", "ok"},
      {"no speed", R"({"downloads":[]})"},
      {"a download without id",
       R"({"downloads":[{"file":"f","url":"u","path":"p","status":"Queued","downloaded":0,)"
       R"("speed":0}],"speed":0})"},
      {"queues not well formed", R"({"downloads":[],"speed":0,"queues":[{"name":1}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<Scripted>(line(c.answer));
    const Outcome outcome = testing::server_of(script).list_downloads({});
    EXPECT_TRUE(outcome.failed);
    // Only the prefix is fixed; the reason after it may be worded freely.
    EXPECT_TRUE(outcome.text.starts_with("unreadable answer: ")) << outcome.text;
  }
  // Without queues and categories it still lists.
  auto script = std::make_shared<Scripted>(line(R"({"downloads":[],"speed":7})"));
  EXPECT_EQ(testing::server_of(script).list_downloads({}),
            Outcome::success(R"({"downloads":[],"matching":0,"speed":7})"));
}

TEST(ListDownloads, ApiOffIsTheAutomationFailure) {
  // The raw string needs the delimiter `j`, because the text contains `)"`, which would end a
  // plain `R"(` literal early.
  auto script = std::make_shared<Scripted>(line(
      R"j({"error":"the automation API is off (skerrydownloadmanager-cli api on)","code":"api-off"})j"));
  const Outcome outcome = testing::server_of(script).list_downloads({});
  EXPECT_TRUE(outcome.failed);
  EXPECT_TRUE(outcome.text.starts_with("Skerry Download Manager's automation API is off."));
}

}  // namespace
}  // namespace jvr_mcp
