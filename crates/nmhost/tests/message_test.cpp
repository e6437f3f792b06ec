#include "skerrydownloadmanager_nmhost/message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skerrydownloadmanager_nmhost {
namespace {

TEST(MessageRead, AbsentNullAndUnknownKeys) {
  auto empty = read_message("{}");
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_EQ(empty->url, "");
  EXPECT_FALSE(empty->hello);
  EXPECT_FALSE(empty->declined);

  auto m = read_message(
      R"j({"referrer":null,"declined":null,"videoLookup":null,"size":0,)j"
      R"j("URL":"x","extra":{"a":[null,{"b":[1,2]}],"a":1},"\u0075rl":"https://e.example/f"})j");
  ASSERT_TRUE(m) << m.error();
  EXPECT_FALSE(m->referrer);
  EXPECT_FALSE(m->declined);
  EXPECT_FALSE(m->video_lookup);
  EXPECT_EQ(m->size, 0u) << "a size of 0 is present";
  EXPECT_EQ(m->url, "https://e.example/f") << "keys compare after unescaping";
}

TEST(MessageRead, RefusedShapes) {
  const char* refused[] = {
      R"j({"url":null})j",
      R"j({"hello":null})j",
      R"j({"links":null})j",
      R"j({"cookieJar":null})j",
      R"j({"fetchedWith":null})j",
      R"j({"hello":1})j",
      R"j({"private":"true"})j",
      R"j({"url":"a","url":"a"})j",
      R"j({"size":18446744073709551616})j",
      R"j({"size":-1})j",
      R"j({"size":1.0})j",
      R"j({"size":1e3})j",
      R"j({"size":"12"})j",
      R"j({"links":["a",1]})j",
      R"j({"brands":[null]})j",
      R"j({"videoPick":{"token":"t","choice":null}})j",
      R"j({"cookieJar":[{"host_only":true,"hostOnly":true}]})j",
      "{} x",
      "\"text\"",
      "12",
      "",
  };
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    auto m = read_message(text);
    EXPECT_FALSE(m);
  }
  auto text = read_message("\"x\"");
  ASSERT_FALSE(text);
  EXPECT_NE(text.error().find("struct Message"), std::string::npos) << text.error();
}

TEST(MessageRead, TheArrayFormFollowsTheMemberOrder) {
  auto m = read_message("[false, true]");
  ASSERT_TRUE(m) << m.error();
  EXPECT_TRUE(m->hello);
  EXPECT_FALSE(m->rules);

  // One acceptable value per member, in member order.
  const char* values[kMessageKeys] = {"false", "false", "null",  "\"u\"", "null",  "null",  "null",
                                      "[]",    "null",  "[]",    "null",  "false", "null",  "null",
                                      "null",  "null",  "null",  "false", "null",  "null",  "false",
                                      "false", "false", "false", "null",  "null",  "false", "null",
                                      "null",  "null",  "false", "null",  "[]",    "null",  "null",
                                      "null",  "false", "null",  "null",  "null",  "null",  "{}"};
  std::string all = "[";
  for (std::size_t i = 0; i < kMessageKeys; ++i)
    all += std::string(i == 0 ? "" : ",") + values[i];
  auto full = read_message(all + "]");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->url, "u");
  EXPECT_FALSE(read_message(all + ",1]")) << "one element more than the record has members";
  EXPECT_FALSE(read_message("[null]")) << "null for a boolean";
}

TEST(MessageRead, NestedRecordsInBothForms) {
  auto m = read_message(
      R"j({"declined":["file-type","s.example","f.zip"],"videoPick":["tok",2],)j"
      R"j("fetchedWith":["https://r.example/","https://o.example"],)j"
      R"j("cookieJar":[{"name":"n","value":"v","hostOnly":true,"expirationDate":1.5,"httpOnly":true}],)j"
      R"j("linksPart":{"batch":"b","index":1,"count":2}})j");
  ASSERT_TRUE(m) << m.error();
  EXPECT_EQ(m->declined->why, "file-type");
  EXPECT_EQ(m->declined->site, "s.example");
  EXPECT_EQ(m->declined->name, "f.zip");
  EXPECT_EQ(m->video_pick->token, "tok");
  EXPECT_EQ(m->video_pick->choice, 2u);
  EXPECT_EQ(m->fetched_with.referer, "https://r.example/");
  EXPECT_EQ(m->fetched_with.origin, "https://o.example");
  ASSERT_EQ(m->cookie_jar.size(), 1u);
  EXPECT_TRUE(m->cookie_jar[0].host_only);
  EXPECT_EQ(m->cookie_jar[0].expires, 1.5);
  EXPECT_EQ(m->links_part, (jvr_ipc::LinksPart{"b", 1, 2}));

  auto defaults = read_message(R"j({"declined":{},"videoPick":{"token":"t"},"fetchedWith":{}})j");
  ASSERT_TRUE(defaults) << defaults.error();
  EXPECT_EQ(defaults->declined->why, "");
  EXPECT_EQ(defaults->video_pick->choice, 0u);
  EXPECT_FALSE(defaults->video_pick->store_id);
  EXPECT_FALSE(defaults->fetched_with.referer);
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
