#include "jvr_engine/sites/sites.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_engine/sites/gdrive.hpp"
#include "jvr_engine/sites/mediafire.hpp"

#include "support.hpp"

namespace {

using sites_test::at;
using sites_test::kId;

namespace sites = jvr_engine::sites;
using jvr_engine::failure::Refusal;
using jvr_engine::sites::PageSays;
using jvr_engine::url::Url;

const std::string kDrive = "https://" + std::string(sites::gdrive::kDriveHost);
const std::string kDocs = "https://" + std::string(sites::gdrive::kDocsHost);
const std::string kDownload = "https://" + std::string(sites::gdrive::kDownloadHost);
const std::string kGofile = "https://" + std::string(sites::kGofileHost);

TEST(SitesNotAFile, FoldersAndGofileShares) {
  struct Case {
    std::string address;
    std::optional<Refusal> refusal;
  } cases[] = {
      {kGofile + "/d/abc123", Refusal::NeedsBrowser{"gofile"}},
      {"http://" + std::string(sites::kGofileWwwHost) + "/d/abc123/more",
       Refusal::NeedsBrowser{"gofile"}},
      {"https://GoFile.IO/d/abc123", Refusal::NeedsBrowser{"gofile"}},
      {kGofile + "/d/", std::nullopt},
      {kGofile + "/d", std::nullopt},
      {kGofile + "/", std::nullopt},
      {kGofile + "/D/abc123", std::nullopt},
      {"https://store.gofile.io/d/abc123", std::nullopt},
      {"ftp://gofile.io/d/abc123", std::nullopt},
      {kDrive + "/drive/folders/" + kId, Refusal::Folder{}},
      {kDrive + "/file/d/" + kId + "/view", std::nullopt},
      {"https://example.test/d/abc123", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(sites::not_a_file(at(c.address)), c.refusal);
  }
  auto gofile = sites::not_a_file(at(kGofile + "/d/abc123"));
  ASSERT_TRUE(gofile);
  EXPECT_EQ(gofile->text(),
            "this gofile link is a web page, not the file: open it in your browser and download "
            "from there");
}

TEST(SitesRewrite, OnlyDriveLinksThatChange) {
  struct Case {
    std::string address;
    std::optional<std::string> rewritten;
  } cases[] = {
      {kDrive + "/file/d/" + kId + "/view?usp=sharing",
       kDownload + "/download?id=" + kId + "&export=download&confirm=t"},
      {kDocs + "/document/d/" + kId + "/edit",
       kDocs + "/document/d/" + kId + "/export?format=docx"},
      {kDownload + "/download?id=" + kId + "&export=download&confirm=t", std::nullopt},
      {kDrive + "/drive/folders/" + kId, std::nullopt},
      {"https://www.mediafire.com/file/k1b2c3/name.zip", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto got = sites::rewrite(at(c.address));
    EXPECT_EQ(got ? std::optional(got->str()) : std::nullopt, c.rewritten);
  }
}

TEST(SitesRefused, DriveSignInAndAccess) {
  std::string sign_in = "https://" + std::string(sites::gdrive::kSignInHost) + "/v3/signin";
  EXPECT_EQ(sites::refused(at(kDrive + "/file/d/" + kId), at(sign_in), 200),
            std::optional<Refusal>(Refusal::SignIn{}));
  EXPECT_EQ(sites::refused(at(kDrive + "/file/d/" + kId), at(kDownload + "/download"), 403),
            std::optional<Refusal>(Refusal::NoAccess{}));
  EXPECT_EQ(sites::refused(at(kDrive + "/file/d/" + kId), at(kDownload + "/download"), 404),
            std::nullopt);
}

TEST(SitesExpectsFile, KnownFileAddresses) {
  struct Case {
    std::string address;
    bool file;
  } cases[] = {
      {kDrive + "/file/d/" + kId + "/view", true},
      {kDocs + "/spreadsheets/d/" + kId + "/edit", true},
      {kDrive + "/drive/folders/" + kId, false},
      {"https://www.mediafire.com/file/k1b2c3/name.zip", true},
      {"https://download4.mediafire.com/x/k1b2c3/name.zip", true},
      {"https://www.mediafire.com/folder/abc", false},
      {kGofile + "/d/abc123", false},
      {"https://example.test/file/name.zip", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(sites::expects_file(at(c.address)), c.file);
  }
}

TEST(SitesReadPage, GoesToTheSitesHandler) {
  std::string drive_form = "<form id=\"download-form\" action=\"" + kDownload +
                           "/download\"><input type=hidden name=id value=" + kId + "></form>";
  std::string mediafire_button =
      "<a id=\"downloadButton\" href=\"https://download8.mediafire.com/x/k1b2c3/f.zip\">";
  struct Case {
    std::string page_url;
    std::string body;
    std::optional<std::string> next;
  } cases[] = {
      {kDrive + "/uc?id=" + kId, drive_form, kDownload + "/download?id=" + kId},
      {"https://www.mediafire.com/file/k1b2c3", mediafire_button,
       "https://download8.mediafire.com/x/k1b2c3/f.zip"},
      {"https://download8.mediafire.com/x/k1b2c3/f.zip", mediafire_button, std::nullopt},
      {"https://example.test/uc?id=" + kId, drive_form + mediafire_button, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page_url);
    auto says = sites::read_page(at(c.page_url), c.body);
    auto next = says.get_if<PageSays::Next>();
    EXPECT_EQ(next ? std::optional(next->address.str()) : std::nullopt, c.next);
    if (!c.next) {
      EXPECT_TRUE(says.get_if<PageSays::Nothing>());
    }
  }
}

TEST(SitesReadPage, DrivePagesWithBrokenUtf8StillGiveTheirCaption) {
  auto says = sites::read_page(at(kDrive + "/uc?id=" + kId),
                               "<p class=\"uc-error-caption\">Quota \xFF exceeded</p>");
  auto refuses = says.get_if<PageSays::Refuses>();
  ASSERT_TRUE(refuses);
  EXPECT_EQ(refuses->refusal, Refusal(Refusal::Drive{"Quota \xEF\xBF\xBD exceeded"}));
}

TEST(SitesSecondLook, DriveFilesOnly) {
  auto look = sites::second_look(at(kDownload + "/download?id=" + kId + "&confirm=t"));
  ASSERT_TRUE(look);
  EXPECT_EQ(look->str(), kDrive + "/open?id=" + kId);
  EXPECT_FALSE(sites::second_look(at("https://www.mediafire.com/file/k1b2c3")));
}

TEST(SitesSameParty, DriveHostsOnOnePort) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {kDrive + "/file/d/" + kId, kDownload + "/download?id=" + kId, true},
      {kDocs + "/document/d/" + kId, "https://DRIVE.GOOGLE.COM:443/x", true},
      {kDrive + "/x", "http://" + std::string(sites::gdrive::kDriveHost) + "/x", false},
      {kDrive + "/x", kDrive + ":8443/x", false},
      {kDrive + "/x", "https://example.test/x", false},
      {kDrive + "/x", "https://" + std::string(sites::gdrive::kSignInHost) + "/x", false},
      {"https://example.test/a", "https://example.test/b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(sites::same_party(at(c.a), at(c.b)), c.same);
    EXPECT_EQ(sites::same_party(at(c.b), at(c.a)), c.same);
  }
}

}  // namespace
