// What tools/list tells an assistant.

#include <gtest/gtest.h>

#include "jvr_mcp/server.hpp"
#include "scripted.hpp"

namespace jvr_mcp {
namespace {

using nlohmann::json;

// Builds the catalogue once, from a server over a scripted app, and hands out the same object for
// the rest of the run. The function-local static is what keeps the references that the tests take
// into it valid.
const json& tools() {
  static const json all = [] {
    auto script = std::make_shared<testing::Scripted>(testing::line("ok"));
    return testing::server_of(script).tools();
  }();
  return all;
}

// Looks the tool up by a linear walk over the cached list. A missing name is recorded as a failure
// and gives a null value, on which a caller's `.at(...)` throws, so the test stops there instead
// of comparing nonsense.
const json& tool(const std::string& name) {
  for (const auto& t : tools()) {
    if (t.at("name") == name) return t;
  }
  // Static because the function returns a reference, which must outlive the call.
  static const json none;
  ADD_FAILURE() << "no tool " << name;
  return none;
}

const char* const kDialect = "https://json-schema.org/draft/2020-12/schema";

TEST(Catalogue, ListsSixToolsByName) {
  std::vector<std::string> names;
  for (const auto& t : tools()) {
    names.push_back(t.at("name"));
    // Optional keys must be absent, not just empty or null.
    EXPECT_FALSE(t.contains("title"));
    EXPECT_FALSE(t.contains("outputSchema"));
    EXPECT_FALSE(t.at("annotations").contains("title"));
  }
  // Comparing whole vectors pins the order too: a tool added, dropped, repeated or moved out of
  // alphabetical order fails here.
  EXPECT_EQ(names,
            (std::vector<std::string>{"add_download", "list_downloads", "pause_downloads",
                                      "remove_downloads", "resume_downloads", "start_queue"}));
}

TEST(Catalogue, SchemasAreTheRecordsFields) {
  // In these nested braces, a list made up of pairs that start with a string becomes an object,
  // and other lists become arrays. So `{"string", "null"}` is the array of two type names, while
  // `{{"type", ...}, ...}` is an object.
  const json list = {
      {"$schema", kDialect},
      {"type", "object"},
      {"properties",
       {{"status",
         {{"type", {"string", "null"}},
          {"description",
           "Only downloads with this status: Queued, Downloading, Stopped, Complete or Error."}}},
        {"search",
         {{"type", {"string", "null"}},
          {"description",
           "Only downloads whose file name or address contains this text (any case)."}}},
        {"limit",
         {{"type", {"integer", "null"}},
          {"format", "uint"},
          {"minimum", 0},
          {"description", "At most this many, newest first (default 100)."}}}}}};
  // The whole schema is compared, so an extra key fails as well. The absence of `required` is part
  // of the check: each of the three filters may be left out or sent as null.
  EXPECT_EQ(tool("list_downloads").at("inputSchema"), list);

  const json& add = tool("add_download").at("inputSchema");
  EXPECT_EQ(add.at("$schema"), kDialect);
  EXPECT_EQ(add.at("required"), json::array({"url"}));
  EXPECT_EQ(add.at("properties").at("url"),
            (json{{"type", "string"},
                  {"description",
                   "The address: http, https, ftp or ftps, or a magnet link (the app then "
                   "fetches the\ntorrent's file list from its peers and takes every file)."}}));
  // `later` has a default and is not in `required`, so a call with only `url` is valid and means
  // "start now".
  EXPECT_EQ(
      add.at("properties").at("later"),
      (json{{"type", "boolean"},
            {"default", false},
            {"description", "true: only add it to the main queue, without starting it now."}}));
  // Counts the properties so that a new field can't reach assistants without this test being
  // touched, though only two of the four are spelled out above.
  EXPECT_EQ(add.at("properties").size(), 4u);

  const json ids = {{"type", "array"},
                    {"items", {{"type", "integer"}, {"format", "uint64"}, {"minimum", 0}}},
                    {"description", "Download ids, from list_downloads."}};
  for (const char* name : {"pause_downloads", "resume_downloads"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(tool(name).at("inputSchema"), (json{{"$schema", kDialect},
                                                  {"type", "object"},
                                                  {"properties", {{"ids", ids}}},
                                                  {"required", {"ids"}}}));
  }
  // Only what differs from the two tools above is checked: a longer text for `ids`, and
  // `delete_files`, which is optional and defaults to false so that files go only on request.
  const json& remove = tool("remove_downloads").at("inputSchema");
  EXPECT_EQ(remove.at("properties").at("ids").at("description"),
            "Download ids, from list_downloads. A running download must be paused first.");
  EXPECT_EQ(remove.at("properties").at("delete_files").at("default"), false);
  EXPECT_EQ(remove.at("required"), json::array({"ids"}));

  // A tool without arguments has no `$schema` key, but still carries `properties` as an empty
  // object; null would not compare equal.
  EXPECT_EQ(tool("start_queue").at("inputSchema"),
            (json{{"type", "object"}, {"properties", json::object()}}));
  for (const auto& t : tools()) {
    EXPECT_FALSE(t.at("inputSchema").contains("title"));
    EXPECT_FALSE(t.at("inputSchema").contains("description"));
  }
}

TEST(Catalogue, DescriptionsAndHints) {
  struct Case {
    const char* name;
    json annotations;
    const char* description_end;
  };
  // The shared end of three descriptions. It tells the assistant what the answer looks like, so it
  // has to change together with the answer's real form.
  const char* shape = R"(Answers {"done": [ids], "skipped": [{"id", "why"}]}.)";
  const Case cases[] = {
      {"list_downloads",
       {{"readOnlyHint", true}, {"openWorldHint", false}},
       "with the total speed and how many match."},
      {"add_download",
       {{"readOnlyHint", false}, {"destructiveHint", false}, {"openWorldHint", true}},
       "If the list already has the address, the app asks the user what to do."},
      {"pause_downloads",
       {{"readOnlyHint", false}, {"destructiveHint", false}, {"idempotentHint", true}},
       shape},
      {"resume_downloads",
       {{"readOnlyHint", false}, {"destructiveHint", false}, {"idempotentHint", true}},
       shape},
      {"remove_downloads",
       {{"readOnlyHint", false}, {"destructiveHint", true}, {"idempotentHint", true}},
       shape},
      {"start_queue",
       {{"readOnlyHint", false}, {"destructiveHint", false}, {"idempotentHint", true}},
       "Starts Skerry Download Manager's main download queue."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Annotations are compared whole, so a hint that a case leaves out must be absent from the
    // tool, such as `openWorldHint` for pause_downloads.
    EXPECT_EQ(tool(c.name).at("annotations"), c.annotations);
    EXPECT_TRUE(tool(c.name).at("description").get<std::string>().ends_with(c.description_end));
  }
  EXPECT_EQ(tool("pause_downloads").at("description"),
            std::string("Pauses running downloads by id. ") + shape);
}

}  // namespace
}  // namespace jvr_mcp
