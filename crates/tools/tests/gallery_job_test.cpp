// What a gallery job hands gallery-dl, which listing lines it takes, and the folder name it
// proposes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "gallery/listing.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_tools/gallery_job.hpp"
#include "jvr_tools/pieces.hpp"

namespace {

namespace gallery = jvr_tools::gallery;
namespace pieces = jvr_tools::pieces;
using jvr_tools::Installed;
using jvr_tools::proc::Args;

// Looks for run as an unbroken sequence, so a flag only counts with its value right behind it.
// With no match, search returns an empty range at the end of args.
bool holds(const Args& args, const Args& run) {
  return std::ranges::search(args, run).begin() != args.end();
}

// lists_for builds the arguments for the installed version. The two numbers are a file count and a
// speed limit, and zero leaves the flag out: {25, 0} gives "--range 1-25" and no "--limit-rate".
TEST(GalleryJob, TheListsFollowWhatTheVersionAccepts) {
  const Args cookies{"--user-agent", "Browser/1",  "--referer",    "https://page",
                     "--cookies",    "/tmp/c.txt", "--add-header", "X: y"};
  // For 1.23.0 only the cookie file is passed on as it came. The browser's name moves into an "-o
  // user-agent=" option and is also kept in agent, while the referer and the added header are left
  // out.
  const auto old = gallery::lists_for({"1.23.0", "/bin/gallery-dl"}, "/g", {25, 0}, cookies);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->download, (Args{"--directory", "/g", "--sleep", "1", "--range", "1-25",
                                 "--cookies", "/tmp/c.txt", "-o", "user-agent=Browser/1"}));
  EXPECT_EQ(old->agent, "Browser/1");
  EXPECT_FALSE(old->engine);

  // A system copy gets the same older "-o" form, here with the default agent because no cookies
  // came with a browser's name.
  const auto system = gallery::lists_for({"system", "/usr/bin/gallery-dl"}, "/g", {0, 0}, {});
  ASSERT_TRUE(system);
  EXPECT_FALSE(holds(system->download, {"--range"}));
  EXPECT_FALSE(holds(system->download, {"--limit-rate"}));
  EXPECT_TRUE(holds(system->download, {"-o", "user-agent=" + gallery::default_agent()}));
  EXPECT_FALSE(system->engine);

  const auto now = gallery::lists_for({"1.32.0", "/x/gallery-dl"}, "/g", {0, 5000}, {});
  ASSERT_TRUE(now);
  EXPECT_TRUE(now->engine);
  EXPECT_TRUE(holds(now->download, {"--limit-rate", "5000"}));
  EXPECT_TRUE(holds(now->download, {"--user-agent", gallery::default_agent()}));
  // The listing takes no speed limit, although the download has one. The print template makes the
  // lines that parse_line reads: the mark, the address, a tab and the path.
  EXPECT_EQ(now->listing, (Args{"--directory", "/g", "--user-agent", gallery::default_agent(),
                                "--print", "prepare-after:JVRG {_url}\t{_path}"}));
  // The site may be absent, and then the agent has no bracketed part.
  const auto site = jvr_platform::makers_site();
  EXPECT_EQ(gallery::default_agent(),
            site ? "SkerryDownloadManager/1.0.10 (+" + *site + ") gallery-dl"
                 : std::string("SkerryDownloadManager/1.0.10 gallery-dl"));
}

// A line counts when it has the JVRG mark, a web address, a tab and a file path below the folder.
// Spaces around the address and the line ending are cut. "/gallery/1.jpg" starts with the text
// "/g" but lies in another folder, and "." or ".." parts are refused even where they would stay
// inside.
TEST(GalleryJob, OnlyListingLinesOfWebFilesInsideTheFolderCount) {
  const struct {
    const char* line;
    const char* want;  // the path, or "" when the line is not listed
  } cases[] = {
      {"JVRG  https://a.example/1.jpg \t/g/1.jpg\r\n", "/g/1.jpg"},
      {"JVRG https://a.example/1.jpg\t/g/sub/1.jpg", "/g/sub/1.jpg"},
      {"JVRG ftp://a.example/1.jpg\t/g/1.jpg", ""},
      {"JVRG https://a.example/1.jpg /g/1.jpg", ""},
      {"JVRG https://a.example/1.jpg\t/g/../1.jpg", ""},
      {"JVRG https://a.example/1.jpg\t/g/./1.jpg", ""},
      {"JVRG https://a.example/1.jpg\t/gallery/1.jpg", ""},
      {"JVRG https://a.example/1.jpg\t/g/", ""},
      {"JVRG https://a.example/1.jpg\t/g", ""},
      {"JVRG https://a.example/1.jpg\tsub/1.jpg", ""},
      {"JVRX https://a.example/1.jpg\t/g/1.jpg", ""},
  };
  for (const auto& c : cases) {
    const auto got = gallery::parse_line(c.line, "/g/");
    EXPECT_EQ(got ? got->second.string() : "", c.want) << c.line;
  }
}

// A gallery that never ends is read to its end without keeping more than the download's bound,
// so gallery-dl is never held on a full pipe.
TEST(GalleryJob, AListingPastTheBoundKeepsOnePastItAndIsReadToItsEnd) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::size_t lines = pieces::kMostPieces + 50'000;
  // A pipe holds only a limited amount, so the writer needs its own thread: it would block for
  // good if nobody read at the same time.
  std::thread writer([&] {
    std::string line;
    for (std::size_t i = 0; i < lines; ++i) {
      line = "JVRG https://a.example/" + std::to_string(i) + ".jpg\t/g/" + std::to_string(i) +
             ".jpg\n";
      // A short or failed write ends the loop, and the write end is then closed either way.
      // Without that close the reader would never see the end of the listing.
      if (::write(ends[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
    }
    ::close(ends[1]);
  });
  const auto listed = gallery::listed_in(ends[0], "/g");
  // The read end is still open here. Closing it before the join could kill the test with SIGPIPE
  // while the writer is still busy.
  writer.join();
  ::close(ends[0]);
  // The one entry past the bound tells a caller that the gallery is too long. Files are numbered
  // from 0, so the last one kept has the number kMostPieces.
  ASSERT_EQ(listed.size(), pieces::kMostPieces + 1);
  EXPECT_EQ(listed.back().second, "/g/" + std::to_string(pieces::kMostPieces) + ".jpg");
}

TEST(GalleryJob, FolderNamesComeFromTheHostAndTheLastSegment) {
  const struct {
    const char* address;
    const char* want;
  } cases[] = {
      {"https://www.www.pics.example/user/My_Album/", "pics.example - My Album"},
      {"https://pics.example/", "pics.example"},
      {"https://pics.example/a%20b", "pics.example - a b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gallery::name_of(*jvr_engine::url::Url::parse(c.address)), c.want) << c.address;
}

TEST(GalleryJob, TheComputersGalleryDlTellsAnAddressItCannotTake) {
  const Installed system{"system", "/usr/bin/gallery-dl"};
  // The result has two layers: the outer one says whether gallery-dl could be asked, the inner one
  // is its answer. A "no" must therefore not look like a failed run.
  const auto page = gallery::handles(system, "http://127.0.0.1:9/nothing.html");
  ASSERT_TRUE(page) << page.error().message();
  EXPECT_FALSE(*page);
  const auto image = gallery::handles(system, "http://127.0.0.1:9/img/a.png");
  ASSERT_TRUE(image) << image.error().message();
  EXPECT_TRUE(*image);
}

}  // namespace
