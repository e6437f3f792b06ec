/*
 * Pins an HTML scanner that works on the page's text without building a tree. The first groups
 * cover the small steps: finding tags by name, reading an attribute out of one tag's text and
 * decoding character references. The later ones cover results that need several of these at once,
 * namely the visible text, the text of an element with a given class, a page without comments,
 * scripts and styles, and the absolute addresses a page links to. Most tests are tables, and many
 * rows hold broken markup, for which the result is fixed just as firmly.
 */
#include "jvr_engine/html/html.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace html = jvr_engine::html;
using jvr_engine::url::Url;
using namespace std::string_literals;
using namespace std::string_view_literals;

// Drains the lazy scan so that a case can compare all offsets and texts at once.
std::vector<html::Tag> all_tags(std::string_view page, std::string_view name) {
  std::vector<html::Tag> found;
  for (const html::Tag& tag : html::tags(page, name))
    found.push_back(tag);
  return found;
}

// Names match without regard to ASCII case, and a tag cut off by the end of the page still counts.
// Offsets are byte positions: in "x<a/>y<a\n>" the first tag takes bytes 1 to 4 and y is byte 5,
// so the second starts at 6.
TEST(HtmlTags, FindsWholeNamesAndKeepsTheTextAsWritten) {
  struct Case {
    std::string_view page;
    std::string_view name;
    std::vector<html::Tag> expected;
  } cases[] = {
      {"<abbr><a href=x>", "a", {{6, "<a href=x>"}}},
      {"<A HREF=x>", "a", {{0, "<A HREF=x>"}}},
      {"x<a/>y<a\n>", "A", {{1, "<a/>"}, {6, "<a\n>"}}},
      {"<meta http-equiv=refresh content=5", "meta", {{0, "<meta http-equiv=refresh content=5"}}},
      {"text<a", "a", {{4, "<a"}}},
      {"<ab<a>", "a", {{3, "<a>"}}},
      // Vertical tab is not ASCII whitespace, so it continues the name.
      {"<a\vhref=x>", "a", {}},
      // Quotes are not understood: the first ">" ends the tag.
      {"<a title=\"1>2\" href=x>", "a", {{0, "<a title=\"1>"}}},
      // Comments and scripts are not understood either.
      {"<!-- <a href=x> --><script><a></script>", "a", {{5, "<a href=x>"}, {27, "<a>"}}},
      {"", "a", {}},
      {"no tags here", "a", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(all_tags(c.page, c.name), c.expected);
  }
}

TEST(HtmlTags, IsLazyAndCanStopEarly) {
  std::string page = "<p><a href=1><a href=2>";
  auto scan = html::tags(page, "a");
  auto first = scan.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->offset, 3u);
  auto second = scan.next();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text, "<a href=2>");
  EXPECT_FALSE(scan.next());
  // A finished scan must stay finished when it is asked again.
  EXPECT_FALSE(scan.next());
}

// An unclosed quote takes everything that is left, so "<a href='x>" gives "x>" with the bracket.
// References stay undecoded in the value, and text after the tag's closing bracket is not
// searched.
TEST(HtmlAttribute, ReadsTheRawValueOfTheFirstMatch) {
  struct Case {
    std::string_view tag;
    std::string_view name;
    // Empty and missing differ: "<input hidden>" gives an empty string, while nullopt means that
    // the tag has no such attribute.
    std::optional<std::string> expected;
  } cases[] = {
      {"<a href = 'x y' title=z>", "href", "x y"},
      {"<a href = 'x y' title=z>", "title", "z"},
      {"<a href = 'x y' title=z>", "alt", std::nullopt},
      {"<input hidden>", "hidden", ""},
      {"<a href=/p/q>", "href", "/p/q"},
      {"<a href='x>", "href", "x>"},
      {"<a href=\"x", "href", "x"},
      {"<A HREF=\"X\">", "href", "X"},
      {"<a href=1 href=2>", "href", "1"},
      {"<a hrefx=1 href=2>", "href", "2"},
      {"<a title='it\"s' href=x>", "title", "it\"s"},
      {"<a title=\"x\"href=y>", "href", "y"},
      {"<a/href=x/y>", "href", "x/y"},
      {"<a =x href=y>", "href", "y"},
      {"<a href=>", "href", ""},
      {"<a href=", "href", ""},
      {"<a data href>", "href", ""},
      {"<a href=&amp;x>", "href", "&amp;x"},
      // Unicode white space separates attributes; vertical tab too.
      {"<a\u00A0href=x\u2003title=y>", "title", "y"},
      {"<a\vhref=x>", "href", "x"},
      {"<a>href=x", "href", std::nullopt},
      {"href=x", "href", std::nullopt},
      {"", "href", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " / " + std::string(c.name));
    EXPECT_EQ(html::attribute(c.tag, c.name), c.expected);
  }
}

