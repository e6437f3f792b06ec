// add_download: the address and folder checked here, the app's AddAnswer reported as it is.

#include <gtest/gtest.h>

#include "jvr_mcp/server.hpp"
#include "scripted.hpp"

namespace jvr_mcp {
namespace {

using testing::line;
using testing::Scripted;

// The answer to a plain add: an id is present, so the success sentence names download 12.
constexpr const char* kAdded = R"({"id":12,"pending":false})";

// Each refused address must also leave the channel untouched. The upper-case rows show that the
// case of the scheme doesn't matter. "magnet" has six characters, one short of the "magnet:"
// prefix, and so falls through to the URL check, which refuses it.
TEST(AddDownload, TakesWebAndFtpAddressesAndMagnetLinksOnly) {
  struct Case {
    std::string url;
    bool taken;
  };
  const Case cases[] = {
      {"http://a.example/f.zip", true},
      {"https://a.example/", true},
      {"ftp://a.example/pub/f", true},
      {"ftps://a.example/pub/f", true},
      {"HTTPS://A.EXAMPLE/x", true},
      {"MAGNET:?xt=urn:btih:abc", true},
      {"magnet:?xt=urn:btih:abc", true},
      {"file:///etc/passwd", false},
      {"data:text/plain,hi", false},
      {"C:\\a.zip", false},
      {"a.example/f.zip", false},
      {"ftps:/pub/f", false},
      {"javascript:alert(1)", false},
      {"", false},
      {"magnet", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new script for each row, so that its command count starts at zero.
    auto script = std::make_shared<Scripted>(line(kAdded));
    const Outcome outcome = testing::server_of(script).add_download({.url = c.url});
    EXPECT_EQ(outcome.failed, !c.taken) << outcome.text;
    // A taken address sends exactly one command, a refused one none.
    EXPECT_EQ(script->commands().size(), c.taken ? 1u : 0u);
    if (!c.taken) {
      // The address is quoted as a JSON string, so the backslash in C:\a.zip appears doubled in
      // the message and the empty address as a pair of quotes.
      EXPECT_EQ(outcome.text, nlohmann::json(c.url).dump() +
                                  " isn't an address Skerry Download Manager downloads: it takes "
                                  "http, https, ftp and ftps addresses and magnet links.");
    }
  }
}

// The address is trimmed, but a folder that isn't blank keeps its outer spaces: only the check on
// it works with a trimmed copy. A blank file name counts as not given.
TEST(AddDownload, SendsTheTrimmedAddressAndTheGivenFieldsAsAnAutomationRequest) {
  auto script = std::make_shared<Scripted>(line(kAdded));
  const Server server = testing::server_of(script);
  server.add_download({.url = "  http://a.example/f.zip  ",
                       .folder = " /home/u/Downloads/x ",
                       .file_name = "   ",
                       .later = true});
  ASSERT_EQ(script->commands().size(), 1u);
  // name is left unset on purpose: the comparison below then fails if the three spaces were sent
  // as a file name.
  jvr_ipc::Command want;
  want.url = "http://a.example/f.zip";
  want.dir = " /home/u/Downloads/x ";
  want.later = true;
  want.silent = true;
  want.action = "add";
  EXPECT_EQ(script->commands().front(), want);
  // want equals the command that was sent, so this also shows that the sent one asks for a reply.
  EXPECT_TRUE(want.wants_reply());

  // The same server again, with the roles swapped: now the folder is blank and dropped, and the
  // file name is kept.
  server.add_download({.url = "http://a.example/g", .folder = "   ", .file_name = "g.bin"});
  ASSERT_EQ(script->commands().size(), 2u);
  EXPECT_FALSE(script->commands().back().dir.has_value());
  EXPECT_EQ(script->commands().back().name, "g.bin");
}

// "Downloads", ".." and "~/Downloads" are not absolute, as std::filesystem gives the tilde no
// special meaning. "/home/u/Downloads/../../etc" is absolute and fails on its ".." parts.
TEST(AddDownload, RefusesAFolderThatIsNoFullPathWithoutAsking) {
  for (const char* folder : {"Downloads", "~/Downloads", "/home/u/Downloads/../../etc", ".."}) {
    SCOPED_TRACE(folder);
    // The script would answer with a success, so a folder that slipped through would show up as an
    // added download.
    auto script = std::make_shared<Scripted>(line(kAdded));
    const Outcome outcome =
        testing::server_of(script).add_download({.url = "http://a.example/f", .folder = folder});
    EXPECT_EQ(outcome, Outcome::failure(nlohmann::json(folder).dump() +
                                        " isn't a folder Skerry Download Manager saves into: give "
                                        "the full path of a folder inside its download folders, "
                                        "or leave folder out."));
    // The refusal comes from the server's own check, before any command goes out.
    EXPECT_TRUE(script->commands().empty());
  }
}

// Covers both steps of an add: errors that call() finds come back as they are, while its successes
// still have to read as an AddAnswer. A bare "ok" is a success for call() and a failure here,
// because it holds neither an id nor a pending torrent.
TEST(AddDownload, ReportsWhatTheAppSaysItDid) {
  struct Case {
    const char* name;
    Scripted::Answer answer;
    bool later;
    Outcome outcome;
  };
  const std::string url = "http://a.example/f.zip";
  // The first two rows have the same answer and differ only in later, which alone chooses the
  // sentence. {"pending":false} reads as an answer but says nothing was added, so it fails with
  // the line quoted.
  const Case cases[] = {
      {"added", line(kAdded), false,
       Outcome::success("Added " + url +
                        " as download 12. list_downloads shows its status and "
                        "progress.")},
      {"added to the queue", line(kAdded), true,
       Outcome::success("Added " + url +
                        " to the main queue (not started) as download 12. list_downloads shows "
                        "it.")},
      {"waits for the torrent's files", line(R"({"pending":true})"), false,
       Outcome::success("Added " + url +
                        ": Skerry Download Manager waits for the torrent's file list from its "
                        "peers. list_downloads shows it once the list has come.")},
      {"api off",
       line(
           R"j({"error":"the automation API is off (skerrydownloadmanager-cli api on)","code":"api-off"})j"),
       false,
       Outcome::failure("Skerry Download Manager's automation API is off. Ask the user to turn it "
                        "on once with `skerrydownloadmanager-cli api on` (it stays on), then try "
                        "again.")},
      {"folder refused by the app",
       line(R"({"error":"that folder is outside the download folders","code":"bad-folder"})"),
       false,
       Outcome::failure("Skerry Download Manager: that folder is outside the download folders")},
      {"a bare ok says nothing of an add", line("ok"), false,
       Outcome::failure("Skerry Download Manager gave an answer this server doesn't know: ok")},
      {"neither id nor pending", line(R"({"pending":false})"), false,
       Outcome::failure(
           R"(Skerry Download Manager gave an answer this server doesn't know: {"pending":false})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<Scripted>(c.answer);
    EXPECT_EQ(testing::server_of(script).add_download({.url = url, .later = c.later}), c.outcome);
  }
}

}  // namespace
}  // namespace jvr_mcp
