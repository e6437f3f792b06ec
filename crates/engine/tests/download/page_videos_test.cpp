/*
 * Feeds small pages held in strings to declared_videos and its helpers, and compares the JSON-LD,
 * Open Graph and Twitter lists they yield. The tests are mostly tables: a case gives a page and
 * the wanted entries, and expect_list compares address, title and main flag in order. Relative
 * addresses are resolved against one fixed page address, which also decides whether a video's own
 * address marks it as main. Two tests leave the tables to build very deep JSON, once as text and
 * once as a ready value.
 */
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "html/json_ld.hpp"
#include "jvr_engine/html/declared_videos.hpp"
#include "jvr_engine/url/url.hpp"

namespace {

namespace html = jvr_engine::html;
using jvr_engine::url::Url;

const Url& page_url() {
  static const Url page = *Url::parse("https://example.com/watch/1?v=2");
  return page;
}

// Holds views, so the texts must outlive the comparison; the tables use string literals. A title
// of nullopt demands that no title was found, which is not the same as an empty one.
struct Expected {
  std::string_view address;
  std::optional<std::string_view> title;
  bool main = false;
};

// The size check comes first because the loop indexes both lists by the same i. A failed ASSERT
// leaves only this helper, so the calling test goes on with its next check.
void expect_list(const std::vector<html::DeclaredVideo>& got, const std::vector<Expected>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got[i].address.str(), want[i].address);
    // The wanted title is copied into an optional string so that both sides of the comparison have
    // the same type.
    std::optional<std::string> title;
    if (want[i].title) title = std::string(*want[i].title);
    EXPECT_EQ(got[i].title, title);
    EXPECT_EQ(got[i].main, want[i].main);
  }
}

std::string ld(std::string_view json) {
  return "<script type=\"application/ld+json\">" + std::string(json) + "</script>";
}

