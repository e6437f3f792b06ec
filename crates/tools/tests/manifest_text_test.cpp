// The text rules of HLS playlists, each a table over the readings that matter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jvr_tools/manifest/text.hpp"

namespace jvr_tools::manifest {
namespace {

namespace url = jvr_engine::url;

// The text has to parse, since value() throws when there is no address, so a mistyped row ends its
// test instead of being compared.
url::Url address(std::string_view text) {
  return url::Url::parse(text).value();
}

// "value", "none" or "refuse", to compare readings in tables.
template <class T, class Show>
std::string shown(const Reading<T>& reading, Show show) {
  // A reading is one optional inside another. An empty outer one is a refusal and an empty inner
  // one means that nothing was found, so the outer has to be tested first. Two dereferences then
  // reach the value itself.
  if (!reading) return "refuse";
  if (!*reading) return "none";
  return show(**reading);
}

TEST(ManifestText, Lines) {
  struct Case {
    std::string text;
    // No value stands for a refused text. An empty list stands for a text that was read and has no
    // lines, as in the row for "".
    std::optional<std::vector<std::string>> lines;
  };
  // CR LF is one break and a lone CR is one too, but LF CR is two and leaves an empty line between
  // them. A break at the very end adds no line. A single form feed, DEL, NUL, U+0085, U+2028 or
  // U+2029 refuses the whole text, while a tab and U+0080 pass. The NUL row gives its length, or
  // the string would end after "a".
  const Case cases[] = {
      {"#EXTM3U\r\na\rb\n", std::vector<std::string>{"#EXTM3U", "a", "b"}},
      {"a\n\nb", std::vector<std::string>{"a", "", "b"}},
      {"a\n\rb", std::vector<std::string>{"a", "", "b"}},
      {"", std::vector<std::string>{}},
      {"a\tb\xc2\x80", std::vector<std::string>{"a\tb\xc2\x80"}},
      {"a\fb", std::nullopt},
      {"a\x7f", std::nullopt},
      {"a\xc2\x85", std::nullopt},
      {"a\xe2\x80\xa8z", std::nullopt},
      {"a\xe2\x80\xa9z", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = lines(c.text);
    // Fatal, because after a mismatch the comparison below could dereference an expected list that
    // is not there.
    ASSERT_EQ(got.has_value(), c.lines.has_value());
    if (got) {
      EXPECT_EQ(std::vector<std::string>(got->begin(), got->end()), *c.lines);
    }
  }
}

TEST(ManifestText, LinesStopPastOneHundredThousand) {
  std::string text;
  for (int i = 0; i < 100'000; ++i)
    text += "x\n";
  const auto most = lines(text);
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->size(), 100'000U);
  EXPECT_FALSE(lines(text + "x").has_value());
}

TEST(ManifestText, Attributes) {
  struct Case {
    std::string line;
    std::optional<Attributes> map;
  };
  std::string sixty_five = "#EXT-X-STREAM-INF:";
  for (int i = 0; i < 65; ++i)
    sixty_five += "A" + std::to_string(i) + "=1,";
  // One name given 65 times would fill a single entry of the map, so this refusal shows that the
  // bound counts the pairs read and not the entries kept.
  std::string repeated = "#EXT-X-STREAM-INF:";
  for (int i = 0; i < 65; ++i)
    repeated += "A=1,";
  // A comma inside quotes does not split, and a repeated name keeps its last value. A broken quote
  // costs its own attribute alone, so A="open,B=2 still gives B. Empty values and lower-case names
  // are dropped without a refusal. The padded rows stand on both sides of the length bound: 16,369
  // spaces and 15 characters make 16,384 and are read, and one more space is refused.
  const Case cases[] = {
      {R"(#EXT-X-STREAM-INF:BANDWIDTH=1280000,CODECS="avc1.4d401f,mp4a.40.2",RESOLUTION=1280x720)",
       Attributes{{"BANDWIDTH", "1280000"},
                  {"CODECS", "avc1.4d401f,mp4a.40.2"},
                  {"RESOLUTION", "1280x720"}}},
      {R"(#EXT-X-MEDIA:NAME="",TYPE=AUDIO)", Attributes{{"TYPE", "AUDIO"}}},
      {R"(#EXT-X-MEDIA:NAME=,TYPE=AUDIO)", Attributes{{"TYPE", "AUDIO"}}},
      {R"(#EXT-X-MEDIA:name=a,type=b)", Attributes{}},
      {R"(X:A="open,B=2)", Attributes{{"B", "2"}}},
      {R"(X:A="v"x,B=2)", Attributes{{"B", "2"}}},
      {R"(X:A=v"x,B=2)", Attributes{{"B", "2"}}},
      {R"(X:A=1,A=2)", Attributes{{"A", "2"}}},
      {"X:A=", Attributes{}},
      {std::string(16'370, ' ') + "A=1234567890123", std::nullopt},
      {std::string(16'369, ' ') + "A=1234567890123", Attributes{{"A", "1234567890123"}}},
      {sixty_five, std::nullopt},
      {repeated, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 80));
    EXPECT_EQ(attributes(c.line), c.map);
  }
}

TEST(ManifestText, ProtectedContent) {
  // 65 attributes are more than attributes() reads. A key line that cannot be read counts as
  // protected, not as free.
  std::string long_key = "#EXT-X-KEY:";
  for (int i = 0; i < 65; ++i)
    long_key += "A" + std::to_string(i) + "=1,";
  struct Case {
    std::string text;
    bool drm;
  };
  // AES-128 alone, or with the key format "identity", is ordinary encryption; another method or
  // key format means protection. So do the FAXS tag and an skd address standing where a segment
  // would. A space after the # turns the key line into a comment, which has no say.
  const Case cases[] = {
      {"#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES,URI=\"k\"\nseg.ts\n", true},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=SAMPLE-AES-CTR\n", true},
      {"#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,KEYFORMAT=\"com.apple.streamingkeydelivery\"\n",
       true},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,KEYFORMAT=\"other\"\n", true},
      {"#EXTM3U\n" + long_key + "\n", true},
      {"#EXTM3U\n#EXT-X-FAXS-CM:x\n", true},
      {"#EXTM3U\n#EXTINF:1,\nskd://k\n", true},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"k\"\n", false},
      {"#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,KEYFORMAT=\"identity\"\n", false},
      {"#EXTM3U\n# EXT-X-KEY:METHOD=SAMPLE-AES\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const auto split = lines(c.text).value();
    EXPECT_EQ(drm(c.text, split), c.drm);
  }
}

TEST(ManifestText, Codecs) {
  const auto pair = [](const CodecPair& p) { return p.vcodec + "|" + p.acodec; };
  struct Case {
    std::optional<std::string_view> value;
    std::string reading;
  };
  // The first video and the first audio codec win, whatever follows them, and blank items are
  // skipped. The name before the first dot is put in lower case for a known codec, but the rest
  // keeps its case. Two unknown codecs are taken as video and then audio, while one alone could be
  // either and reads as none. A missing half is the word "none" inside the pair, unlike a whole
  // reading of none.
  const Case cases[] = {
      {std::nullopt, "none"},
      {"avc1.4D401F,mp4a.40.2", "avc1.4D401F|mp4a.40.2"},
      {"mp4a.40.2", "none|mp4a.40.2"},
      {"AVC1.4d401f", "avc1.4d401f|none"},
      {"hvc1.2.4.L123.B0", "hvc1.2.4.L123.B0|none"},
      {" ,avc1.64001f, avc1.4d401f ,mp4a.40.2,opus, ", "avc1.64001f|mp4a.40.2"},
      {"dvh1.05.06", "refuse"},
      {"vp09.02.10.10", "refuse"},
      {"vp09.00.10.08", "vp09.00.10.08|none"},
      {"av01.0.05M.10", "refuse"},
      {"av01.0.05M.08", "av01.0.05M.08|none"},
      {"avc1.4d401f,stpp.ttml.im1t", "refuse"},
      {"Foo.1,Bar.2", "Foo.1|Bar.2"},
      {"foo.1", "none"},
      {" , ,, ", "none"},
      {"avc1.4d401f,mp4a.40.2\xc3\xa9", "refuse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.value.value_or("(absent)")));
    EXPECT_EQ(shown(codecs(c.value), pair), c.reading);
  }
}

TEST(ManifestText, ResolutionsAndNumbers) {
  const auto size = [](const Resolution& r) {
    return std::to_string(r.width) + "x" + std::to_string(r.height);
  };
  struct SizeCase {
    std::string_view value;
    std::string reading;
  };
  // The search goes past "12x ", which has no height, and finds 34x56. A width beyond 32 bits
  // refuses the value instead of searching on, and 4294967295 is the largest that fits. The
  // literal with the multiplication sign is split because the digits of 1080 would otherwise join
  // the \x97 escape.
  const SizeCase sizes[] = {
      {"1920x1080", "1920x1080"},
      {"video 1920X1080", "1920x1080"},
      {"720p", "none"},
      {"12x 34x56", "34x56"},
      {"12345678901x720", "refuse"},
      {"4294967295x1", "4294967295x1"},
      {"1920\xc3\x97"
       "1080",
       "refuse"},
  };
  for (const SizeCase& c : sizes) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shown(resolution(c.value), size), c.reading);
  }

  const auto number = [](double v) { return std::to_string(v); };
  struct NumberCase {
    std::string_view value;
    std::string reading;
  };
  // The refused rows are spellings that Python's float() takes, including those that overflow to
  // infinity, while the rows reading none are ones it rejects. Underflow is no refusal: 1e-999 is
  // zero. Both sides go through to_string, so they are compared to six decimals.
  const NumberCase numbers[] = {
      {" 29.97 ", number(29.97)},
      {"-1", number(-1)},
      {"+2.5e3", number(2500)},
      {".5", number(0.5)},
      {"7.", number(7)},
      {"1e-999", number(0)},
      {"1_000", "refuse"},
      {"inf", "refuse"},
      {"-Infinity", "refuse"},
      {"NaN", "refuse"},
      {"1e999", "refuse"},
      {"0.0001e99999", "refuse"},
      {"\xd9\xa3", "refuse"},
      {"abc", "none"},
      {"", "none"},
      {"1e", "none"},
      {"0x10", "none"},
      {"nan(1)", "none"},
  };
  for (const NumberCase& c : numbers) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shown(py_float(c.value), number), c.reading);
  }
}

TEST(ManifestText, AddressesTitlesAndOrigins) {
  const auto base = address("https://media.test/shows/a/master.m3u8?t=1");
  struct JoinCase {
    std::string_view text;
    std::optional<std::string> joined;
  };
  // Relative text resolves against the folder /shows/a/, so ../b/720.m3u8 lands in /shows/b/ and
  // the base's query is not carried over. Spaces, quotes and braces are refused, not escaped, and
  // the result has to be http or https.
  const JoinCase joins[] = {
      {"../b/720.m3u8", "https://media.test/shows/b/720.m3u8"},
      {"/root.m3u8", "https://media.test/root.m3u8"},
      {"http://other.test/x.m3u8", "http://other.test/x.m3u8"},
      {"my clip.m3u8", std::nullopt},
      {"\"x.m3u8\"", std::nullopt},
      {"x{1}.m3u8", std::nullopt},
      {"", std::nullopt},
      {"ftp://media.test/x.m3u8", std::nullopt},
      {"data:application/x-mpegurl,abc", std::nullopt},
  };
  for (const JoinCase& c : joins) {
    SCOPED_TRACE(c.text);
    const auto joined = address_in(base, c.text);
    ASSERT_EQ(joined.has_value(), c.joined.has_value());
    if (joined) {
      EXPECT_EQ(joined->str(), *c.joined);
    }
  }

  struct TitleCase {
    std::string_view address;
    std::optional<std::string> title;
  };
  // The name is the last part of the path that is not empty, percent-decoded, without its last
  // extension. ".m3u8" keeps its extension because nothing would be left, while a name that
  // decodes to a blank or to broken UTF-8 gives no title.
  const TitleCase titles[] = {
      {"https://a.test/v/My%20Show.m3u8", "My Show"},
      {"https://a.test/v/master.m3u8//", "master"},
      {"https://a.test/v/.m3u8", ".m3u8"},
      {"https://a.test/v/a.b.c", "a.b"},
      {"https://a.test/", std::nullopt},
      {"https://a.test/v/%20.m3u8", std::nullopt},
      {"https://a.test/v/%FF.m3u8", std::nullopt},
  };
  for (const TitleCase& c : titles) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(title_of(address(c.address)), c.title);
  }

  // A port that is not written is filled in from the scheme, which makes the written :443 further
  // down equal to none at all. The extra parentheses keep the commas in the braces from splitting
  // the macro's arguments.
  EXPECT_EQ(origin(address("https://a.test/x")), (Origin{"https", "a.test", 443}));
  EXPECT_EQ(origin(address("http://a.test:8080/x")), (Origin{"http", "a.test", 8080}));
  EXPECT_EQ(origin(address("HTTPS://A.test:443/y")), origin(address("https://a.test/x")));
  EXPECT_NE(origin(address("http://a.test/x")), origin(address("https://a.test/x")));
  EXPECT_NE(origin(address("http://127.0.0.1:80/")), origin(address("http://127.0.0.2/")));
}

}  // namespace
}  // namespace jvr_tools::manifest
