#include "jvr_engine/sites/gdrive.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "jvr_test/temp_dir.hpp"

#include "support.hpp"

namespace {

using sites_test::at;
using sites_test::kId;
using sites_test::next_of;

namespace gdrive = jvr_engine::sites::gdrive;
using gdrive::Kind;
using gdrive::Link;
using jvr_engine::failure::Refusal;
using jvr_engine::sites::PageSays;
using jvr_engine::url::Url;

const std::string kShortId = "1Abc_defGhijKlmnOpqrStuv";  // 24 characters

std::string drive(const std::string& rest) {
  return "https://" + std::string(gdrive::kDriveHost) + rest;
}
std::string docs(const std::string& rest) {
  return "https://" + std::string(gdrive::kDocsHost) + rest;
}
std::string dl(const std::string& rest) {
  return "https://" + std::string(gdrive::kDownloadHost) + rest;
}

TEST(GdriveParse, ReadsTheAddressForms) {
  using Key = std::optional<std::string>;
  struct Case {
    std::string address;
    std::optional<Link> link;
  } cases[] = {
      {drive("/file/d/" + kId + "/view?usp=sharing"), Link{kId, Kind::File, {}, {}}},
      {drive("/file/u/1/d/" + kId + "/edit"), Link{kId, Kind::File, {}, Key("1")}},
      {drive("/file/d/" + kId + "/"), Link{kId, Kind::File, {}, {}}},
      {drive("/file/d/" + kId + "/comment"), std::nullopt},
      {drive("/file/d/" + kShortId), std::nullopt},
      {drive("/File/d/" + kId), std::nullopt},
      {drive("/file/d/" + kId + "/view/more"), std::nullopt},
      {drive("/file/d/" + kId + "/view?resourcekey=K&authuser=2"),
       Link{kId, Kind::File, Key("K"), Key("2")}},
      {drive("/file/u/3/d/" + kId + "/view?authuser=5&authuser=6"),
       Link{kId, Kind::File, {}, Key("5")}},
      {docs("/file/d/" + kId), Link{kId, Kind::File, {}, {}}},
      {"http://DRIVE.google.COM/file/d/" + kId, Link{kId, Kind::File, {}, {}}},
      {"ftp://" + std::string(gdrive::kDriveHost) + "/file/d/" + kId, std::nullopt},
      {"https://drive.google.com.example.test/file/d/" + kId, std::nullopt},
      {drive("/drive/folders/" + kId), Link{kId, Kind::Folder, {}, {}}},
      {drive("/drive/u/0/mobile/folders/" + kId + "/x"), Link{kId, Kind::Folder, {}, Key("0")}},
      {drive("/drive/folders/" + kId + "?resourcekey=R"), Link{kId, Kind::Folder, Key("R"), {}}},
      {drive("/drive/u/x/folders/" + kId), std::nullopt},
      {drive("/drive/my-drive"), std::nullopt},
      {drive("/folderview?id=" + kId), Link{kId, Kind::Folder, {}, {}}},
      {drive("/embeddedfolderview?id=" + kId + "#list"), Link{kId, Kind::Folder, {}, {}}},
      {drive("/embeddedfolderview"), std::nullopt},
      {docs("/folderview?id=" + kId), std::nullopt},
      {docs("/spreadsheets/d/" + kId + "/htmlview"), Link{kId, Kind::Spreadsheet, {}, {}}},
      {docs("/document/d/" + kId + "/edit/extra"), std::nullopt},
      {docs("/document/d/" + kId + "/export"), std::nullopt},
      {docs("/drawings/d/" + kId), Link{kId, Kind::Drawing, {}, {}}},
      {docs("/presentation/u/2/d/" + kId + "/edit?resourcekey=R"),
       Link{kId, Kind::Presentation, Key("R"), Key("2")}},
      {drive("/document/d/" + kId + "/edit"), std::nullopt},
      {drive("/uc?id=" + kId + "&export=download"), Link{kId, Kind::File, {}, {}}},
      {drive("/uc?id=" + kId + "&id=" + kId), std::nullopt},
      {drive("/uc?id=" + kShortId), std::nullopt},
      {drive("/uc?export=download"), std::nullopt},
      {drive("/open?id=1Abc%5FdefGhijKlmnOpqrStuvWxyz-0123"), Link{kId, Kind::File, {}, {}}},
      {dl("/uc?id=" + kId), Link{kId, Kind::File, {}, {}}},
      {dl("/download?id=" + kId + "&confirm=t"), std::nullopt},
      {drive("/uc?id=" + kId + "&confirm=t"), Link{kId, Kind::File, {}, {}}},
      {drive("/"), std::nullopt},
      {"https://example.test/file/d/" + kId, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(gdrive::parse(at(c.address)), c.link);
  }
}

TEST(GdriveFileId, NamesFilesEvenWhenTheDownloadIsConfirmed) {
  struct Case {
    std::string address;
    std::optional<gdrive::FileId> id;
  } cases[] = {
      {dl("/download?id=" + kId + "&export=download&confirm=t&resourcekey=R"),
       gdrive::FileId{kId, "R"}},
      {dl("/uc?id=" + kId), gdrive::FileId{kId, {}}},
      {dl("/uc?id=" + kShortId + "&confirm=t"), std::nullopt},
      {drive("/file/d/" + kId + "/view?resourcekey=R"), gdrive::FileId{kId, "R"}},
      {drive("/drive/folders/" + kId), std::nullopt},
      {docs("/document/d/" + kId + "/edit"), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(gdrive::file_id(at(c.address)), c.id);
  }
}

TEST(GdriveOn, BuildsAFreshAddressOnTheHost) {
  Url from = at("http://user:secret@example.test:8080/a/b?old=1#frag");
  auto built =
      gdrive::on(from, gdrive::kDocsHost, "/p/q", {{"a b", "c&d=e"}, {"f", "\xC3\xA9*~+"}});
  ASSERT_TRUE(built);
  EXPECT_EQ(built->str(), "http://docs.google.com:8080/p/q?a+b=c%26d%3De&f=%C3%A9*%7E%2B");

  auto bare = gdrive::on(from, gdrive::kDriveHost, "/", {});
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->str(), "http://drive.google.com:8080/");

  EXPECT_FALSE(gdrive::on(at("mailto:someone@example.test"), gdrive::kDriveHost, "/", {}));
}

TEST(GdriveRewrite, GivesDownloadAndExportAddresses) {
  struct Case {
    std::string address;
    std::optional<std::string> rewritten;
  } cases[] = {
      {drive("/file/d/" + kId + "/view?resourcekey=K&authuser=2"),
       dl("/download?id=" + kId + "&export=download&confirm=t&resourcekey=K&authuser=2")},
      {drive("/file/u/1/d/" + kId + "/view#comments"),
       dl("/download?id=" + kId + "&export=download&confirm=t&authuser=1")},
      {"https://me:pw@drive.google.com:8443/uc?id=" + kId,
       "https://drive.usercontent.google.com:8443/download?id=" + kId +
           "&export=download&confirm=t"},
      {drive("/open?id=" + kId + "&resourcekey=a%20b%2Bc"),
       dl("/download?id=" + kId + "&export=download&confirm=t&resourcekey=a+b%2Bc")},
      {"http://docs.google.com/document/d/" + kId + "/edit",
       "http://docs.google.com/document/d/" + kId + "/export?format=docx"},
      {docs("/spreadsheets/u/4/d/" + kId + "/edit?resourcekey=K&authuser=1"),
       docs("/spreadsheets/d/" + kId + "/export?format=xlsx&resourcekey=K")},
      {docs("/presentation/d/" + kId), docs("/presentation/d/" + kId + "/export?format=pptx")},
      {docs("/drawings/d/" + kId + "/edit"), docs("/drawings/d/" + kId + "/export/png")},
      {docs("/drawings/d/" + kId + "/edit?resourcekey=K"),
       docs("/drawings/d/" + kId + "/export/png?resourcekey=K")},
      {drive("/drive/folders/" + kId), std::nullopt},
      {dl("/download?id=" + kId + "&export=download&confirm=t"), std::nullopt},
      {"https://example.test/file/d/" + kId, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto got = gdrive::rewrite(at(c.address));
    EXPECT_EQ(got ? std::optional(got->str()) : std::nullopt, c.rewritten);
  }
}

TEST(GdriveRefused, TellsSignInFromNoAccess) {
  std::string sign_in = "https://" + std::string(gdrive::kSignInHost) + "/ServiceLogin?continue=x";
  struct Case {
    std::string asked;
    std::string answered;
    std::uint16_t status;
    std::optional<Refusal> refusal;
  } cases[] = {
      {dl("/download?id=" + kId), sign_in, 200, Refusal::SignIn{}},
      {drive("/file/d/" + kId), sign_in, 403, Refusal::SignIn{}},
      {"https://example.test/f", sign_in, 200, std::nullopt},
      {drive("/file/d/" + kId), docs("/document/d/" + kId + "/export"), 403, Refusal::NoAccess{}},
      {drive("/file/d/" + kId), dl("/download?id=" + kId), 401, Refusal::NoAccess{}},
      {"https://example.test/f", drive("/uc"), 403, Refusal::NoAccess{}},
      {drive("/file/d/" + kId), "https://example.test/f", 403, std::nullopt},
      {drive("/file/d/" + kId), dl("/download?id=" + kId), 404, std::nullopt},
      {drive("/file/d/" + kId), dl("/download?id=" + kId), 200, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked + " -> " + c.answered + " " + std::to_string(c.status));
    EXPECT_EQ(gdrive::refused(at(c.asked), at(c.answered), c.status), c.refusal);
  }
}

TEST(GdriveExpectsFile, FilesAndEditorsButNotFolders) {
  struct Case {
    std::string address;
    bool file;
  } cases[] = {
      {drive("/file/d/" + kId + "/view"), true},
      {dl("/download?id=" + kId + "&confirm=t"), true},
      {docs("/document/d/" + kId + "/edit"), true},
      {docs("/drawings/d/" + kId), true},
      {drive("/drive/folders/" + kId), false},
      {drive("/drive/my-drive"), false},
      {"https://example.test/file/d/" + kId, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(gdrive::expects_file(at(c.address)), c.file);
  }
}

TEST(GdriveSecondLook, IsTheFilesOpenPage) {
  struct Case {
    std::string address;
    std::optional<std::string> look;
  } cases[] = {
      {drive("/file/d/" + kId + "/view?resourcekey=R&authuser=1"),
       drive("/open?id=" + kId + "&resourcekey=R")},
      {dl("/download?id=" + kId + "&export=download&confirm=t"), drive("/open?id=" + kId)},
      {docs("/document/d/" + kId + "/edit"), std::nullopt},
      {drive("/drive/folders/" + kId), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    auto got = gdrive::second_look(at(c.address));
    EXPECT_EQ(got ? std::optional(got->str()) : std::nullopt, c.look);
  }
}

TEST(GdriveReadPage, FollowsTheVirusWarningForm) {
  std::string page =
      jvr_test::read_file(std::string(JVR_ENGINE_TEST_DATA) + "/sites/drive_virus_warning.html");
  auto says = gdrive::read_page(at(dl("/download?id=" + kId + "&export=download")), page);
  EXPECT_EQ(next_of(says),
            dl("/download?id=" + kId +
               "&export=download&confirm=t&uuid=5b3c2a1e-7f4d-4c8a-9e2b-0d1f6a7b8c9d"));
}

TEST(GdriveReadPage, FormTargets) {
  const std::string page_url = drive("/uc?id=" + kId + "&export=download");
  struct Case {
    const char* name;
    std::string page;
    std::optional<std::string> next;
  } cases[] = {
      {"hidden inputs replace the action's own pairs in place",
       "<form id=\"download-form\" action=\"" + dl("/download?export=view&amp;id=" + kId) +
           "&amp;export=again#top\">"
           "<input type=\"HIDDEN\" name=\"export\" value=\"download\">"
           "<input type=\"text\" name=\"q\" value=\"typed\">"
           "<input type=\"hidden\" name=\"\" value=\"nameless\">"
           "<input type=\"hidden\" name=\"confirm\">"
           "<input type=\"hidden\" name=\"at\" value=\"a&amp;b c\">"
           "</FORM><input type=\"hidden\" name=\"after\" value=\"1\">",
       dl("/download?export=download&id=" + kId + "&confirm=&at=a%26b+c")},
      {"a relative action resolves against the page",
       "<form action=\" /uc \" id=\"download-form\"><input type=hidden name=id value=" + kId +
           "><input type=hidden name=confirm value=AbC1>",
       drive("/uc?id=" + kId + "&confirm=AbC1")},
      {"only the form with exactly that id counts",
       "<form id=\"Download-Form\" action=\"" + dl("/wrong") +
           "\"></form>"
           "<form id=\"download&#45;form\" action=\"" +
           dl("/download") + "\"><input type=hidden name=id value=" + kId + "></form>",
       dl("/download?id=" + kId)},
      {"a form back to the page itself is no target",
       "<form id=\"download-form\" action=\"/uc?export=download&amp;id=" + kId +
           "\"></form><a href=\"/uc?export=download&amp;confirm=Zz9&amp;id=" + kId + "\">go</a>",
       docs("/uc?export=download&confirm=Zz9&id=" + kId)},
      {"a form that leaves Drive is no target",
       "<form id=\"download-form\" action=\"https://example.test/collect\">"
       "<input type=hidden name=id value=" +
           kId + "></form>",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_of(gdrive::read_page(at(page_url), c.page)), c.next);
  }
}

TEST(GdriveReadPage, OldLinksAndScriptData) {
  struct Case {
    const char* name;
    std::string page_url;
    std::string page;
    std::optional<std::string> next;
  } cases[] = {
      {"the first old link with a confirmation, on the Docs host with the page's scheme",
       "http://drive.google.com/uc?id=" + kId,
       "<a href=\"/uc?export=download&amp;id=" + kId +
           "\">no</a>"
           "<a href=\"/uc?export=download&amp;confirm=Q7x_&amp;id=" +
           kId + "\">yes</a>",
       "http://docs.google.com/uc?export=download&confirm=Q7x_&id=" + kId},
      {"an unclosed old link ends the search for old links", drive("/uc?id=" + kId),
       "<script>var d = "
       "{\"downloadUrl\":\"https:\\/\\/doc-08-bk-docs.googleusercontent.com\\/docs\\/"
       "securesc\\/ha0ro\\/x?e\\u003ddownload\\u0026uuid\\u003Dabc\"};</script>"
       "<a href=\"/uc?export=download&confirm=t",
       "https://doc-08-bk-docs.googleusercontent.com/docs/securesc/ha0ro/x?e=download&uuid=abc"},
      {"script data naming a Drive address", drive("/file/d/" + kId + "/view"),
       "\"downloadUrl\":\"https:\\/\\/drive.usercontent.google.com\\/download?id\\u003d" + kId +
           "\\u0026export\\u003ddownload\"",
       dl("/download?id=" + kId + "&export=download")},
      {"script data on the bare content domain", drive("/file/d/" + kId),
       "\"downloadUrl\":\"https://googleusercontent.com/x\"", std::nullopt},
      {"script data on a look-alike domain", drive("/file/d/" + kId),
       "\"downloadUrl\":\"https://evilgoogleusercontent.com/x\"", std::nullopt},
      {"script data over plain http", drive("/file/d/" + kId),
       "\"downloadUrl\":\"http://doc-08.googleusercontent.com/x\"", std::nullopt},
      {"only the first script key counts", drive("/file/d/" + kId),
       "\"downloadUrl\":\"/relative\" \"downloadUrl\":\"https://doc-1.googleusercontent.com/x\"",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(next_of(gdrive::read_page(at(c.page_url), c.page)), c.next);
  }
}

TEST(GdriveReadPage, ErrorCaptionsBecomeDriveRefusals) {
  auto drive_message = [](const PageSays& says) -> std::optional<std::string> {
    auto refuses = says.get_if<PageSays::Refuses>();
    if (!refuses) return std::nullopt;
    auto drive_refusal = refuses->refusal.get_if<Refusal::Drive>();
    if (!drive_refusal) return std::nullopt;
    return drive_refusal->message;
  };
  std::string ellipsis = "\u2026";
  struct Case {
    const char* name;
    std::string page;
    std::optional<std::string> message;
  } cases[] = {
      {"the subcaption wins over the caption",
       "<div class=\"uc-main\"><p class=\"uc-error-caption\">Sorry, you can't view or download "
       "this "
       "file at this time.</p><p class=\"uc-error-subcaption\">Too many users have viewed or "
       "downloaded this file recently. Please try accessing the file again later.</p></div>",
       "Too many users have viewed or downloaded this file recently. Please try accessing the "
       "file again later."},
      {"the caption alone",
       "<p class=\"uc-error-caption\">Sorry, the file you have requested "
       "does not exist.</p>",
       "Sorry, the file you have requested does not exist."},
      {"a long caption is cut to 300 characters",
       "<p class=\"uc-error-caption\">" + std::string(400, 'x') + "</p>",
       std::string(300, 'x') + ellipsis},
      {"characters, not bytes, are counted",
       "<p class=\"uc-error-caption\">" +
           [] {
             std::string s;
             for (int i = 0; i < 301; ++i)
               s += "\xC3\xA9";
             return s;
           }() +
           "</p>",
       [&] {
         std::string s;
         for (int i = 0; i < 300; ++i)
           s += "\xC3\xA9";
         return s + ellipsis;
       }()},
      {"white space before the cut goes",
       "<p class=\"uc-error-caption\">" + std::string(299, 'y') + " " + std::string(50, 'z') +
           "</p>",
       std::string(299, 'y') + ellipsis},
      {"exactly 300 characters stay whole",
       "<p class=\"uc-error-caption\">" + std::string(300, 'w') + "</p>", std::string(300, 'w')},
      {"no marker at all", "<html><body><p>Hello</p></body></html>", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto says = gdrive::read_page(at(drive("/uc?id=" + kId)), c.page);
    EXPECT_EQ(drive_message(says), c.message);
    if (!c.message) {
      EXPECT_TRUE(says.get_if<PageSays::Nothing>());
    }
  }
}

}  // namespace