// Titles are cleaned before they are compared: " A  &amp; B " has its entity decoded, its ends
// trimmed and its double space folded, giving "A & B". The main flag comes either from sitting
// directly under mainEntity or from an own address equal to the page's, where "/watch/1?v=2#top"
// matches and "/watch/2" does not. In the nested case the video hangs under "video" inside the
// main entity, so the flag is false again.
TEST(DeclaredVideosJsonLd, FindsVideoObjectsAndTheirAddressesTitlesAndMainFlag) {
  struct Case {
    std::string name;
    std::string page;
    // Order counts. Members are walked by name, so "a" comes before "b" though the page has them
    // the other way round. Addresses lose their fragment, so "/v" and "/v#x" are one entry: it
    // keeps the title "First" and takes the main flag from the second object. An empty list means
    // that the block gave nothing, as with duplicate keys, where neither address is taken.
    std::vector<Expected> expected;
  } cases[] = {
      {"main entity of a web page in a graph",
       ld(R"({"@graph":[{"@type":"Organization","name":"x"},
              {"@type":"WebPage","mainEntity":{"@type":"VideoObject",
               "contentUrl":"../media/v.mp4","name":" A  &amp; B "}}]})"),
       {{"https://example.com/media/v.mp4", "A & B", true}}},
      {"type in an array, prefixed, as vocabulary address; other case does not count",
       ld(R"([{"@type":["Thing","VideoObject"],"contentUrl":"/a"},
              {"@type":"schema:VideoObject","contentUrl":"/b"},
              {"@type":"http://schema.org/VideoObject","contentUrl":"/c"},
              {"@type":"videoobject","contentUrl":"/d"},
              {"@type":"MyVideoObject","contentUrl":"/e"}])"),
       {{"https://example.com/a", std::nullopt, false},
        {"https://example.com/b", std::nullopt, false},
        {"https://example.com/c", std::nullopt, false}}},
      {"content address as @id object, as array, unusable falls back to embed address",
       ld(R"([{"@type":"VideoObject","contentUrl":{"@id":"/id.mp4"}},
              {"@type":"VideoObject","contentUrl":[{"name":"no link"},"/arr.mp4"]},
              {"@type":"VideoObject","contentUrl":"javascript:play","embedUrl":"/embed#t=3"},
              {"@type":"VideoObject","contentUrl":"data:video/mp4,xx"},
              {"@type":"VideoObject","embedUrl":"ftp://example.com/v"}])"),
       {{"https://example.com/id.mp4", std::nullopt, false},
        {"https://example.com/arr.mp4", std::nullopt, false},
        {"https://example.com/embed", std::nullopt, false}}},
      {"own address with slash or fragment marks the video main",
       ld(R"([{"@type":"VideoObject","contentUrl":"/1","url":"https://example.com/watch/1?v=2/"},
              {"@type":"VideoObject","contentUrl":"/2",
               "mainEntityOfPage":{"@id":"/watch/1?v=2#top"}},
              {"@type":"VideoObject","contentUrl":"/3","url":"/watch/2"}])"),
       {{"https://example.com/1", std::nullopt, true},
        {"https://example.com/2", std::nullopt, true},
        {"https://example.com/3", std::nullopt, false}}},
      {"same address twice merges: main from either, first title",
       ld(R"([{"@type":"VideoObject","contentUrl":"/v","name":"First"},
              {"@type":"VideoObject","contentUrl":"/v#x","name":"Second","url":"/watch/1?v=2"}])"),
       {{"https://example.com/v", "First", true}}},
      {"members other than mainEntity pass false even inside a main entity",
       ld(R"({"mainEntity":{"@type":"WebPage","video":{"@type":"VideoObject","contentUrl":"/v"}}})"),
       {{"https://example.com/v", std::nullopt, false}}},
      {"members walked in name order; a video object is not searched inside",
       ld(R"({"b":{"@type":"VideoObject","contentUrl":"/b",
                   "hasPart":{"@type":"VideoObject","contentUrl":"/inner"}},
              "a":{"@type":"VideoObject","contentUrl":"/a"}})"),
       {{"https://example.com/a", std::nullopt, false},
        {"https://example.com/b", std::nullopt, false}}},
      {"title from headline when name is no usable text",
       ld(R"([{"@type":"VideoObject","contentUrl":"/1","name":42,"headline":"Head"},
              {"@type":"VideoObject","contentUrl":"/2","name":"  ","headline":"H2"},
              {"@type":"VideoObject","contentUrl":"/3","name":[" x"]}])"),
       {{"https://example.com/1", "Head", false},
        {"https://example.com/2", "H2", false},
        {"https://example.com/3", std::nullopt, false}}},
      {"broken JSON, commented script, other types skipped; charset parameter accepted",
       ld(R"({"@type":"VideoObject","contentUrl":"/comma",})") + "<!-- " +
           ld(R"({"@type":"VideoObject","contentUrl":"/commented"})") + " -->" +
           "<script type=\"text/javascript\">{\"@type\":\"VideoObject\",\"contentUrl\":\"/js\"}"
           "</script>"
           "<SCRIPT TYPE=\" APPLICATION/LD+JSON; charset=utf-8\">"
           "\n {\"@type\":\"VideoObject\",\"contentUrl\":\"/ok\"}\n</Script>",
       {{"https://example.com/ok", std::nullopt, false}}},
      {"duplicate keys are not strict JSON",
       ld(R"({"@type":"VideoObject","contentUrl":"/a","contentUrl":"/b"})"),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    html::DeclaredVideos found = html::declared_videos(c.page, page_url());
    expect_list(found.json_ld, c.expected);
    // JSON-LD must not spill into the other two lists, whatever the block holds.
    EXPECT_TRUE(found.open_graph.empty());
    EXPECT_TRUE(found.twitter.empty());
  }
}

// Each step of the loop opens an object and an array, so 200000 steps nest 400000 levels around a
// video that would be valid by itself. Only the depth can keep it out. The second block shows that
// the skip covers one block and that the search goes on behind it.
TEST(DeclaredVideosJsonLd, DeeplyNestedBlockIsSkippedWithoutHarm) {
  constexpr std::size_t depth = 200000;
  const std::string video = R"({"@type":"VideoObject","contentUrl":"/deep"})";
  std::string nested;
  for (std::size_t i = 0; i < depth; ++i)
    nested += "{\"a\":[";
  nested += video;
  for (std::size_t i = 0; i < depth; ++i)
    nested += "]}";
  const std::string page = ld(nested) + ld(R"({"@type":"VideoObject","contentUrl":"/after"})");

  html::DeclaredVideos found = html::declared_videos(page, page_url());
  expect_list(found.json_ld, {{"https://example.com/after", std::nullopt, false}});
}