// What cannot be decoded stays as written, including surrogates and numbers above 10FFFF. Nine
// digits with leading zeros still give "A", but ten do not. The output is not decoded again, so
// "&amp;amp;" becomes "&amp;" and stops there. Names are case-sensitive, which leaves "&AMP;"
// alone.
TEST(HtmlDecode, ReplacesOnlyKnownReferences) {
  struct Case {
    std::string_view input;
    // A std::string can hold the NUL expected for "&#0;"; the s suffix on that literal keeps its
    // length of one.
    std::string expected;
  } cases[] = {
      {"&lt;b&gt; &amp;amp; &#65;&#x42;&#X43; &nbsp;", "<b> &amp; ABC \u00A0"},
      {"&quot;&apos;", "\"'"},
      {"&AMP; &copy;", "&AMP; &copy;"},
      {"&#xD800;", "&#xD800;"},
      {"&#x10FFFF;&#x110000;", "\U0010FFFF&#x110000;"},
      {"&#000000065;", "A"},
      {"&#0000000065;", "&#0000000065;"},
      {"&#+65;&#x+42;", "AB"},
      {"&#-65;&#;&#x;&#+;&#1a;", "&#-65;&#;&#x;&#+;&#1a;"},
      {"&#4294967296;", "&#4294967296;"},
      {"&#0;", "\0"s},
      {"&#x20AC;", "\u20AC"},
      {"a & b", "a & b"},
      {"&lt", "&lt"},
      {"&&lt;", "&<"},
      {"&a&gt;", "&a>"},
      {"fish &chips; &lt;", "fish &chips; <"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(html::decode(c.input), c.expected);
  }
}

// References are decoded before white space is collapsed, so "&nbsp;&#32;" leaves nothing and
// gives nullopt, not an empty string.
TEST(HtmlText, CollapsesUnicodeWhiteSpace) {
  struct Case {
    std::string_view fragment;
    std::optional<std::string> expected;
  } cases[] = {
      {"  Hello \t\n  big\r\n\f world  ", "Hello big world"},
      {"a\vb\u0085c\u00A0d\u2003e\u3000f", "a b c d e f"},
      {"x&amp;y &nbsp; z", "x&y z"},
      {" \t\r\n ", std::nullopt},
      {"&nbsp;&#32;", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fragment);
    EXPECT_EQ(html::text(c.fragment), c.expected);
  }
}

// Class names are compared as whole words and with their case, unlike tag and attribute names:
// "err" matches "box err" but neither "box error" nor "Err". An element without a closer runs to
// the end of the page, but an opening tag that is itself cut off gives no element.
TEST(HtmlTextOfClass, FindsTheFirstElementWithTheClass) {
  struct Case {
    std::string_view page;
    std::string_view class_name;
    std::optional<std::string> expected;
  } cases[] = {
      {"<div class='box err'>Oops <b>x</b></div>", "err", "Oops x"},
      {"<div class='box err'>Oops <b>x</b></div>", "Err", std::nullopt},
      {"<div class='box error'>Oops</div>", "err", std::nullopt},
      {"<p>a</p><span CLASS=\"note\">first</span><span class=note>second</span>", "note", "first"},
      {"<DIV class=x>a</div>b", "x", "a"},
      {"<p class=x>1 > 0</p>", "x", "1 > 0"},
      {"<p class=x>&lt;ok&gt; &amp; more</p>", "x", "<ok> & more"},
      {"<p class=x>rest of page", "x", "rest of page"},
      // The first closer of that name ends the element, nested or not.
      {"<div class=x>a <div>b</div> c</div>", "x", "a b"},
      // An empty element ends the search.
      {"<p class=x> <br> </p><p class=x>later</p>", "x", std::nullopt},
      {"<p class=x", "x", std::nullopt},
      {"", "x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(html::text_of_class(c.page, c.class_name), c.expected);
  }
}

// A block that is never closed removes the rest of the page. The slash in "<script/>" does not
// close the script, so "b" goes as well and "ac" remains.
TEST(HtmlMarkup, StripsCommentsScriptsAndStyles) {
  struct Case {
    std::string_view page;
    std::string_view expected;
  } cases[] = {
      {"a<!-- x -->b<script>c</script>d<style >e</style>f", "abdf"},
      {"a<scripts>b", "a<scripts>b"},
      {"a<!-- b", "a"},
      {"a<script>b", "a"},
      {"a<script>b</script", "a"},
      {"A<SCRIPT type=x>b</SCRIPT >C", "AC"},
      {"a<script/>b</script>c", "ac"},
      {"a<style>", "a"},
      {"a<script", "a"},
      // Whichever block opens first decides; what is inside it does not open another.
      {"a<script><!-- </script>b-->c", "ab-->c"},
      {"a<!-- <script> -->b</script>c", "ab</script>c"},
      {"<scriptx>1<script>2</script>3", "<scriptx>13"},
      {"plain text", "plain text"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(html::markup(c.page), c.expected);
  }
}

std::vector<std::string> link_texts(std::string_view page, std::string_view page_address) {
  auto page_url = Url::parse(page_address);
  // EXPECT does not leave the function, so the return below is what keeps a failed parse from
  // being dereferenced. ASSERT cannot be used in a function that returns a value.
  EXPECT_TRUE(page_url);
  std::vector<std::string> out;
  if (!page_url) return out;
  for (const Url& link : html::links(page, *page_url))
    out.push_back(link.str());
  return out;
}

TEST(HtmlLinks, CollectsDistinctDownloadLinksInDocumentOrder) {
  // The raw string needs its own delimiter because the page contains a closing parenthesis
  // followed by a quote, in the javascript link.
  constexpr std::string_view page = R"page(<html><head>
<base target=_blank>
<base href=" /files/ ">
<base href="https://elsewhere.test/">
</head><body>
<video src="clip.mp4#t=10"></video>
<a href="one.zip#part">One</a>
<a href="one.zip">Again</a>
<a href="javascript:void(0)">js</a>
<a href="mailto:me@example.test">mail</a>
<a href="magnet:?xt=urn:btih:abc&amp;dn=x">magnet</a>
<!-- <a href="commented.zip">hidden</a> -->
<script>document.write('<a href="scripted.zip">');</script>
<map><area href="get?a=1&amp;b=2"></map>
<audio src=ftp://ftp.example.test/a.mp3></audio>
<source src="//cdn.example.test/news.ogg">
<a name=anchor>
<a href="#top">top</a>
<a href="data:text/plain,x">data</a>
</body></html>)page";
  EXPECT_EQ(link_texts(page, "https://example.test/dir/page.html"),
            (std::vector<std::string>{
                "https://example.test/files/clip.mp4",
                "https://example.test/files/one.zip",
                "magnet:?xt=urn:btih:abc&dn=x",
                "https://example.test/files/get?a=1&b=2",
                "ftp://ftp.example.test/a.mp3",
                "https://cdn.example.test/news.ogg",
                "https://example.test/files/",
            }));
}

// A first base that cannot be resolved is not replaced by a later good one: "/ok/" is ignored and
// x.zip resolves against /dir/page.html. A link that cannot be resolved is skipped without
// stopping those after it.
TEST(HtmlLinks, FallsBackToThePageAddressForTheBase) {
  struct Case {
    const char* what;
    std::string_view page;
    std::vector<std::string> expected;
  } cases[] = {
      {"no base tag", "<a href=x.zip>", {"https://example.test/dir/x.zip"}},
      {"base without href", "<base target=x><a href=x.zip>", {"https://example.test/dir/x.zip"}},
      {"unresolvable base",
       "<base href='https://bad host/'><base href=/ok/><a href=x.zip>",
       {"https://example.test/dir/x.zip"}},
      {"base inside a comment",
       "<!-- <base href=/c/> --><a href=x.zip>",
       {"https://example.test/dir/x.zip"}},
      {"unresolvable link",
       "<a href='https://bad host/'><a href=ok.zip>",
       {"https://example.test/dir/ok.zip"}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(link_texts(c.page, "https://example.test/dir/page.html"), c.expected);
  }
}

}  // namespace
