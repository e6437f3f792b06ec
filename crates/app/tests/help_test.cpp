// The Help menu's addresses, the problem report, the update feed's reading and the check
// against a feed of the test's own over https.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "feed_server.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/makers_site.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/install_kind.hpp"
#include "skerrydownloadmanager/help/help.hpp"

namespace skerrydownloadmanager::help {
namespace {

using namespace std::chrono_literals;

// Mixed case on purpose: the feed tests give this one and expect the small-letter form below,
// which shows that digests are brought to small letters.
constexpr const char* kSha = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";
constexpr const char* kShaLower =
    "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
constexpr const char* kTarball = "SkerryDownloadManager-1.0.11-linux-x86_64.tar.gz";

TEST(HelpPages, AddressOfEachPageInEachLanguage) {
  struct Case {
    const char* page;
    const char* language;
    const char* path;
  };
  // An empty page is the site's root and README.md the help index; other names get .html with or
  // without .md, and an anchor is kept. English and a language without pages of its own, here sv,
  // have no prefix. pt-BR has its own folder, while PT_br, written with an underscore, ends in the
  // plain pt one.
  const Case cases[] = {
      {"options.md", "de", "/de/help/options.html"},
      {"README.md#tutorials", "en", "/help/#tutorials"},
      {"README.md", "en-US", "/help/"},
      {"", "pt-BR", "/pt-br/"},
      {"", "PT_br", "/pt/"},
      {"video.md", "pt-PT", "/pt/help/video.html"},
      {"faq", "sv", "/help/faq.html"},
      {"#anchor", "en", "/#anchor"},
      {"queues-and-scheduler.md#the-scheduler-window", "zh-Hans",
       "/zh-hans/help/queues-and-scheduler.html#the-scheduler-window"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " in " + c.language);
    EXPECT_EQ(page_url("https://site.test", c.page, c.language),
              std::string("https://site.test") + c.path);
  }
  // A build without a site has no page to open.
  EXPECT_EQ(help_address("options.md").has_value(), jvr_platform::makers_site().has_value());
}

TEST(ProblemReport, TheSystemTravelsInTheAddressFragment) {
  const ReportFacts facts{"Debian GNU/Linux", "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0)",
                          "1.0.10 (abc1234)", "pt-BR", "Built from source"};
  // The facts follow the # sign, and a browser doesn't send that part of an address to the server.
  EXPECT_EQ(report_address("https://site.test", facts),
            "https://site.test/help.html#support"
            "&os=Debian+GNU%2FLinux"
            "&os-version=Debian+GNU%2FLinux+12+%28bookworm%29+%28kernel+6.1.0%29"
            "&version=1.0.10+%28abc1234%29&language=pt-BR&install=Built+from+source");
  // Form encoding keeps * - . and _ but escapes the tilde. The letter é is two bytes in UTF-8 and
  // so becomes two escapes, %C3%A9.
  EXPECT_EQ(form_encoded("a*b-c.d_e~f&g=h\xc3\xa9"), "a*b-c.d_e%7Ef%26g%3Dh%C3%A9");
}

TEST(ProblemReport, FactsOfThisCopy) {
  // These values depend on the machine and the build, so their shape is checked and not their
  // exact text.
  const ReportFacts facts = report_facts();
  EXPECT_FALSE(facts.os.empty());
  EXPECT_EQ(facts.os.find("Windows"), std::string::npos);
  EXPECT_NE(facts.os_version.find("(kernel "), std::string::npos) << facts.os_version;
  EXPECT_TRUE(facts.version.starts_with("1.0.10 (")) << facts.version;
  // The commit differs from build to build, so only the length is compared: 16 characters, with
  // seven between the parentheses.
  EXPECT_EQ(facts.version.size(), std::string("1.0.10 (abc1234)").size()) << facts.version;
}

TEST(MarkdownText, LinksBecomeTheirLabels) {
  struct Case {
    const char* text;
    const char* shown;
  };
  // A link needs its closing parenthesis, and brackets without an address after them are plain
  // text. Brackets inside a label are paired, so the label ends at its own closing bracket and not
  // at the first one.
  const Case cases[] = {
      {"[a](x) and [c](y)", "a and c"},
      {"see [the page](https://x.example/a", "see [the page](https://x.example/a"},
      {"[brackets] stay [as] they are", "[brackets] stay [as] they are"},
      {"[a [nested] label](u) end", "a [nested] label end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(link_texts(c.text), c.shown);
  }
}

TEST(ReleaseNotes, HeadingsBulletsAndParagraphs) {
  struct Case {
    const char* what;
    const char* text;
    const char* shown;
  };
  // A single line break inside a paragraph or a bullet becomes a space, while an empty line is
  // kept as a break. A heading ends with its own line, so a heading mark without words leaves an
  // empty line before the text.
  const Case cases[] = {
      {"heading then words", "## What is new\nFaster starts\nand less memory",
       "What is new\nFaster starts and less memory"},
      {"bullets take the line after them", "- one\n  more of one\n* two",
       "\u2022 one more of one\n\u2022 two"},
      {"an empty line starts a paragraph", "first\n\nsecond\nthird", "first\n\nsecond third"},
      {"links, bold and code marks go", "**Fixed** [a crash](https://x.example/1) in `tar`",
       "Fixed a crash in tar"},
      {"a bare heading mark", "###\ntext", "\ntext"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(notes_lines(c.text), c.shown);
  }
}

TEST(Versions, ComparedPieceByPiece) {
  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.11", "1.0.10", true},
      {"1.0.10.0", "1.0.10", false},
      {"1.0.11-beta", "1.0.10", true},
      {"1.0.11", "1.0.11-beta", true},
      {"1.0.11-beta", "1.0.11", false},
      {"1.0.11-rc2", "1.0.11-rc1", false},
      {"1.10", "1.9", true},
      {"2", "1.99.99", true},
      {"18446744073709551615", "1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " against " + c.b);
    EXPECT_EQ(newer::is_newer(c.a, c.b), c.newer);
  }
}

// Builds the feed by joining text without escaping, so a version must not hold quotes. The files
// go in as they are, as the members of the x64 object; an empty string leaves that object empty.
std::string feed_with(const std::string& version, const std::string& files) {
  return R"({"version": ")" + version + R"(", "date": "2026-11-16T10:00:00Z",
             "page": "https://u.example/r", "notes_text": "- fixed", "releases": {"x64": {)" +
         files + "}}}";
}

TEST(UpdateFeed, TheVersionDecidesFirst) {
  // Three outcomes: an error, a version that is offered, or neither, which means up to date.
  struct Case {
    const char* version;
    std::optional<const char*> found;  // the version offered; none: up to date
    const char* error = nullptr;
  };
  // A leading v or V is dropped, a plus sign stays. A version with an empty or non-numeric piece
  // is an error and not "up to date", so a damaged feed can't pass for one without news.
  const Case cases[] = {
      {"v1.0.11", "1.0.11"},
      {"V1.0.11", "1.0.11"},
      {"1.0.11", "1.0.11"},
      {"+1.0.11", "+1.0.11"},
      {"1.0.11-beta", "1.0.11-beta"},
      {"1.0.10", std::nullopt},
      {"1.0.10.0", std::nullopt},
      {"1.0.9", std::nullopt},
      {"1.x", std::nullopt, "the release has no version"},
      {"", std::nullopt, "the release has no version"},
      {"-rc1", std::nullopt, "the release has no version"},
      {"1..2", std::nullopt, "the release has no version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    // The arguments are the feed's text, the host it came from and the version installed. No files
    // are given, which shows that the version is judged without them.
    const CheckResult got = read_feed(feed_with(c.version, ""), "127.0.0.1", "1.0.10");
    if (c.error) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    } else if (!c.found) {
      ASSERT_TRUE(got.has_value()) << got.error();
      EXPECT_FALSE(got->newer.has_value());
    } else {
      ASSERT_TRUE(got.has_value() && got->newer) << (got ? "up to date" : got.error());
      EXPECT_EQ(got->newer->version, *c.found);
      // The feed gives a full date and time; only the day is kept.
      EXPECT_EQ(got->newer->date, "2026-11-16");
      EXPECT_EQ(got->newer->text, "- fixed");
    }
  }
  // Broken JSON and JSON of the wrong kind both end as errors: an array is read without trouble
  // but has no version.
  EXPECT_FALSE(read_feed("{not json", "127.0.0.1", "1.0.10").has_value());
  EXPECT_EQ(read_feed("[1, 2]", "127.0.0.1", "1.0.10").error(), "the release has no version");
}

TEST(UpdateFeed, OnlyFilesOnTheFeedsHostWithAFullDigestAreOffered) {
  struct Case {
    const char* what;
    std::string address;
    std::string digest;
    bool offered;
  };
  // The host alone is compared, so the port in the first row does no harm. The two bad digests
  // fail for different reasons: one has 63 digits, the other has 64 characters but ends in g.
  const Case cases[] = {
      {"on the feed's host", "https://127.0.0.1:8443/r.tar.gz", kSha, true},
      {"with white space around", " https://127.0.0.1/r.tar.gz ", std::string(" ") + kSha, true},
      {"another host", "https://mirror.example/r.tar.gz", kSha, false},
      {"ftp", "ftp://127.0.0.1/r.tar.gz", kSha, false},
      {"63 hex digits", "https://127.0.0.1/r.tar.gz", std::string(kSha).substr(1), false},
      {"not hex", "https://127.0.0.1/r.tar.gz", std::string(63, 'a') + "g", false},
      {"no address", "", kSha, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string files =
        R"("targz": ")" + c.address + R"(", "targz_sha256": ")" + c.digest + R"(")";
    const CheckResult got = read_feed(feed_with("1.0.11", files), "127.0.0.1", "1.0.10");
    // A refused file doesn't make the check fail: the release is still there, just without files.
    ASSERT_TRUE(got.has_value() && got->newer);
    const Release& release = *got->newer;
    EXPECT_EQ(release.host, "127.0.0.1");
    // The release is shown either way; without a file it offers its page.
    EXPECT_EQ(release.page, "https://u.example/r");
    Updates shown = found(release);
    // The file names that an installation of the tar.gz kind would accept for this version.
    // offered_file picks from these, so the name in the release has to agree with them.
    const auto names = jvr_tools::update::Install::assets_on(
        jvr_tools::update::Install::Kind::TarGz, 0, release.version);
    if (c.offered) {
      ASSERT_EQ(release.files.size(), 1U);
      EXPECT_EQ(release.files[0].first, kTarball);
      // One digest in small letters is expected for both accepted rows, so the space before the
      // second one must have been trimmed.
      EXPECT_EQ(release.digests[0], (std::pair<std::string, std::string>{kTarball, kShaLower}));
      EXPECT_EQ(shown.offered_file(names), kTarball);
      // After a failed installation only the page is offered.
      shown.installed = std::unexpected(std::string("disk full"));
      EXPECT_EQ(shown.offered_file(names), std::nullopt);
    } else {
      EXPECT_TRUE(release.files.empty());
      EXPECT_EQ(shown.offered_file(names), std::nullopt);
    }
  }
}

TEST(UpdateFeed, PlainHttpOnlyToTheLoopbackOfATestBuild) {
  // Two files over plain http, one on the loopback address and one on a named host, so that each
  // feed host below matches exactly one of them.
  const std::string files =
      R"("targz": "http://127.0.0.1/r.tar.gz", "targz_sha256": ")" + std::string(kSha) +
      R"(", "setup": "http://u.example/s.exe", "setup_sha256": ")" + kSha + R"(")";
  const CheckResult loopback = read_feed(feed_with("1.0.11", files), "127.0.0.1", "1.0.10");
  ASSERT_TRUE(loopback && loopback->newer);
  // In a build with test hooks the loopback file passes and the other fails on its host, which
  // leaves one. Without the hooks plain http isn't taken even there.
  EXPECT_EQ(loopback->newer->files.size(), jvr_tools::test_hooks_built() ? 1U : 0U);
  const CheckResult remote = read_feed(feed_with("1.0.11", files), "u.example", "1.0.10");
  ASSERT_TRUE(remote && remote->newer);
  // Here the setup file is on the feed's host but is plain http to a remote machine, and the other
  // file is on a different host, so neither is left.
  EXPECT_TRUE(remote->newer->files.empty());
}

TEST(UpdateFeed, NotesStandInForThePageAndTheText) {
  // With neither page nor notes_text in the feed, the notes address serves as both, without the
  // spaces around it. A missing date is an empty text and not an error.
  const CheckResult got =
      read_feed(R"({"version": "2.0", "notes": " https://u.example/n "})", "u.example", "1.0.10");
  ASSERT_TRUE(got && got->newer);
  EXPECT_EQ(got->newer->page, "https://u.example/n");
  EXPECT_EQ(got->newer->text, "https://u.example/n");
  EXPECT_EQ(got->newer->date, "");
}

TEST(UpdateFeed, TheDownloadButtonOpensOnlyAnHttpsPageOnTheFeedsHost) {
  struct Case {
    const char* page;
    bool opened;
  };
  // The page has to pass on its scheme and on its host: the second row fails on the first alone,
  // the third on the second alone. An empty page gives nothing to open.
  const Case cases[] = {
      {"https://u.example/releases/1.0.11", true},
      {"http://u.example/releases/1.0.11", false},
      {"https://elsewhere.example/releases/1.0.11", false},
      {"javascript:alert(1)", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Release release;
    release.page = c.page;
    release.host = "u.example";
    EXPECT_EQ(download_page(release).has_value(), c.opened);
  }
}

// A check through the real client against a feed over https.
class FeedCheck : public ::testing::Test {
 protected:
  // The skip comes before the server is made, so without nginx or the hooks the members stay null
  // and the test body doesn't run.
  void SetUp() override {
    if (!jvr_test::Nginx::installed() || !jvr_tools::test_hooks_built())
      GTEST_SKIP() << "needs nginx and a build with JVR_TEST_HOOKS";
    server_ = std::make_unique<feed_server::FeedServer>();
    ASSERT_TRUE(server_->up());
    // The feed's certificate is signed by the test's own authority, so the client has to be
    // pointed at it or the https connection would be refused. Held as a member, the variable stays
    // set for the whole test.
    cert_ = std::make_unique<jvr_test::ScopedEnv>("SSL_CERT_FILE", server_->ca().c_str());
  }

  // Starts a check and polls for its result. The feed's address is set in the environment for this
  // call and stays so until the result is there. "no result" after 120 seconds is none of the
  // errors the tests expect, so a hang fails with a text of its own.
  CheckResult check_at(const std::string& path) {
    jvr_test::ScopedEnv feed("JVR_UPDATE_FEED", server_->url(path).c_str());
    auto slot = check(runtime_, tk::RepaintHandle{});
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline) {
      // The check runs in the background and leaves its result in the slot; until then take()
      // gives nothing and the loop sleeps for 20 ms.
      if (auto result = slot->take()) return *result;
      std::this_thread::sleep_for(20ms);
    }
    return std::unexpected(std::string("no result"));
  }

  std::unique_ptr<feed_server::FeedServer> server_;
  std::unique_ptr<jvr_test::ScopedEnv> cert_;
  // Declared last and so destroyed first: the runtime is gone before the environment variable is
  // put back and the server is taken down.
  jvr_engine::rt::Runtime runtime_{2};
};

TEST_F(FeedCheck, ANewerReleaseWithItsFiles) {
  const std::string files =
      R"("targz": ")" + server_->url("/r/new.tar.gz") + R"(", "targz_sha256": ")" + kSha + R"(")";
  server_->put("/update.json", feed_with("1.0.11", files));
  const CheckResult got = check_at("/update.json");
  ASSERT_TRUE(got.has_value()) << got.error();
  ASSERT_TRUE(got->newer.has_value());
  EXPECT_EQ(got->newer->host, "127.0.0.1");
  ASSERT_EQ(got->newer->files.size(), 1U);
  // The address is kept whole, with the server's port, although the host is compared without it.
  EXPECT_EQ(got->newer->files[0].second, server_->url("/r/new.tar.gz"));
}

TEST_F(FeedCheck, WhatGoesWrongIsOneText) {
  // The same version as the installed one is a success without a newer release, not an error.
  server_->put("/same.json", feed_with("1.0.10", ""));
  server_->put("/broken.json", "{\"version\": ");
  const CheckResult same = check_at("/same.json");
  ASSERT_TRUE(same.has_value()) << same.error();
  EXPECT_FALSE(same->newer.has_value());
  // Nothing was put at this path, so the server's answer for a missing file is what gets turned
  // into this text.
  EXPECT_EQ(check_at("/gone.json").error(), "the update feed is missing on the server");
  const CheckResult broken = check_at("/broken.json");
  ASSERT_FALSE(broken.has_value());
  // The message for broken JSON carries the parser's own words, so just a part of it is looked
  // for.
  EXPECT_NE(broken.error().find("syntax error"), std::string::npos) << broken.error();
}

}  // namespace
}  // namespace skerrydownloadmanager::help
