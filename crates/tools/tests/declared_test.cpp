// The video a page declares: the choice among its candidates, the title without the site's
// name, when the look-up falls back on it (scripted helpers), and Debian's yt-dlp on test
// hosts that a private /etc/hosts names.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/process_tree.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/declared.hpp"
#include "support/shell.hpp"

namespace jvr_tools::declared {
namespace {

namespace fs = std::filesystem;
using jvr_engine::html::DeclaredVideo;
using jvr_engine::html::DeclaredVideos;
using jvr_engine::url::Url;

DeclaredVideo video(const std::string& address, std::optional<std::string> title = std::nullopt,
                    bool main = false) {
  return DeclaredVideo{*Url::parse(address), std::move(title), main};
}

TEST(DeclaredTitle, TakesTheSitesNameOff) {
  struct Case {
    const char* title;
    const char* page;
    const char* want;
  };
  const Case cases[] = {
      {"Big Day | Example", "https://www.example.com/v/1", "Big Day"},
      {"Example - Big Day", "https://example.com/v/1", "Big Day"},
      {"  Example  ", "https://example.com/v/1", "Example"},
      {"Big Day | Example News", "https://news.example.com/a", "Big Day"},
      {"Big Day :: Telly", "https://www.telly.co.uk/a", "Big Day"},
      {"Big Day: Telly", "https://telly.co.uk/a", "Big Day: Telly"},
      {"Big-Day - Site", "https://site.test/", "Big-Day"},
      {"Big Day-Site", "https://site.test/", "Big Day-Site"},
      {"Big Day \u2014 SITE", "https://site.test/", "Big Day"},
      {"Big Day | Example", "https://93.184.216.34/v", "Big Day | Example"},
      {"Big Day | Example", "https://localhost/v", "Big Day | Example"},
      {"Example | Example", "https://example.com/", "Example"},
      {"Big Day |", "https://example.com/", "Big Day |"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(without_site_name(c.title, c.page), c.want) << c.title << " on " << c.page;
  }
}

TEST(DeclaredTitle, SeparatorsNeedSpaceOnBothSides) {
  using Places = std::vector<std::pair<std::size_t, std::size_t>>;
  EXPECT_EQ(separators("a :: b | c"), (Places{{1, 5}, {6, 9}}));
  EXPECT_EQ(separators("a\u00a0\u2013 b"), (Places{{1, 7}}));
  EXPECT_EQ(separators("a -b"), Places{});
  EXPECT_EQ(separators("a-b"), Places{});
  EXPECT_EQ(separators("a |"), Places{});
  EXPECT_EQ(letters("\u00c9t\u00e9 2024!"), "\u00e9t\u00e92024");
}

TEST(DeclaredChoice, PicksOneCandidateByTheRules) {
  const std::string page = "https://site.example/watch#t=3";
  struct Case {
    const char* name;
    DeclaredVideos videos;
    std::optional<std::string> want;
  };
  const std::string long_address = "https://cdn.example/" + std::string(4100, 'a') + ".mp4";
  const Case cases[] = {
      {"nothing", {}, std::nullopt},
      {"one open graph",
       {{}, {video("https://cdn.example/a.mp4")}, {}},
       "https://cdn.example/a.mp4"},
      {"JSON-LD before open graph",
       {{video("https://cdn.example/ld.mp4")}, {video("https://cdn.example/og.mp4")}, {}},
       "https://cdn.example/ld.mp4"},
      {"one of two marked",
       {{video("https://cdn.example/a.mp4"), video("https://cdn.example/b.mp4", {}, true)}, {}, {}},
       "https://cdn.example/b.mp4"},
      {"two unmarked",
       {{video("https://cdn.example/a.mp4"), video("https://cdn.example/b.mp4")}, {}, {}},
       std::nullopt},
      {"two marked",
       {{video("https://cdn.example/a.mp4", {}, true),
         video("https://cdn.example/b.mp4", {}, true)},
        {},
        {}},
       std::nullopt},
      {"vimeo number",
       {{}, {video("https://www.Vimeo.com/123")}, {}},
       "https://player.vimeo.com/video/123"},
      {"vimeo number and hash",
       {{}, {video("https://vimeo.com/123/ab12Cd")}, {}},
       "https://player.vimeo.com/video/123?h=ab12Cd"},
      {"vimeo hash with a dash",
       {{}, {video("https://vimeo.com/123/ab-12")}, {}},
       "https://vimeo.com/123/ab-12"},
      {"the page itself", {{}, {video("https://site.example/watch")}, {}}, std::nullopt},
      {"localhost from a public page",
       {{}, {video("http://localhost:8000/a.mp4")}, {}},
       std::nullopt},
      {"a private address", {{}, {video("http://192.168.1.4/a.mp4")}, {}}, std::nullopt},
      {"not http", {{}, {video("ftp://cdn.example/a.mp4")}, {}}, std::nullopt},
      {"too long", {{}, {video(long_address)}, {}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = chosen(c.videos, page);
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (!got) continue;
    EXPECT_EQ(got->address, *c.want);
    EXPECT_EQ(got->page, page);
  }
  const DeclaredVideos local_video{{}, {video("http://localhost:8000/a.mp4")}, {}};
  EXPECT_TRUE(chosen(local_video, "http://127.0.0.1:9/page").has_value());
}

TEST(DeclaredChoice, TitlesAreCleanedAndCut) {
  const std::string page = "https://www.site.example/v";
  const auto one = [&](std::optional<std::string> title) {
    return chosen(DeclaredVideos{{}, {video("https://cdn.example/a.mp4", std::move(title))}, {}},
                  page);
  };
  EXPECT_EQ(one("Clip | Site")->title, "Clip");
  EXPECT_EQ(one("   ")->title, std::nullopt);
  EXPECT_EQ(one(std::nullopt)->title, std::nullopt);
  const std::string long_title(290, 'x');
  EXPECT_EQ(
      one(long_title + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9")->title,
      long_title + "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
}

TEST(DeclaredChoice, LocalAddresses) {
  for (const auto& [address, is_local] : std::initializer_list<std::pair<const char*, bool>>{
           {"http://localhost/", true},
           {"http://A.Localhost./", true},
           {"http://localhost.example/", false},
           {"http://10.1.2.3/", true},
           {"http://172.31.0.1/", true},
           {"http://172.32.0.1/", false},
           {"http://169.254.9.9/", true},
           {"http://0.0.0.0/", true},
           {"http://8.8.8.8/", false},
           {"http://[::1]/", true},
           {"http://[fd00::1]/", true},
           {"http://[fe80::1]/", true},
           {"http://[::ffff:192.168.0.1]/", true},
           {"http://[2606:4700::1111]/", false},
       }) {
    EXPECT_EQ(local(*Url::parse(address)), is_local) << address;
  }
}

// A yt-dlp stand-in: the declared address gets a video record; the page gets the case's answer.
fs::path helper(const jvr_test::TempDir& dir, const std::string& page_answer) {
  const auto path = dir / "yt-dlp";
  jvr_test::write_file(
      path,
      "#!/bin/sh\ncase \" $* \" in *\" --help \"*) exit 0 ;; esac\nfor a; do last=\"$a\"; done\n"
      "echo \"$last\" >> \"$0.log\"\n"
      "case \"$last\" in\n"
      "  *declared.mp4) printf '%s' '{\"title\":\"declared.mp4\",\"direct\":true,"
      "\"extractor_key\":\"Generic\"}' ;;\n"
      "  *) " +
          page_answer + " ;;\nesac\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

TEST(DeclaredLookUp, FallsBackOnlyForUnknownOrGenericPages) {
  jvr_test::HttpServer server;
  const std::string declared = server.url("/declared.mp4");
  auto page = jvr_test::HttpResponse::text(
      200,
      "<html><head><meta property=\"og:title\" content=\"Clip | Site\">"
      "<meta property=\"og:video\" content=\"" +
          declared + "\"></head></html>");
  page.headers.set("Content-Type", "text/html");
  server.on("/page", page);
  const streams::Engine engine{std::make_shared<jvr_engine::rt::Runtime>(2, 2), {}};

  struct Case {
    const char* name;
    std::string answer;
    bool falls_back;
    bool error;
  };
  const Case cases[] = {
      {"own extractor", "printf '%s' '{\"title\":\"Own\",\"extractor_key\":\"Youtube\"}'", false,
       false},
      {"generic key", "printf '%s' '{\"title\":\"G\",\"extractor_key\":\"generic\"}'", true, false},
      {"generic warning",
       "printf '%s' '{\"title\":\"G\"}'; echo 'WARNING: [Generic] Falling back on Generic "
       "Information Extractor' >&2",
       true, false},
      {"unsupported", "echo 'ERROR: Unsupported URL: x' >&2; exit 1", true, false},
      {"another failure", "echo 'ERROR: the site is down' >&2; exit 1", false, true},
      {"playlist", "printf '%s' '{\"_type\":\"playlist\",\"title\":\"L\"}'", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    const auto program = helper(dir, c.answer);
    const std::size_t before = server.request_count();
    const auto found = look_up(program, server.url("/page"), proc::FromBrowser{}, engine);
    ASSERT_EQ(found.has_value(), !c.error);
    const auto runs = jvr_test::read_file(dir / "yt-dlp.log");
    if (!c.falls_back) {
      EXPECT_EQ(server.request_count(), before);
      EXPECT_EQ(runs, server.url("/page") + "\n");
      if (found) {
        EXPECT_FALSE(std::get<1>(*found).has_value());
      }
      continue;
    }
    EXPECT_EQ(runs, server.url("/page") + "\n" + declared + "\n");
    ASSERT_TRUE(std::get<1>(*found).has_value());
    // A page on an address rather than a domain has no site name to take off.
    EXPECT_EQ(*std::get<1>(*found), (Declared{declared, server.url("/page"), "Clip | Site"}));
    EXPECT_EQ(std::get<resolve::Video>(std::get<0>(*found)).title, "Clip | Site");
  }
}

TEST(DeclaredLookUp, AVideoPageIsNeverReadForDeclarations) {
  jvr_test::TempDir dir;
  const auto program = helper(dir, "echo 'ERROR: Unsupported URL: x' >&2; exit 1");
  const streams::Engine engine{std::make_shared<jvr_engine::rt::Runtime>(2, 2), {}};
  const auto found =
      look_up(program, "https://www.youtube.com/watch?v=abc", proc::FromBrowser{}, engine);
  ASSERT_FALSE(found.has_value());
  EXPECT_NE(found.error().message().find("Unsupported URL"), std::string::npos);
  EXPECT_EQ(jvr_test::read_file(dir / "yt-dlp.log"), "https://www.youtube.com/watch?v=abc\n");
}

// Runs inside a mount namespace of its own whose /etc/hosts points the test hosts at 127.0.0.1.
TEST(DeclaredOnTestHosts, DebiansYtDlpFollowsTheDeclaredVideo) {
  if (std::getenv("JVR_DECLARED_HOSTS") == nullptr) GTEST_SKIP() << "run by the test below";
  jvr_test::TempDir data;
  jvr_crash::logs::init(data.path(), "declared");
  jvr_test::HttpServer server;
  const std::string port = std::to_string(server.port());
  const auto page_declaring = [&](const std::string& address) {
    auto page = jvr_test::HttpResponse::text(
        200,
        "<html><head><title>Clip | Site</title><meta property=\"og:title\" "
        "content=\"Clip | Site\"><meta property=\"og:video\" content=\"" +
            address + "\"></head><body>a clip</body></html>");
    page.headers.set("Content-Type", "text/html; charset=utf-8");
    return page;
  };
  const std::string media = "http://media.test:" + port + "/clip.mp4";
  server.on("/clip.html", page_declaring(media));
  server.on("/local.html", page_declaring("http://127.0.0.1:" + port + "/x.mp4"));
  auto clip = jvr_test::HttpResponse::text(200, std::string(4096, 'v'));
  clip.headers.set("Content-Type", "video/mp4");
  server.on("/clip.mp4", clip);
  const auto yt = proc::program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  const streams::Engine engine{std::make_shared<jvr_engine::rt::Runtime>(2, 2), {}};

  const std::string page = "http://site.test:" + port + "/clip.html";
  const auto found = look_up(*yt, page, proc::FromBrowser{}, engine);
  ASSERT_TRUE(found.has_value()) << found.error().message();
  ASSERT_TRUE(std::get<1>(*found).has_value());
  EXPECT_EQ(*std::get<1>(*found), (Declared{media, page, "Clip"}));
  EXPECT_EQ(std::get<resolve::Video>(std::get<0>(*found)).title, "Clip");
  jvr_crash::logs::flush(std::chrono::seconds(10));
  EXPECT_NE(jvr_test::read_file(data / "logs/declared.log").find("the page declares its video"),
            std::string::npos);

  const auto local =
      look_up(*yt, "http://site.test:" + port + "/local.html", proc::FromBrowser{}, engine);
  EXPECT_TRUE(!local || !std::get<1>(*local).has_value());
}

TEST(DeclaredOnTestHosts, RunsInAMountNamespaceWithTheTestHosts) {
  if (std::getenv("JVR_DECLARED_HOSTS") != nullptr) GTEST_SKIP() << "the inner run";
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "hosts", "127.0.0.1 localhost site.test media.test\n");
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  // Without root a user namespace grants the mount.
  const std::string unshare = ::geteuid() == 0 ? "unshare -m" : "unshare -rm";
  const auto ran =
      testing::shell("JVR_DECLARED_HOSTS=1 " + unshare +
                     " sh -c 'mount --bind \"$0\" /etc/hosts && exec \"$1\" "
                     "--gtest_filter=DeclaredOnTestHosts.DebiansYtDlpFollowsTheDeclaredVideo' '" +
                     (dir / "hosts").string() + "' '" + self + "' 2>&1");
  EXPECT_TRUE(ran.ok) << ran.out;
  EXPECT_NE(ran.out.find("[  PASSED  ] 1 test"), std::string::npos) << ran.out;
}

}  // namespace
}  // namespace jvr_tools::declared
