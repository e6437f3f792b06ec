// The browser-cookie choice, the argument rewrites about cookies, and the cookie file that
// Debian's yt-dlp reads for a local server.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/cookies.hpp"

namespace jvr_tools::proc {
namespace {

namespace fs = std::filesystem;

jvr_ipc::BrowserCookie cookie(std::string name, std::string value, std::string domain,
                              bool host_only) {
  jvr_ipc::BrowserCookie c;
  c.name = std::move(name);
  c.value = std::move(value);
  c.domain = std::move(domain);
  c.host_only = host_only;
  return c;
}

TEST(BrowserCookies, ChoiceOfTheSettingsAndItsArguments) {
  EXPECT_EQ(cookie_choice(" Firefox ", "  "), (BrowserCookies{"firefox", std::nullopt}));
  EXPECT_EQ(cookie_choice("chrome", " Profile 1 "), (BrowserCookies{"chrome", "Profile 1"}));
  EXPECT_EQ(cookie_choice("safari", ""), (BrowserCookies{"safari", std::nullopt}));
  EXPECT_FALSE(cookie_choice("netscape", "x"));
  EXPECT_FALSE(cookie_choice("", ""));
  EXPECT_EQ(cookie_arguments(BrowserCookies{"chrome", "Profile 1"}),
            (Args{"--cookies-from-browser", "chrome:Profile 1"}));
  EXPECT_EQ(cookie_arguments(BrowserCookies{"chrome", std::nullopt}),
            (Args{"--cookies-from-browser", "chrome"}));
  EXPECT_EQ(std::ranges::find(cookie_browsers(), "safari"), cookie_browsers().end());

  share_browser_cookies(BrowserCookies{"edge", std::nullopt});
  EXPECT_EQ(browser_cookies(), (BrowserCookies{"edge", std::nullopt}));
  EXPECT_TRUE(has_cookies({}));
  EXPECT_FALSE(has_cookies({"--no-cookies-from-browser"}));
  share_browser_cookies(std::nullopt);
  EXPECT_FALSE(has_cookies({"-J"}));
  EXPECT_TRUE(has_cookies({"--cookies", "f"}));
  EXPECT_TRUE(with_cookies({"--cookies-from-browser", "x"}, std::nullopt));
  EXPECT_FALSE(with_cookies({"--cookies", "f", "--no-cookies-from-browser"},
                            BrowserCookies{"edge", std::nullopt}));

  EXPECT_EQ(without_cookies({"--cookies", "/f", "-J"}), (Args{"-J", "--no-cookies-from-browser"}));
  EXPECT_EQ(without_cookies({"--no-cookies-from-browser", "--cookies-from-browser", "chrome", "-v",
                             "--cookies=f"}),
            (Args{"-v", "--cookies=f", "--no-cookies-from-browser"}));
}

TEST(BrowserCookies, CookieFileLines) {
  constexpr std::string_view head = "# Netscape HTTP Cookie File\n";
  auto dotted = cookie("n", "v", "..example.org", false);
  auto secure = cookie("s", "w", "host.example.org", true);
  secure.path = "/p";
  secure.secure = true;
  secure.expires = 1700000000.75;
  auto far = cookie("f", "x", "a.org", true);
  far.expires = 1e30;
  struct Case {
    const char* what;
    FromBrowser from;
    std::string page;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"a domain cookie",
       {{dotted}, {}, {}, {}, {}},
       "",
       std::string(head) + ".example.org\tTRUE\t/\tFALSE\t0\tn\tv\n"},
      {"a host-only secure cookie",
       {{secure, far}, {}, {}, {}, {}},
       "",
       std::string(head) + "host.example.org\tFALSE\t/p\tTRUE\t1700000000\ts\tw\n" +
           "a.org\tFALSE\t/\tFALSE\t18446744073709551615\tf\tx\n"},
      {"every cookie skipped",
       {{cookie("", "v", "a.org", true), cookie("n", "v", ".", false),
         cookie("n", "v", "a b", true), cookie("n", "v\tw", "a.org", true)},
        {},
        {},
        {},
        "ignored=1"},
       "https://a.org/",
       std::string(head)},
      {"a header from a mobile host",
       {{}, {}, {}, {}, " k=v=w ; lone ;"},
       "https://m.Example.org./watch",
       std::string(head) + ".example.org\tTRUE\t/\tFALSE\t0\tk\tv=w\n"},
      {"a header from YouTube",
       {{}, {}, {}, {}, "SID=1"},
       "https://www.youtube.com/watch?v=x",
       std::string(head) + ".youtube.com\tTRUE\t/\tFALSE\t0\tSID\t1\n"},
      {"a short mobile host",
       {{}, {}, {}, {}, "a=1"},
       "http://m.local/",
       std::string(head) + ".m.local\tTRUE\t/\tFALSE\t0\ta\t1\n"},
      {"a header without a page", {{}, {}, {}, {}, "a=1"}, "not a page", std::nullopt},
      {"nothing", {{}, {}, {}, {}, "  "}, "https://a.org/", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.from.cookie_text(c.page), c.text);
  }
}

TEST(BrowserCookies, IdentityArgumentsRefuseLineBreaks) {
  FromBrowser from{{}, "https://a.org/page", " ", "agent", {}};
  const auto identity = from.args("https://a.org/");
  ASSERT_TRUE(identity.has_value());
  EXPECT_EQ(identity->args, (Args{"--referer", "https://a.org/page", "--user-agent", "agent"}));
  EXPECT_FALSE(identity->file);
  from.origin = "https://a.org";
  from.referrer = "https://a.org/\nX: y";
  const auto refused = from.args("https://a.org/");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "an argument contains a line break or NUL");
}

TEST(BrowserCookies, YtDlpSendsTheCookiesOfAPrivateFileThatGoesAfterTheRun) {
  jvr_test::HttpServer server;
  jvr_test::FileResource clip;
  clip.body = std::string(4096, 'v');
  clip.content_type = "video/mp4";
  server.on_file("/clip.mp4", clip);
  jvr_test::TempDir dir;
  const FromBrowser from{
      {cookie("a", "1", "127.0.0.1", true), cookie("b", "2", ".127.0.0.1", false)}, {}, {}, {}, {}};
  fs::path file;
  {
    auto identity = from.args(server.url("/clip.mp4"));
    ASSERT_TRUE(identity.has_value()) << identity.error().message();
    ASSERT_TRUE(identity->file);
    file = identity->file->path();
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    Args args{"--ignore-config", "--no-update", "-o", (dir / "clip.%(ext)s").string()};
    args.insert(args.end(), identity->args.begin(), identity->args.end());
    args.insert(args.end(), {"--", server.url("/clip.mp4")});
    const auto ran = output(Command{"yt-dlp", args, {}, {}}, "yt-dlp", std::chrono::seconds(120));
    ASSERT_TRUE(ran.has_value()) << ran.error().message();
  }
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(jvr_test::read_file(dir / "clip.mp4"), std::string(4096, 'v'));
  const auto requests = server.requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& request : requests)
    EXPECT_EQ(request.headers.get("Cookie"), "a=1; b=2");
}

}  // namespace
}  // namespace jvr_tools::proc
