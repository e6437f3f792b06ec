// The batch window's expansion, the clipboard's pattern and the downloads a batch adds.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "skerrydownloadmanager/batch/batch.hpp"
#include "skerrydownloadmanager/batch/clipbatch.hpp"

namespace skerrydownloadmanager {
namespace {

using batch::Batch;

// A row with an empty error must expand to exactly urls, in that order. With an error set, the
// text is compared word for word and urls is ignored.
struct PatternCase {
  std::string address;
  bool letters;
  std::string from, to, size;
  // The addresses' last characters before the suffix, or the error.
  std::vector<std::string> urls;
  std::string error;
};

Batch form(const PatternCase& c) {
  Batch b;
  b.address = c.address;
  b.letters = c.letters;
  b.from = c.from;
  b.to = c.to;
  b.size = c.size;
  return b;
}

TEST(BatchPattern, ExpandsNumbersAndLettersOrSaysWhyNot) {
  const std::string h = "http://127.0.0.1:9/";
  // The size is a least width, not a fixed one: 8 to 11 at size 2 gives a08 to a11, while 99 to
  // 100 at size 0 gives f99 and f100. A size of 12 comes out as ten digits, and the unreadable
  // size "x" pads nothing. Letters take their case from From, so "a" to "C" gives a, b, c. The
  // order ignores case too: "Z" to "a" is refused although Z has the smaller character code.
  const std::vector<PatternCase> cases{
      {h + "a*.jpg",
       false,
       "8",
       "11",
       "2",
       {h + "a08.jpg", h + "a09.jpg", h + "a10.jpg", h + "a11.jpg"},
       ""},
      {h + "f*.zip",
       false,
       "1",
       "3",
       "12",
       {h + "f0000000001.zip", h + "f0000000002.zip", h + "f0000000003.zip"},
       ""},
      {h + "f*.zip", false, "99", "100", "0", {h + "f99.zip", h + "f100.zip"}, ""},
      {h + "f*.zip", false, "+7", "7", "x", {h + "f7.zip"}, ""},
      {h + "*.png", true, "C", "e", "1", {h + "C.png", h + "D.png", h + "E.png"}, ""},
      {h + "*.png", true, "a", "C", "1", {h + "a.png", h + "b.png", h + "c.png"}, ""},
      {h + "*.png", true, "z", "a", "1", {}, "From must come before To"},
      {h + "*.png", true, "Z", "a", "1", {}, "From must come before To"},
      {h + "*.png", true, "1", "a", "1", {}, "Type a letter in From and in To"},
      {h + "*.png", false, "a", "3", "1", {}, "Type a number in From and in To"},
      {h + "*.png", false, "5", "4", "1", {}, "From must come before To"},
      {h + "*.png",
       false,
       "0",
       "100000",
       "1",
       {},
       "That is more than 100,000 files: make the range smaller"},
      // The whole 64-bit range must not wrap round to a small count.
      {h + "*.png",
       false,
       "0",
       "18446744073709551615",
       "1",
       {},
       "That is more than 100,000 files: make the range smaller"},
      {h + "a*b*.png", false, "0", "1", "1", {}, "Use one * only"},
      {h + "a.png",
       false,
       "0",
       "1",
       "1",
       {},
       "Put a * in the address where the numbers or letters go"},
      {"mailto:me*@example.com",
       false,
       "0",
       "1",
       "1",
       {},
       "The address must start with http://, https:// or ftp://"},
  };
  for (const PatternCase& c : cases) {
    SCOPED_TRACE(c.address + " " + c.from + ".." + c.to);
    const batch::Expansion got = form(c).pattern();
    if (!c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(got));
      EXPECT_EQ(std::get<std::string>(got), c.error);
      // The other alternative is not held here, so the std::get further down would throw.
      continue;
    }
    // The streamed text is evaluated only when the check fails, which is when the variant holds
    // the error string.
    ASSERT_TRUE(std::holds_alternative<std::vector<jvr_engine::url::Url>>(got))
        << std::get<std::string>(got);
    std::vector<std::string> urls;
    for (const auto& u : std::get<std::vector<jvr_engine::url::Url>>(got))
      urls.push_back(u.str());
    EXPECT_EQ(urls, c.urls);
  }
}

// From 0 to 99999 is exactly 100,000 addresses, the largest range allowed; the table above has 0
// to 100000, one more, refused.
TEST(BatchPattern, TakesAHundredThousandAndABareHost) {
  Batch b;
  b.address = "http://127.0.0.1/p*.bin";
  b.from = "0";
  b.to = "99999";
  const auto got = b.pattern();
  ASSERT_TRUE(std::holds_alternative<std::vector<jvr_engine::url::Url>>(got));
  EXPECT_EQ(std::get<0>(got).size(), batch::kMostFiles);
  EXPECT_EQ(std::get<0>(got).back().str(), "http://127.0.0.1/p99999.bin");

  // The same batch goes on with From still "0", so To "1" makes two addresses. The address has no
  // scheme and must still be accepted.
  b.address = "example.com/p*.png";
  b.to = "1";
  const auto bare = b.pattern();
  ASSERT_TRUE(std::holds_alternative<std::vector<jvr_engine::url::Url>>(bare));
  EXPECT_EQ(std::get<0>(bare).size(), 2u);
}

TEST(BatchPattern, WithPatternHoldsTheWidthAndExpandsOnlyOnChange) {
  // The width is held between 1 and 10 before it becomes text: 3 stays "3", 0 becomes "1" and 12
  // becomes "10".
  EXPECT_EQ(Batch::with_pattern("http://h/*", 7, 7, 3).size, "3");
  EXPECT_EQ(Batch::with_pattern("http://h/*", 7, 7, 0).size, "1");
  EXPECT_EQ(Batch::with_pattern("http://h/*", 7, 7, 12).size, "10");
  Batch b = Batch::with_pattern("http://127.0.0.1/img*.jpg", 7, 9, 3);
  EXPECT_EQ(b.from, "7");
  EXPECT_EQ(b.to, "9");
  EXPECT_TRUE(b.focus_to);
  // Comparing addresses shows that a second call with unchanged fields hands back the same stored
  // object.
  const batch::Expansion* first = &b.expansion();
  EXPECT_EQ(&b.expansion(), first);
  EXPECT_EQ(std::get<0>(*first).size(), 3u);
  // No refresh is asked for: the next expansion() has to notice the edited field itself, and 7 to
  // 8 leaves two addresses.
  b.to = "8";
  EXPECT_EQ(std::get<0>(b.expansion()).size(), 2u);
}

TEST(ClipboardBatch, FindsTheNumberToCountOrTakesTheLinks) {
  // When pattern is set, links is not looked at. Without a pattern, zero links means the text must
  // read as Nothing.
  struct Case {
    std::string text;
    std::optional<clipbatch::Pattern> pattern;
    std::size_t links = 0;
  };
  // The last run of digits in the file name is the one replaced: "part.7z.001" keeps its 7 and
  // counts from 1 at width 3. Digits of an escape such as %20, of a folder such as v2 and of the
  // query stay as they are. The seven digits of id1234567 are not taken as a counter, so that
  // address is a plain link. A * already in the address gives the range 0 to 10.
  const std::vector<Case> cases{
      {"http://127.0.0.1/photos/img007.jpg",
       clipbatch::Pattern{"http://127.0.0.1/photos/img*.jpg", 7, 7, 3}},
      {"http://127.0.0.1/file12.zip", clipbatch::Pattern{"http://127.0.0.1/file*.zip", 12, 12, 1}},
      {"http://127.0.0.1/part.7z.001", clipbatch::Pattern{"http://127.0.0.1/part.7z.*", 1, 1, 3}},
      {"http://127.0.0.1/v2/a%201b.jpg?x=5",
       clipbatch::Pattern{"http://127.0.0.1/v2/a%20*b.jpg?x=5", 1, 1, 1}},
      {"http://127.0.0.1/a%20b.jpg", std::nullopt, 1},
      {"http://127.0.0.1/id1234567.jpg", std::nullopt, 1},
      {"http://127.0.0.1/photo.jpg", std::nullopt, 1},
      {"http://127.0.0.1/s*.jpg", clipbatch::Pattern{"http://127.0.0.1/s*.jpg", 0, 10, 1}},
      {"http://127.0.0.1/a1.bin\nhttp://127.0.0.1/b.bin\nhttp://127.0.0.1/c.bin", std::nullopt, 3},
      {"no links here", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const clipbatch::Read got = clipbatch::read(c.text);
    if (c.pattern) {
      ASSERT_TRUE(std::holds_alternative<clipbatch::Pattern>(got));
      EXPECT_EQ(std::get<clipbatch::Pattern>(got), *c.pattern) << std::get<0>(got).text;
    } else if (c.links == 0) {
      EXPECT_TRUE(std::holds_alternative<clipbatch::Nothing>(got));
    } else {
      ASSERT_TRUE(std::holds_alternative<std::vector<transfer::Imported>>(got));
      EXPECT_EQ(std::get<1>(got).size(), c.links);
    }
  }
}

}  // namespace

namespace app {
namespace {

TEST_F(AppTest, ABatchIsOneGroupPutOffInTheFirstQueueWithOneLogin) {
  auto app = make();
  // With this setting off, the rows are expected in the list as soon as add_batch returns.
  app->list.settings.queue_panel_batch = false;
  Batch b;
  b.address = "http://127.0.0.1:9/a*.bin";
  b.from = "1";
  b.to = "3";
  // If the pattern were refused, std::get would throw and fail the test here.
  const auto urls = std::get<0>(b.pattern());
  app->add_batch(urls, model::Login{"u", "p"});
  ASSERT_EQ(app->list.items.size(), 3u);
  std::vector<std::uint64_t> ids;
  for (const model::Item& row : app->list.items) {
    ids.push_back(row.id);
    EXPECT_FALSE(row.live);
    ASSERT_TRUE(row.login);
    EXPECT_EQ(row.login->user, "u");
    // Checked apart from the comparison below, because two empty groups would also be equal.
    EXPECT_TRUE(row.group.has_value());
    EXPECT_EQ(row.group, app->list.items.front().group);
  }
  EXPECT_EQ(app->list.items[1].file_name, "a2.bin");
  // Comparing the whole vector proves that the first queue holds these rows in list order and
  // nothing else.
  EXPECT_EQ(app->list.queues[0].items, ids);
}

}  // namespace
}  // namespace app
}  // namespace skerrydownloadmanager
