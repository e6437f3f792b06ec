#include "jvr_engine/sites/mediafire.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_test/temp_dir.hpp"

#include "support.hpp"

namespace {

using sites_test::at;
using sites_test::next_of;

namespace mediafire = jvr_engine::sites::mediafire;
using jvr_engine::sites::PageSays;
using jvr_engine::url::Url;

const std::string kDomain(mediafire::kDomain);
const std::string kWeb = "https://" + std::string(mediafire::kWebHost);

TEST(MediafireHosts, TellsDownloadHostsFromTheRest) {
  struct Case {
    std::string address;
    bool site;
    bool file_host;
  } cases[] = {
      {"https://download1234." + kDomain + "/abc/k1b2c3/name.zip", true, true},
      {"https://DOWNLOAD1234.MEDIAFIRE.COM/abc/k1b2c3/name.zip", true, true},
      {"http://download7." + kDomain + "/", true, true},
      {"https://download." + kDomain + "/abc", true, false},
      {"https://downloadx1." + kDomain + "/abc", true, false},
      {"https://download1a." + kDomain + "/abc", true, false},
      {"https://" + kDomain + "/file/k1b2c3", true, false},
      {kWeb + "/file/k1b2c3", true, false},
      {"https://download12." + kDomain + ".example.test/abc", false, false},
      {"https://download12.not" + kDomain + "/abc", false, false},
      {"https://not" + kDomain + "/file/k1b2c3", false, false},
      {"ftp://download12." + kDomain + "/abc", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mediafire::is_site(at(c.address)), c.site);
    EXPECT_EQ(mediafire::is_file_host(at(c.address)), c.file_host);
  }
}

TEST(MediafireFileKey, IsTheSecondSegmentOnADownloadHost) {
  const std::string host = "https://download1234." + kDomain;
  struct Case {
    std::string address;
    std::optional<std::string> key;
  } cases[] = {
      {host + "/abc/k1b2c3/name.zip", "k1b2c3"},
      {host + "/abc/k1b2c3", "k1b2c3"},
      {host + "/abc/k1b2c", std::nullopt},
      {host + "//k1b2c3/name.zip", std::nullopt},
      {host + "/abc/k1b2-c3/name.zip", std::nullopt},
      {host + "/abc/" + std::string(64, 'a') + "/f", std::string(64, 'a')},
      {host + "/abc/" + std::string(65, 'a') + "/f", std::nullopt},
      {host + "/abc", std::nullopt},
      {kWeb + "/abc/k1b2c3/name.zip", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mediafire::file_key(at(c.address)), c.key);
  }
}

TEST(MediafireFilePage, MovesToTheWebHostAndKeepsSchemeAndPort) {
  auto page = mediafire::file_page(at("http://download9." + kDomain + ":8080/a/k1b2c3/n.zip?x=1#y"),
                                   "k1b2c3");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->str(), "http://www.mediafire.com:8080/file/k1b2c3");
  EXPECT_FALSE(mediafire::file_page(at(kWeb + "/"), "k1/../x"));
}

TEST(MediafireExpectsFile, FileAddressesOnly) {
  struct Case {
    std::string address;
    bool file;
  } cases[] = {
      {kWeb + "/file/k1b2c3/name.zip", true},
      {kWeb + "/file_premium/k1b2c3/name.zip", true},
      {kWeb + "/download/k1b2c3", true},
      {kWeb + "/download_repair.php?qkey=k1b2c3", true},
      {"https://download5." + kDomain + "/anything", true},
      {kWeb + "/folder/abc", false},
      {kWeb + "/files/k1b2c3", false},
      {kWeb + "/", false},
      {"https://example.test/file/k1b2c3", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mediafire::expects_file(at(c.address)), c.file);
  }
}

TEST(MediafireReadPage, RepairAddressLeadsToTheFilePage) {
  struct Case {
    std::string address;
    std::optional<std::string> next;
  } cases[] = {
      {kWeb + "/download_repair.php?qkey=k1b2c3&dkey=x", kWeb + "/file/k1b2c3"},
      {"http://" + kDomain + ":8080/download_repair.php?dkey=x&qkey=k1b2c3",
       "http://www.mediafire.com:8080/file/k1b2c3"},
      {kWeb + "/download_repair.php?qkey=k1!", std::nullopt},
      {kWeb + "/download_repair.php", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    // The repair address is read from its query alone; the page's own button does not count.
    EXPECT_EQ(next_of(mediafire::read_page(
                  at(c.address), "<a id=\"downloadButton\" href=\"https://download1." + kDomain +
                                     "/a/zzzzzz9/f\">")),
              c.next);
  }
}

TEST(MediafireReadPage, TakesTheFirstButtonThatNamesAFile) {
  std::string page =
      jvr_test::read_file(std::string(JVR_ENGINE_TEST_DATA) + "/sites/mediafire_file_page.html");
  EXPECT_EQ(next_of(mediafire::read_page(at(kWeb + "/file/k1b2c3d4e5f6g7/project-archive.zip/file"),
                                         page)),
            "https://download2391.mediafire.com/a1b2c3d4e5/k1b2c3d4e5f6g7/project-archive.zip"
            "?dkey=x9&r=77");

  struct Case {
    const char* name;
    std::string page;
    std::optional<std::string> next;
  } cases[] = {
      {"a scheme-relative button",
       "<a href=\"//download3." + kDomain + "/q/k1b2c3/f.bin\" id=\"downloadButton\">",
       "https://download3." + kDomain + "/q/k1b2c3/f.bin"},
      {"the id must match exactly",
       "<a id=\"downloadbutton\" href=\"https://download3." + kDomain + "/q/k1b2c3/f.bin\">",
       std::nullopt},
      {"a button without a file key", "<a id=\"downloadButton\" href=\"/file/k1b2c3\">",
       std::nullopt},
      {"no button", "<html><body>Nothing here</body></html>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_of(mediafire::read_page(at(kWeb + "/file/k1b2c3"), c.page)), c.next);
  }
}

TEST(MediafireReadPage, DownloadHostsAndOtherSitesSayNothing) {
  std::string page =
      "<a id=\"downloadButton\" href=\"https://download1." + kDomain + "/a/k1b2c3/f\">";
  EXPECT_TRUE(mediafire::read_page(at("https://download1." + kDomain + "/a/k1b2c3/f"), page)
                  .get_if<PageSays::Nothing>());
  EXPECT_TRUE(mediafire::read_page(at("https://example.test/file/k1b2c3"), page)
                  .get_if<PageSays::Nothing>());
}

}  // namespace
