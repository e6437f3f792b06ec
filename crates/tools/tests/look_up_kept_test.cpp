// The page look-up that tells one video from a playlist, with scripted helpers and Debian's
// yt-dlp on a local feed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "jvr_platform/process_tree.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/resolve/look_up.hpp"

namespace jvr_tools::resolve {
namespace {

namespace fs = std::filesystem;

// A yt-dlp stand-in that writes its arguments to "args" beside it and runs the body.
fs::path helper(const jvr_test::TempDir& dir, const std::string& body) {
  // The script writes to "$0.args", so for this path the arguments end up in yt-dlp.args in the
  // same folder, one to a line.
  const auto path = dir / "yt-dlp";
  jvr_test::write_file(path,
                       "#!/bin/sh\nfor a; do echo \"$a\"; done > \"$0.args\"\n" + body + "\n");
  // Without the execute bit the program could not be started at all.
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(LookUpKept, TellsAVideoFromAPlaylistAndRefusesWhatIsNeither) {
  struct Case {
    const char* name;
    std::string out;
    std::string err;
    // Together with the next field this gives three outcomes: a list when set, a video when empty
    // with video true, and a failure when empty with video false.
    std::optional<List> list;  // else a video, or the failure
    bool video;
    bool runtime_needed;
  };
  // "null" and "[]" are valid JSON but no object, and two values in a row are refused as well. A
  // playlist's title is trimmed, and a blank one becomes "playlist". Its count comes from
  // playlist_count alone, so one listed entry without that field leaves the count unknown. The
  // type is compared with its case, so "Playlist" is read as a video.
  const Case cases[] = {
      {"null", "null", "", std::nullopt, false, false},
      {"empty array", "[]", "", std::nullopt, false, false},
      {"nothing", "", "", std::nullopt, false, false},
      {"two values", "{} {}", "", std::nullopt, false, false},
      {"playlist", R"({"_type":"playlist","playlist_count":12,"title":"  My list "})", "",
       List{12, "My list"}, false, false},
      {"blank title", R"({"_type":"playlist","title":"   ","entries":[1]})", "",
       List{std::nullopt, "playlist"}, false, false},
      {"playlist in capitals", R"({"_type":"Playlist","title":"v","formats":[]})", "", std::nullopt,
       true, false},
      {"unreadable video", R"({"_type":"video","formats":[{"ext":"mp4"}]})", "", std::nullopt,
       false, false},
      {"runtime missing", R"({"title":"v"})",
       "WARNING: [youtube] x: No Supported JavaScript Runtime could be found", std::nullopt, true,
       true},
      // node is on this machine's PATH, so a failed challenge is not for want of a runtime.
      {"challenge with a runtime", R"({"title":"v"})",
       "WARNING: [youtube] Challenge solving failed", std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    // printf adds no newline, so the kept JSON can be compared with the case's text exactly. Both
    // texts stand in single quotes in the script and so must not contain one.
    const auto program = helper(dir, "printf '%s' '" + c.out + "'; echo '" + c.err + "' >&2");
    const auto found = look_up_kept(program, "https://a.test/page", proc::FromBrowser{});
    const auto args = jvr_test::read_file(program.string() + ".args");
    // Checked for failing cases too, as the arguments don't depend on the answer. "1:1" asks for
    // the first entry only, which is enough to tell a list from a video without going through all
    // of it.
    EXPECT_TRUE(args.starts_with("-J\n--no-playlist\n--flat-playlist\n--playlist-items\n1:1\n"))
        << args;
    if (!c.list && !c.video) {
      ASSERT_FALSE(found.has_value());
      EXPECT_EQ(found.error().message(), "yt-dlp failed: it gave no video information");
      continue;
    }
    ASSERT_TRUE(found.has_value()) << found.error().message();
    EXPECT_EQ(found->json, c.out);
    if (c.list) {
      // std::get throws when the answer is of the other kind, which fails the case.
      EXPECT_EQ(std::get<List>(found->looked), *c.list);
    } else {
      EXPECT_EQ(std::get<Video>(found->looked).js_runtime_needed, c.runtime_needed);
    }
  }
}

// Runs the real program, so it shows that the arguments and the fields which the scripted cases
// take for granted fit what yt-dlp does.
TEST(LookUpKept, DebiansYtDlpListsALocalFeed) {
  jvr_test::HttpServer server;
  std::string items;
  for (const char* name : {"one", "two", "three"}) {
    items += std::string("<item><title>") + name + "</title><enclosure url=\"" +
             server.url(std::string("/") + name + ".mp3") +
             "\" type=\"audio/mpeg\" length=\"4\"/></item>";
  }
  jvr_test::HttpResponse feed = jvr_test::HttpResponse::text(
      200,
      "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>Night Show</title>"
      "<link>" +
          server.url("/") + "</link>" + items + "</channel></rss>");
  // Replaces the type that the text helper gave the answer, so the feed is served as RSS.
  feed.headers.set("Content-Type", "application/rss+xml");
  server.on("/feed.xml", feed);
  const auto yt = proc::program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  const auto found = look_up_kept(*yt, server.url("/feed.xml"), proc::FromBrowser{});
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_TRUE(std::holds_alternative<List>(found->looked)) << found->json;
  const auto& list = std::get<List>(found->looked);
  EXPECT_EQ(list.title, "Night Show");
  // The whole feed is counted although only its first entry was asked for.
  EXPECT_EQ(list.count, 3U) << found->json;
}

TEST(LookUpKept, ContainersThatHoldSubtitles) {
  // Upper and lower case count as the same, but otherwise the name must fit exactly: "mp4 " with a
  // space at the end and an empty name both give false.
  for (const auto& [ext, holds] :
       std::initializer_list<std::pair<const char*, bool>>{{"MKV", true},
                                                           {"mp4", true},
                                                           {"mov", true},
                                                           {"m4v", true},
                                                           {"webm", false},
                                                           {"mp4 ", false},
                                                           {"", false}}) {
    EXPECT_EQ(holds_subtitles(ext), holds) << ext;
  }
}

}  // namespace
}  // namespace jvr_tools::resolve
