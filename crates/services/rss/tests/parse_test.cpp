// RSS, RDF and Atom documents read into entries, and the documents refused.
#include <gtest/gtest.h>

#include "skerrydownloadmanager/rss/parse.hpp"

namespace skerrydownloadmanager::rss {
namespace {

// Feeds literal XML to parse and checks the entries that come out, or the error for documents it
// turns down. Most RSS cases go through rss_of, which wraps items in a channel, and ok, which
// unwraps the result. The last two tests call is_torrent_link and push directly, the parts that
// decide what counts as a torrent address and which text identifies an entry.
Parsed ok(std::string_view text) {
  auto parsed = parse(text);
  // The error is streamed just when the check fails, so it is not read from a successful result.
  // After a failure an empty Parsed lets the calling test go on to its own checks.
  EXPECT_TRUE(parsed.has_value()) << parsed.error();
  return parsed.value_or(Parsed{});
}

// The channel title has spaces around it on purpose: tests expecting "Feed" also check that it is
// trimmed.
std::string rss_of(std::string_view items) {
  return "<rss version=\"2.0\"><channel><title> Feed </title>" + std::string(items) +
         "</channel></rss>";
}

TEST(RssParse, RssItemsTakeTheirTorrentSizePageAndDate) {
  struct Case {
    const char* what;
    const char* item;
    Article article;
  };
  // Expected values are in the order id, title, torrent, page, date, size. The id shows the
  // fallback: guid "g" in case E, the torrent link in A to D and F, the page when there is no
  // torrent, and the title when there is nothing else. The size belongs to the source that
  // supplied the torrent: B ignores the enclosure's 5 because the magnet won, and C drops the 100
  // because its enclosure has no length.
  const Case cases[] = {
      {"a spaced https .torrent enclosure of another type",
       "<item><title>A</title><enclosure url=\"  https://h/x.torrent \" type=\"text/plain\" "
       "length=\"12\"/></item>",
       {"https://h/x.torrent", "A", "https://h/x.torrent", "", "", 12}},
      {"a magnetURI before a bittorrent enclosure",
       "<item><title>B</title><torrent:magnetURI>magnet:?xt=1</torrent:magnetURI>"
       "<enclosure url=\"https://h/y\" type=\"application/x-bittorrent\" length=\"5\"/></item>",
       {"magnet:?xt=1", "B", "magnet:?xt=1", "", "", std::nullopt}},
      {"a contentLength replaced by an enclosure without length",
       "<item><title>C</title><contentLength>100</contentLength>"
       "<enclosure url=\"https://h/z\" type=\"Application/X-BitTorrent\"/></item>",
       {"https://h/z", "C", "https://h/z", "", "", std::nullopt}},
      {"a .torrent link with a query",
       "<item><title>D</title><link>https://h/d.torrent?k=1</link></item>",
       {"https://h/d.torrent?k=1", "D", "https://h/d.torrent?k=1", "", "", std::nullopt}},
      {"a web page beside a torrent enclosure",
       "<item><title>E</title><link>https://h/page</link><guid>g</guid>"
       "<pubDate>Mon, 1 Jan</pubDate><enclosure url=\"https://h/e.torrent\"/></item>",
       {"g", "E", "https://h/e.torrent", "https://h/page", "Mon, 1 Jan", std::nullopt}},
      {"torznab attributes and a dc:date",
       "<item><title>F</title><torznab:attr name=\"size\" value=\"77\"/>"
       "<torznab:attr name=\"magneturl\" value=\" magnet:?f \"/><dc:date>d</dc:date></item>",
       {"magnet:?f", "F", "magnet:?f", "", "d", 77}},
      {"a title of runs of white space",
       "<item><title>  Two \n\t  words </title><link>https://h/p</link></item>",
       {"https://h/p", "Two words", "", "https://h/p", "", std::nullopt}},
      {"character data sections and escapes",
       "<item><title><![CDATA[Cats &]]> dogs &amp; more</title></item>",
       {"Cats & dogs & more", "Cats & dogs & more", "", "", "", std::nullopt}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = ok(rss_of(c.item));
    EXPECT_EQ(parsed.title, "Feed");
    ASSERT_EQ(parsed.articles.size(), 1u);
    EXPECT_EQ(parsed.articles[0], c.article);
  }
  // An item with a blank title and an item with nothing at all have no text to serve as an id, so
  // both are dropped without failing the document.
  EXPECT_TRUE(ok(rss_of("<item><title>   </title></item><item/>")).articles.empty());
}

// The outside item is written first in the text, so the expected order cannot come from plain
// document order.
TEST(RssParse, RdfItemsBesideTheChannelComeAfterThoseInside) {
  const Parsed parsed =
      ok("<rdf:RDF xmlns:rdf=\"x\"><item><title>outside</title></item>"
         "<channel><title>R</title><item><title>inside</title></item></channel></rdf:RDF>");
  ASSERT_EQ(parsed.articles.size(), 2u);
  EXPECT_EQ(parsed.articles[0].title, "inside");
  EXPECT_EQ(parsed.articles[1].title, "outside");
}

// In the first entry the enclosure's type makes it the torrent, although its address has no
// .torrent ending, and the link without rel becomes the page. In the second an alternate link is
// the torrent because of its path, which leaves the page empty. The date comes from updated in one
// and published in the other.
TEST(RssParse, AtomEntriesTakeTheirLinks) {
  const Parsed parsed =
      ok("<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>A</title>"
         "<entry><id>1</id><title>one</title><updated>u</updated>"
         "<link rel=\"enclosure\" type=\"application/x-bittorrent\" href=\"https://h/1\" "
         "length=\"9\"/><link href=\"https://h/page1\"/></entry>"
         "<entry><id>2</id><title>two</title><published>p</published>"
         "<link rel=\"alternate\" href=\" https://h/2.torrent \"/></entry></feed>");
  EXPECT_EQ(parsed.title, "A");
  ASSERT_EQ(parsed.articles.size(), 2u);
  EXPECT_EQ(parsed.articles[0], (Article{"1", "one", "https://h/1", "https://h/page1", "u", 9}));
  EXPECT_EQ(parsed.articles[1],
            (Article{"2", "two", "https://h/2.torrent", "", "p", std::nullopt}));
}

TEST(RssParse, HostileOrForeignDocumentsAreRefused) {
  const std::string entity =
      "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY e \"boom\">]>" + rss_of("<item>&e;</item>");
  EXPECT_FALSE(parse(entity).has_value());
  // A document type without any entity is refused as well, so the refusal does not depend on an
  // entity being declared or used.
  EXPECT_FALSE(parse("<!DOCTYPE rss>" + rss_of("")).has_value());
  EXPECT_EQ(parse("<html><body/></html>"),
            std::unexpected(std::string("not an RSS or Atom feed (<html>)")));
  EXPECT_EQ(parse("<rss><item/></rss>"),
            std::unexpected(std::string("an RSS feed without a channel")));
  const auto broken = parse("<rss><channel></rss>");
  ASSERT_FALSE(broken.has_value());
  // Looks for one word of the message instead of comparing it whole as the two checks above do.
  EXPECT_NE(broken.error().find("mismatch"), std::string::npos) << broken.error();

  // rss and channel, then empty elements up to the cap.
  const auto nodes = [](std::size_t n) {
    std::string text = "<rss><channel>";
    // Starts at 2 because rss and channel are already counted: nodes(5) writes three empty
    // elements.
    for (std::size_t i = 2; i < n; ++i)
      text += "<i/>";
    return text + "</channel></rss>";
  };
  // The cap is inclusive: exactly kNodeCap elements pass and one more is refused.
  EXPECT_TRUE(parse(nodes(kNodeCap)).has_value());
  EXPECT_FALSE(parse(nodes(kNodeCap + 1)).has_value());
}

TEST(RssParse, TorrentLinksAreMagnetsAndTorrentPaths) {
  struct Case {
    const char* address;
    bool torrent;
  };
  // An http or https address needs a path that ends in .torrent, in either letter case, with query
  // and fragment left out of the test. So "a.torrent?x=.html" counts and "x.torrent.html" does
  // not. A magnet link counts whatever follows it.
  const Case cases[] = {
      {"HTTPS://H/X.TORRENT#frag", true},      {"ftp://h/x.torrent", false},
      {"https://h/x.torrent.html", false},     {"magnet:?anything", true},
      {"  http://h/a.torrent?x=.html ", true}, {"https://h/page", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(is_torrent_link(c.address), c.torrent);
  }
}

// The arguments after the target are id, title, torrent, page, date and size. With no id given,
// the torrent is preferred to the page and the page to the title. A title used as id is the one
// with its white space collapsed, so "T  t" gives "T t".
TEST(RssParse, PushKeepsTheFirstIdentityItHas) {
  Parsed p;
  push(p, "", "", "", "", "", std::nullopt);
  push(p, "", "   ", "", "", "", std::nullopt);
  EXPECT_TRUE(p.articles.empty());
  push(p, "", "", "", "https://h/page", "", std::nullopt);
  push(p, "", "T  t", "", "", "", std::nullopt);
  push(p, "", "T", "magnet:?x", "https://h/p", "", 3);
  ASSERT_EQ(p.articles.size(), 3u);
  EXPECT_EQ(p.articles[0].id, "https://h/page");
  EXPECT_EQ(p.articles[1].id, "T t");
  EXPECT_EQ(p.articles[2].id, "magnet:?x");
}

}  // namespace
}  // namespace skerrydownloadmanager::rss
