#include "jvr_engine/url/url.hpp"

#include <gtest/gtest.h>

namespace {

using jvr_engine::url::Url;
using jvr_engine::url::UrlError;
using namespace std::string_view_literals;

TEST(Url, ParsesToTheNormalWrittenForm) {
  struct Case {
    const char* input;
    const char* written;
  } cases[] = {
      {"https://x.test/a/b?c=d#e", "https://x.test/a/b?c=d#e"},
      {"HTTP://Example.COM:80/a/../b", "http://example.com/b"},
      {"https://x.test", "https://x.test/"},
      {"https://x.test:443/p", "https://x.test/p"},
      {"https://x.test:8443/p", "https://x.test:8443/p"},
      {"ftp://h.test:21/dir/file name.txt", "ftp://h.test/dir/file%20name.txt"},
      {"ftps://h.test:990/f", "ftps://h.test/f"},
      {"https://x.test/ä?q=ü", "https://x.test/%C3%A4?q=%C3%BC"},
      {"https://x.test/a b?c d#e f", "https://x.test/a%20b?c%20d#e%20f"},
      {"https://x.test/a%2Fb/%7e", "https://x.test/a%2Fb/%7e"},
      {"https://bücher.example/x", "https://xn--bcher-kva.example/x"},
      {"https://BÜCHER.example/", "https://xn--bcher-kva.example/"},
      {"https://user:pa%20ss@host.test/p", "https://user:pa%20ss@host.test/p"},
      {"https://a@b@c.test/", "https://a%40b@c.test/"},
      {"https://@x.test/p", "https://x.test/p"},
      {"https://:secret@x.test/p", "https://:secret@x.test/p"},
      {"https://x.test/a#b?c", "https://x.test/a#b?c"},
      {"https://x.test:0443/p", "https://x.test/p"},
      {"https://x.test:08443/p", "https://x.test:8443/p"},
      {"http://127.1/p", "http://127.0.0.1/p"},
      {"http://x.test/a/.", "http://x.test/a/"},
      {"http://x.test/a/..", "http://x.test/"},
      {"http://x.test/a/%2e%2E/b", "http://x.test/a/%2e%2E/b"},
      {"https://x.test/a\"b`c<d>", "https://x.test/a%22b%60c%3Cd%3E"},
      {"http://[::1]:8080/x", "http://[::1]:8080/x"},
      {"  https://x.test/p\t\r\n\f\v ", "https://x.test/p"},
      {"https:\\\\x.test\\a\\b?q=\\", "https://x.test/a/b?q=\\"},
      {"https://x.test?", "https://x.test/?"},
      {"https://x.test/#", "https://x.test/#"},
      {"https://x.test/a/./b/../../../c", "https://x.test/c"},
      // Escapes in a host are decoded before IDNA, so the written form needs none.
      {"http://a%41b/", "http://aab/"},
      {"http://ex%C3%A9.com/", "http://xn--ex-cja.com/"},
      {"http://ex%c3%a9.com/", "http://xn--ex-cja.com/"},
      // A third slash stands before the authority, as curl and browsers read it.
      {"https:///x.test/p", "https://x.test/p"},
      {"https:///u@x.test/p", "https://u@x.test/p"},
      // Escapes stand for whatever bytes the server reads; raw text beyond ASCII is encoded.
      {"https://x.test/My%20File%C3%A9.zip", "https://x.test/My%20File%C3%A9.zip"},
      {"https://x.test/a%00b%1B%7F%9B?q=%0A%FF#%07", "https://x.test/a%00b%1B%7F%9B?q=%0A%FF#%07"},
      {"https://x.test/caf\xc3\xa9 au lait.txt", "https://x.test/caf%C3%A9%20au%20lait.txt"},
      {"https://x.test/\xe2\x80\xae", "https://x.test/%E2%80%AE"},
      {"https://user:p%00w@x.test/", "https://user:p%00w@x.test/"},
      {"\t\r\n https://x.test/ \n", "https://x.test/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto u = Url::parse(c.input);
    ASSERT_TRUE(u) << jvr_engine::url::message(u.error());
    EXPECT_EQ(u->str(), c.written);
    // The written form reads back to itself.
    EXPECT_EQ(Url::parse(u->str())->str(), u->str());
  }
}

// Text already in its written form is split as it stands; a space in front sends the same
// text the whole way, and both must give the same parts.
TEST(Url, WrittenFormsSplitLikeTheWholeParse) {
  const char* written[] = {
      "https://x.test/",
      "http://x.test:8080/a/b.zip?token=a.b-c_d&e=%2F#frag?ment#2",
      "https://download-eu-3.files.example.com/s/2026/0f3c/Part-1.7z?sig=eyJh%3D%3D&exp=1",
      "https://x.test/a//b/.../c?",
      "https://x.test/p#",
      "http://xn--bcher-kva.example/%C3%A4",
      "https://a-1.b2.test:65535/{x}|^~",
      "http://localhost/",
  };
  for (const char* text : written) {
    SCOPED_TRACE(text);
    const auto fast = Url::parse(text);
    const auto whole = Url::parse(std::string(" ") + text);
    ASSERT_TRUE(fast && whole);
    EXPECT_EQ(fast->str(), text);
    EXPECT_EQ(fast->str(), whole->str());
    EXPECT_EQ(fast->scheme(), whole->scheme());
    EXPECT_EQ(fast->host(), whole->host());
    EXPECT_EQ(fast->port(), whole->port());
    EXPECT_EQ(fast->path(), whole->path());
    EXPECT_EQ(fast->query(), whole->query());
    EXPECT_EQ(fast->fragment(), whole->fragment());
    EXPECT_EQ(fast->username(), whole->username());
    EXPECT_EQ(fast->password(), whole->password());
    EXPECT_EQ(fast->opaque(), whole->opaque());
  }
}

TEST(Url, RefusesWhatIsNoAddress) {
  struct Case {
    const char* input;
    UrlError error;
  } cases[] = {
      {"", UrlError::Empty},
      {"   ", UrlError::Empty},
      {"x.test/file", UrlError::Malformed},
      {"/just/a/path", UrlError::Malformed},
      {"https:x.test/file", UrlError::Malformed},
      {"mailto:", UrlError::Malformed},
      {"https://x.test:99999/", UrlError::BadPort},
      {"https://x.test:8a/", UrlError::BadPort},
      // A host that is no name once decoded is refused where the address is first read.
      {"http://a%20b.test/", UrlError::BadHost},
      {"http://a%2Fb.test/", UrlError::BadHost},
      {"http://a%40b.test/", UrlError::BadHost},
      {"http://a%2541.test/", UrlError::BadHost},
      // The host after a third slash is checked as any other.
      {"https:///..@%B7ih/", UrlError::NotText},
      {"https:///u@ex%FF.com/", UrlError::NotText},
      // No host before a fourth slash: curl would take one from after it.
      {"https:////%AC/", UrlError::Malformed},
      {"https:////\xc2\xac#f", UrlError::Malformed},
      {"x-app:////%41/", UrlError::Malformed},
      {"x-app:#/h.test:990/f", UrlError::Malformed},
      {"file://:7/e:#", UrlError::Malformed},
      {"file://u@/e", UrlError::Malformed},
      {"file:///e:#", UrlError::Malformed},
      {"file:///C:/x", UrlError::Malformed},
      {"file:///../s:#", UrlError::Malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    auto u = Url::parse(c.input);
    ASSERT_FALSE(u);
    EXPECT_EQ(u.error(), c.error);
  }
}

// Text that holds a control character or a byte that is not UTF-8 is no address: in the text
// itself, in a link joined to one, or once a host's escapes are decoded.
TEST(Url, RefusesControlsAndBytesThatAreNotText) {
  const std::string_view refused[] = {
      "http://198.18.0.1:24401/\x1b]0;pwned\x07\x1b[31mRED\x00NUL\xc2\x9b"
      "C1\x9bRAW"sv,
      "https://x.test/a\x1b[31m"sv,
      "https://x.test/a\x7f"sv,
      "https://x.test/a\xc2\x85"
      "b"sv,
      "https://x.test/\x9b"sv,
      "https://x.test/\xc3"sv,
      "https://x.test/\xed\xa0\x80"sv,
      "https://x.test/a\tb"sv,
      "https://x.test/a\r\nb"sv,
      "https://x.test/?q=\x01"sv,
      "https://x.test/#\x00"sv,
      "https://u\x08@x.test/"sv,
      "\x01https://x.test/"sv,
      "https://x.test/\x00"sv,
      "magnet:?xt=urn:btih:abc&tr=http://t/\x1b"sv,
      "http://a%00b.test/"sv,
      "http://a%1Bb.test/"sv,
      "http://a%7Fb.test/"sv,
      "http://a%C2%9Bb.test/"sv,
      "http://ex%FF.com/"sv,
      "http://a\xc2\x9b"
      "b.test/"sv,
  };
  const auto base = *Url::parse("https://x.test/dir/page.html");
  for (const std::string_view text : refused) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    const auto parsed = Url::parse(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error(), UrlError::NotText);
    EXPECT_EQ(jvr_engine::url::message(parsed.error()),
              "the address holds control characters or bytes that aren't text");
  }
  for (const std::string_view reference : {"a\x1b[31m.zip"sv, "/\x9b"sv, "?q=\x00"sv, "#\xc2\x9b"sv,
                                           "//h\x7f.test/"sv, "http://t/\x07"sv}) {
    SCOPED_TRACE(testing::PrintToString(std::string(reference)));
    const auto joined = base.join(reference);
    ASSERT_FALSE(joined);
    EXPECT_EQ(joined.error(), UrlError::NotText);
  }
}

TEST(Url, SchemesWithoutAuthorityStayOpaque) {
  auto magnet = Url::parse("MAGNET:?xt=urn:btih:abc&dn=a b#x");
  ASSERT_TRUE(magnet);
  EXPECT_TRUE(magnet->opaque());
  EXPECT_EQ(magnet->str(), "magnet:?xt=urn:btih:abc&dn=a%20b#x");
  EXPECT_EQ(magnet->scheme(), "magnet");
  EXPECT_EQ(magnet->host(), "");
  EXPECT_EQ(magnet->query_value("xt"), "urn:btih:abc");
  EXPECT_EQ(magnet->with_fragment(std::nullopt).str(), "magnet:?xt=urn:btih:abc&dn=a%20b");
  EXPECT_EQ(Url::parse("javascript:void(0)")->str(), "javascript:void(0)");
  EXPECT_FALSE(magnet->join("other"));
  EXPECT_EQ(magnet->join("https://x.test/")->str(), "https://x.test/");
  // A fragment joined to it is encoded as its own would be.
  const auto joined = magnet->join("#a b\xc3\xa9");
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->str(), "magnet:?xt=urn:btih:abc&dn=a%20b#a%20b%C3%A9");
  EXPECT_EQ(Url::parse(joined->str())->str(), joined->str());
}

TEST(Url, JoinsReferencesAsABrowserDoes) {
  auto base = *Url::parse("https://u:p@x.test:8443/dir/page.html?q=1#top");
  struct Case {
    const char* reference;
    const char* joined;
  } cases[] = {
      {"file.zip", "https://u:p@x.test:8443/dir/file.zip"},
      {"../up.zip", "https://u:p@x.test:8443/up.zip"},
      {"../../../../x", "https://u:p@x.test:8443/x"},
      {"/root.zip?a=b", "https://u:p@x.test:8443/root.zip?a=b"},
      {"//other.test/z", "https://other.test/z"},
      {"?r=2", "https://u:p@x.test:8443/dir/page.html?r=2"},
      {"#part", "https://u:p@x.test:8443/dir/page.html?q=1#part"},
      {"", "https://u:p@x.test:8443/dir/page.html?q=1"},
      {"sub dir/ä.bin", "https://u:p@x.test:8443/dir/sub%20dir/%C3%A4.bin"},
      {"http://elsewhere.test/f", "http://elsewhere.test/f"},
      {"  spaced.zip  ", "https://u:p@x.test:8443/dir/spaced.zip"},
      {"..\\win.zip", "https://u:p@x.test:8443/win.zip"},
      // A link wrapped in a page's markup reads as the browser reads it.
      {"long\n-name.zip\t", "https://u:p@x.test:8443/dir/long-name.zip"},
      {"a\r\nb?q=1\t2", "https://u:p@x.test:8443/dir/ab?q=12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reference);
    auto j = base.join(c.reference);
    ASSERT_TRUE(j);
    EXPECT_EQ(j->str(), c.joined);
  }
}

TEST(Url, PartsAndEdits) {
  auto u = *Url::parse("https://me:secret@[2001:db8::1]:8080/a/My%20File.zip?id=7&x=a+b&e#f");
  EXPECT_EQ(u.scheme(), "https");
  EXPECT_EQ(u.host(), "[2001:db8::1]");
  EXPECT_EQ(u.host_name(), "2001:db8::1");
  EXPECT_EQ(u.port(), 8080);
  EXPECT_EQ(u.path(), "/a/My%20File.zip");
  EXPECT_EQ(u.last_segment(), "My File.zip");
  EXPECT_EQ(u.query(), "id=7&x=a+b&e");
  EXPECT_EQ(u.query_value("x"), "a b");
  EXPECT_EQ(u.query_value("e"), "");
  EXPECT_EQ(u.query_value("nope"), std::nullopt);
  EXPECT_EQ(u.fragment(), "f");
  EXPECT_EQ(u.username(), "me");
  EXPECT_EQ(u.password(), "secret");
  EXPECT_EQ(u.without_credentials().with_fragment(std::nullopt).with_query("id=8").str(),
            "https://[2001:db8::1]:8080/a/My%20File.zip?id=8");
  EXPECT_EQ(Url::parse("ftp://h.test/")->port_or_default(), 21);
  EXPECT_EQ(Url::parse("https://h.test/")->port(), std::nullopt);
}

TEST(Url, PercentCoding) {
  EXPECT_EQ(jvr_engine::url::percent_decode("a%20b%2fc%zz%4"), "a b/c%zz%4");
  EXPECT_EQ(jvr_engine::url::percent_decode("a+b"), "a+b");
  EXPECT_EQ(jvr_engine::url::decode_form("a+b%2B"), "a b+");
  EXPECT_EQ(jvr_engine::url::percent_encode("a b/ä~"), "a%20b%2F%C3%A4~");
  auto pairs = jvr_engine::url::query_pairs("a=1&&b&c=x%3Dy");
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[1], (std::pair<std::string, std::string>{"b", ""}));
  EXPECT_EQ(pairs[2].second, "x=y");
}

}  // namespace