// Calls the walkers directly on values that never went through the text parser, so the walkers'
// own depth limit is what is tested. One value is a video under 100000 arrays, the other a link
// under 100000 "url" objects.
TEST(DeclaredVideosJsonLd, WalkOfAHandBuiltDeepValueStopsAtTheCap) {
  namespace detail = jvr_engine::html::detail;
  detail::JsonValue value = {{"@type", "VideoObject"}, {"contentUrl", "/v"}};
  detail::JsonValue link = "/link";
  for (int i = 0; i < 100000; ++i) {
    detail::JsonValue outer = detail::JsonValue::array();
    // Moving the value into its new wrapper and back keeps each step cheap; copying would repeat
    // the whole nest built so far on every round.
    outer.push_back(std::move(value));
    value = std::move(outer);
    detail::JsonValue wrapped = detail::JsonValue::object();
    wrapped["url"] = std::move(link);
    link = std::move(wrapped);
  }
  std::vector<detail::VideoObject> found;
  // Beyond the limit the walk ends quietly: the list stays empty and link_of gives nullopt, with
  // no error to handle.
  detail::video_objects(value, false, found);
  EXPECT_TRUE(found.empty());
  EXPECT_EQ(detail::link_of(link), std::nullopt);

  // Within the cap both still work.
  detail::JsonValue shallow = detail::JsonValue::array();
  shallow.push_back(detail::JsonValue::parse(R"({"@type":"VideoObject"})"));
  detail::video_objects(shallow, true, found);
  ASSERT_EQ(found.size(), 1u);
  // The flag is the second argument of video_objects, passed down through the array to the object
  // found in it.
  EXPECT_TRUE(found[0].second);
  // Three steps lead to the text: the @id object, its url member, then the first entry of the
  // array.
  EXPECT_EQ(detail::link_of(detail::JsonValue::parse(R"({"@id":{"url":["/x"]}})")), "/x");
}

// The blocks come back as the raw text between the tags, not parsed, so "1" counts as a block. The
// type attribute is compared after entities are decoded, "&#43;" being "+". A closing tag may
// differ in case and hold a space; without one the block runs to the end of the page, and a
// comment left open hides everything after it.
TEST(DeclaredVideosJsonLd, BlocksRunToTheClosingTagOrTheEnd) {
  struct Case {
    std::string_view page;
    std::vector<std::string_view> expected;
  } cases[] = {
      {"<script type=application/ld+json>{}</SCRIPT >", {"{}"}},
      {"<script type='application/ld+json'>[1]", {"[1]"}},
      {"<script type=\"application/ld&#43;json\">1</script>", {"1"}},
      {"<!-- open comment <script type=application/ld+json>1</script>", {}},
      {"<!-- a --><script type=application/ld+json>2</script><script>3</script>", {"2"}},
      {"<script src=x.js></script>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page));
    EXPECT_EQ(html::json_ld_blocks(c.page), c.expected);
  }
}

// Tags are grouped in page order. A secure address followed by a plain one is a single candidate
// with the secure address, whereas a second plain address starts a new candidate. In the second
// case the unusable secure address "javascript:x" does not displace "/two.mp4". For the type the
// last tag of a candidate decides: "/a.swf" ends as flash and is dropped, "/b.mp4" ends as
// video/mp4 and stays.
TEST(DeclaredVideosOpenGraph, BuildsCandidatesFromConsecutiveTags) {
  struct Case {
    std::string name;
    std::string page;
    std::vector<Expected> expected;
  } cases[] = {
      {"secure address before the address forms one candidate and wins",
       R"(<meta property="og:title" content="My &amp; clip">
          <meta property="og:video:secure_url" content="https://cdn.example.com/s.mp4">
          <meta property="og:video" content="http://cdn.example.com/p.mp4">)",
       {{"https://cdn.example.com/s.mp4", "My & clip", false}}},
      {"two addresses in a row form two candidates",
       R"(<meta property="og:video" content="/one.mp4">
          <meta property="OG:VIDEO:URL" content="/two.mp4">
          <meta property="og:video:secure_url" content="javascript:x">)",
       {{"https://example.com/one.mp4", std::nullopt, false},
        {"https://example.com/two.mp4", std::nullopt, false}}},
      {"flash candidates left out; the type replaces an earlier one",
       R"(<meta property="og:video" content="/a.swf">
          <meta property="og:video:type" content=" Application/X-Shockwave-Flash ">
          <meta property="og:video" content="/b.mp4">
          <meta property="og:video:type" content="application/x-shockwave-flash">
          <meta property="og:video:type" content="video/mp4">)",
       {{"https://example.com/b.mp4", std::nullopt, false}}},
      {"name attribute as key, javascript left out, same address once, comments ignored",
       R"(<meta name="og:video" content="javascript:alert">
          <meta name="og:video" content="v.mp4#t=1">
          <meta property="og:video" content="v.mp4">
          <!-- <meta property="og:video" content="/hidden.mp4"> -->
          <meta property="og:video">
          <meta content="/nokey.mp4">)",
       {{"https://example.com/watch/v.mp4", std::nullopt, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    html::DeclaredVideos found = html::declared_videos(c.page, page_url());
    expect_list(found.open_graph, c.expected);
    EXPECT_TRUE(found.json_ld.empty());
  }
}

