// The file information window's record as it opens from what the browser handed over, and the
// destination text's round trip through the profile folder.
#include "skerrydownloadmanager/dialogs/file_info.hpp"

#include <gtest/gtest.h>

#include "jvr_platform/known_folders.hpp"

namespace {

namespace fs = std::filesystem;
using namespace skerrydownloadmanager;

jvr_engine::url::Url url(std::string_view text) {
  return *jvr_engine::url::Url::parse(text);
}

TEST(FileInfoOpen, ABrowsersNameSkipsTheProbeAndOnlyAFetchableFinalAddressStands) {
  struct Case {
    const char* what;
    std::optional<std::string> name;
    std::optional<std::string> final_url;
    bool answered;           // no probe: the answer is the browser's
    const char* shown_url;   // the answer's address
    const char* saved_name;  // the Save As text's file name
  };
  const Case cases[] = {
      {"a name and an http final address", "given.bin", "http://127.0.0.1:9/final.bin", true,
       "http://127.0.0.1:9/final.bin", "given.bin"},
      {"a final address the engine cannot fetch", "given.bin", "file:///x.bin", true,
       "http://127.0.0.1:9/asked.bin", "given.bin"},
      {"a name of forbidden characters only", "???", std::nullopt, false, "", "asked.bin"},
      {"a name of dots and blanks", " . . ", std::nullopt, false, "", "asked.bin"},
      {"no name", std::nullopt, std::nullopt, false, "", "asked.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_ipc::Command command;
    command.name = c.name;
    command.final_url = c.final_url;
    command.size = 4096;
    const auto f = dialogs::FileInfo::open({.url = url("http://127.0.0.1:9/asked.bin"),
                                            .command = command,
                                            .download_root = "/tmp/downloads"});
    EXPECT_EQ(f.probed(), c.answered);
    if (c.answered) {
      const auto& facts = std::get<dialogs::ProbeFacts>(*f.answer);
      EXPECT_EQ(facts.url.str(), c.shown_url);
      EXPECT_EQ(f.size(), std::optional<std::uint64_t>(4096));
    }
    EXPECT_EQ(fs::path(f.save_as).filename(), c.saved_name);
    // The browser already fetched the file: no debrid account stands between.
    EXPECT_TRUE(f.direct);
  }
}

TEST(FileInfoOpen, PathsInTheProfileFolderAreShownRelativeAndReadBackWhole) {
  const auto profile = jvr_platform::known_folder(jvr_platform::KnownFolder::Profile);
  ASSERT_TRUE(profile);
  struct Case {
    fs::path path;
    std::string shown;
  };
  const Case cases[] = {
      {*profile / "Downloads" / "a.zip", (fs::path("Downloads") / "a.zip").string()},
      {"/elsewhere/x/a.zip", "/elsewhere/x/a.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(dialogs::display_path(c.path), c.shown);
    EXPECT_EQ(dialogs::resolve_path(c.shown), c.path);
    EXPECT_EQ(dialogs::resolve_path("  " + c.shown + " "), c.path);
  }
  EXPECT_EQ(dialogs::resolve_path("Videos/b.mp4"), *profile / "Videos" / "b.mp4");
  EXPECT_EQ(dialogs::display_path(*profile / "Downloads").find('~'), std::string::npos);
}

}  // namespace
