// The file information window's record as it opens from what the browser handed over, and the
// destination text's round trip through the profile folder.
#include "skerrydownloadmanager/dialogs/file_info.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "jvr_platform/known_folders.hpp"
#include "jvr_test/temp_dir.hpp"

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

namespace {

// Follows until the worker's answer is in (2 while it is not), within a generous bound.
int followed(skerrydownloadmanager::dialogs::SaveAsPlace& place, std::string& text) {
  int got = 2;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((got = place.follow(text)) == 2 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return got;
}

TEST(SaveAsPlace, TheProgramsNameBecomesTheFreeOneButATypedTextStays) {
  using skerrydownloadmanager::dialogs::PlaceAsk;
  using skerrydownloadmanager::dialogs::SaveAsPlace;
  jvr_test::TempDir tmp;
  std::ofstream(tmp / "a.zip") << "taken";

  SaveAsPlace place;
  std::string text = place.name_in(tmp.path(), "a.zip");
  EXPECT_EQ(fs::path(text).filename(), "a.zip") << "the plain name shows first";
  EXPECT_EQ(followed(place, text), 1);
  EXPECT_NE(fs::path(text).filename(), "a.zip") << "the taken name stayed: " << text;
  EXPECT_FALSE(fs::exists(skerrydownloadmanager::dialogs::resolve_path(text)));
  // Later frames get the same answer and change nothing.
  const std::string settled = text;
  EXPECT_EQ(place.follow(text), 1);
  EXPECT_EQ(text, settled);

  // A text the user typed before the answer came is never overwritten.
  std::string typed = place.name_in(tmp.path(), "b.zip");
  typed = (tmp / "mine.zip").string();
  EXPECT_EQ(place.follow(typed), 2);
  EXPECT_EQ(typed, (tmp / "mine.zip").string());

  // A question about a typed text only tells whether its folder exists.
  std::string missing = (tmp / "no" / "a.zip").string();
  place.ask(PlaceAsk{tmp / "no", "a.zip", false}, missing);
  EXPECT_EQ(followed(place, missing), 0);
  EXPECT_EQ(missing, (tmp / "no" / "a.zip").string());
}

}  // namespace