// The choice of player is made before its address is judged, so a first player with an unusable
// address leaves the list empty although "/player/2" would do. For the title a blank twitter:title
// counts as none and gives way to og:title.
TEST(DeclaredVideosTwitter, UsesTheFirstPlayerOnly) {
  struct Case {
    std::string name;
    std::string page;
    std::vector<Expected> expected;
  } cases[] = {
      {"own title",
       R"(<meta name="twitter:title" content="Tweet">
          <meta name="og:title" content="OG">
          <meta name="twitter:player" content="/player/1">)",
       {{"https://example.com/player/1", "Tweet", false}}},
      {"Open Graph title when there is no usable twitter title",
       R"(<meta property="og:title" content="OG">
          <meta name="twitter:title" content=" ">
          <meta name="twitter:player" content="https://example.com/p">)",
       {{"https://example.com/p", "OG", false}}},
      {"an unusable first player is not replaced by a second",
       R"(<meta name="twitter:player" content="javascript:x">
          <meta name="twitter:player" content="/player/2">)",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_list(html::declared_videos(c.page, page_url()).twitter, c.expected);
  }
}

// The same address is declared in all three ways, and each list still has its own entry:
// duplicates are merged within a list, not between lists.
TEST(DeclaredVideos, AllThreeKindsComeBackSeparately) {
  const std::string page =
      ld(R"({"@type":"VideoObject","contentUrl":"/v.mp4"})") +
      R"(<meta property="og:video" content="/v.mp4"><meta name="twitter:player" content="/v.mp4">)";
  html::DeclaredVideos found = html::declared_videos(page, page_url());
  expect_list(found.json_ld, {{"https://example.com/v.mp4", std::nullopt, false}});
  expect_list(found.open_graph, {{"https://example.com/v.mp4", std::nullopt, false}});
  expect_list(found.twitter, {{"https://example.com/v.mp4", std::nullopt, false}});
  EXPECT_EQ(html::declared_videos("<p>nothing</p>", page_url()), html::DeclaredVideos{});
}

// Slashes are dropped at the end of the whole address, so "?q=1/" equals "?q=1" as well. The
// scheme still counts, and so does a bare "?": an empty query is not the same as no query.
TEST(DeclaredVideos, SamePageIgnoresFragmentsAndTrailingSlashes) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  } cases[] = {
      {"https://example.com/a", "https://example.com/a///#x", true},
      {"https://example.com", "https://example.com/", true},
      {"https://example.com/a?q=1", "https://example.com/a?q=1/", true},
      {"https://example.com/a", "http://example.com/a", false},
      {"https://example.com/a", "https://example.com/a?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " " + std::string(c.b));
    EXPECT_EQ(html::same_page(*Url::parse(c.a), *Url::parse(c.b)), c.same);
  }
}

}  // namespace
