// The helpers' command lines and yt-dlp's look-up, with a recording helper and Debian's yt-dlp
// against a local server.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_tools/commands.hpp"

namespace jvr_tools::proc {
namespace {

namespace fs = std::filesystem;
using jvr_engine::download::Proxy;

// A yt-dlp stand-in: "--help" prints the help text given; any other run appends its arguments,
// one a line, to "runs" beside it and then runs the body.
fs::path recorder(const jvr_test::TempDir& dir, const std::string& help, const std::string& body) {
  const auto path = dir / "yt-dlp";
  jvr_test::write_file(path,
                       "#!/bin/sh\n"
                       "for a; do [ \"$a\" = --help ] && { echo '" +
                           help +
                           "'; exit 0; }; done\n"
                           "{ for a; do echo \"$a\"; done; echo ===; } >> \"$0.runs\"\n" +
                           body + "\n");
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Each run's arguments.
std::vector<Args> runs(const fs::path& program) {
  std::vector<Args> all(1);
  const auto text = jvr_test::read_file(program.string() + ".runs");
  std::size_t at = 0;
  while (at < text.size()) {
    const auto end = text.find('\n', at);
    const auto line = text.substr(at, end - at);
    at = end + 1;
    if (line == "===")
      all.emplace_back();
    else
      all.back().push_back(line);
  }
  all.pop_back();
  return all;
}

bool holds(const Args& args, std::string_view arg) {
  return std::ranges::find(args, arg) != args.end();
}

TEST(HelperCommands, YtDlpLineWithCookiesAndRuntime) {
  jvr_test::TempDir dir;
  const auto old = recorder(dir, "  --proxy URL", "");
  share_browser_cookies(BrowserCookies{"chrome", "Profile 1"});
  auto command = ytdlp(old, {"-J", "--no-warnings"}, "-x");
  ASSERT_TRUE(command.has_value()) << command.error().message();
  EXPECT_EQ(command->args,
            (Args{"-J", "--cookies-from-browser", "chrome:Profile 1", "--ignore-config",
                  "--no-exec", "--no-update", "--encoding", "utf-8", "--", "-x"}));
  EXPECT_EQ(command->env, (decltype(command->env){{"PYTHONIOENCODING", "utf-8"}}));

  command = ytdlp(old, {"--no-cookies-from-browser", "--no-warnings"}, "https://a.org/v");
  ASSERT_TRUE(command.has_value());
  EXPECT_TRUE(holds(command->args, "--no-warnings"));
  EXPECT_FALSE(holds(command->args, "--cookies-from-browser"));
  share_browser_cookies(std::nullopt);

  EXPECT_EQ(ytdlp(old, {"a\nb"}, "https://a.org/").error(), ProcError(ProcError::BadArgument{}));
  EXPECT_EQ(ytdlp(old, {}, "https://a.org/\n").error(), ProcError(ProcError::BadArgument{}));

  // node is on PATH here; only a yt-dlp whose help names the option is told about it.
  const auto node = program_in(jvr_platform::split_search_path(std::getenv("PATH")), "node");
  ASSERT_TRUE(node.has_value());
  jvr_test::TempDir newer_dir;
  const auto newer = recorder(newer_dir, "  --js-runtimes RUNTIMES", "");
  const auto info = ytdlp_info(newer, {}, newer_dir / "v.info.json");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->args, (Args{"--ignore-config", "--no-exec", "--no-update", "--js-runtimes",
                              "node:" + node->string(), "--encoding", "utf-8", "--load-info-json",
                              (newer_dir / "v.info.json").string()}));
  EXPECT_FALSE(program_in({"relative", dir.path().string()}, "nothing"));
}

TEST(HelperCommands, GalleryDlLineByVersion) {
  struct Case {
    const char* version;
    bool no_input;
  };
  for (const Case c : {Case{"1.27.1", true}, Case{"1.26.9", false}, Case{"system", false}}) {
    SCOPED_TRACE(c.version);
    const auto command =
        gallery_dl(Installed{c.version, "/bin/gallery-dl"}, {"-j"}, "https://a.org/g");
    ASSERT_TRUE(command.has_value());
    Args want{"-j", "--ignore-config"};
    if (c.no_input) want.emplace_back("--no-input");
    want.insert(want.end(), {"--", "https://a.org/g"});
    EXPECT_EQ(command->args, want);
  }
}

TEST(HelperCommands, ProxyLoginOnlyInTheEnvironment) {
  using Env = decltype(Command{}.env);
  const Env login_env{{"HTTP_PROXY", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"HTTPS_PROXY", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"ALL_PROXY", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"http_proxy", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"https_proxy", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"all_proxy", "http://u%3A:p%20w@127.0.0.1:3128"},
                      {"NO_PROXY", std::nullopt},
                      {"no_proxy", std::nullopt}};
  struct Case {
    const char* what;
    Proxy proxy;
    const char* address;
    Args args;
    Env env;
  };
  const Case cases[] = {
      {"no proxy", Proxy::None{}, "https://a.org/", {}, {}},
      {"a plain manual proxy",
       Proxy::Manual{"http://127.0.0.1:3128", std::nullopt, true, true},
       "https://a.org/",
       {"--proxy", "http://127.0.0.1:3128"},
       {}},
      {"a proxy for http only",
       Proxy::Manual{"http://127.0.0.1:3128", std::nullopt, true, false},
       "https://a.org/",
       {},
       {}},
      {"a proxy with a login",
       Proxy::Manual{"http://127.0.0.1:3128", std::pair<std::string, std::string>{"u:", "p w"},
                     true, true},
       "http://a.org/",
       {},
       login_env},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_proxy(c.proxy);
    Command command;
    const auto args = through_adapter(command, false, std::string(c.address));
    ASSERT_TRUE(args.has_value());
    EXPECT_EQ(*args, c.args);
    EXPECT_EQ(command.env, c.env);
  }
  set_proxy(Proxy::None{});

  set_route(jvr_engine::net::Route(jvr_engine::net::Route::Unavailable{"eth9"}));
  const auto refused = ytdlp("/bin/yt-dlp", {}, "https://a.org/");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "the network adapter eth9 is not connected");
  set_route(std::nullopt);
}

TEST(HelperCommands, AProxyScriptIsAskedForTheAddress) {
  const jvr_test::ScopedEnv runner("JVR_TEST_PAC_RUNNER", JVR_PAC_RUNNER_PATH);
  set_proxy(Proxy::Pac{std::make_shared<const std::string>(
      "function FindProxyForURL(url, host) {"
      "  return host == 'a.org' ? 'PROXY 127.0.0.1:3128; DIRECT' : 'DIRECT'; }")});
  Command via;
  const auto proxied = through_adapter(via, false, "https://a.org/v");
  ASSERT_TRUE(proxied.has_value()) << proxied.error().message();
  EXPECT_EQ(*proxied, (Args{"--proxy", "http://127.0.0.1:3128"}));
  Command direct;
  const auto straight = through_adapter(direct, false, "https://b.org/v");
  ASSERT_TRUE(straight.has_value()) << straight.error().message();
  EXPECT_TRUE(straight->empty());
  EXPECT_TRUE(direct.env.empty());
  set_proxy(Proxy::None{});
}

TEST(HelperCommands, LookUpRetriesPatientlyAfterATimeOut) {
  jvr_test::TempDir dir;
  const auto helper =
      recorder(dir, "",
               "case \" $* \" in *\" --socket-timeout \"*)"
               " echo 'ERROR: Read Timed Out' >&2; exit 1;; esac; echo '{\"id\": 1}'");
  const auto found = look_up(helper, {"-J"}, "https://a.org/v");
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_EQ(found->json, "{\"id\": 1}\n");
  const auto all = runs(helper);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(holds(all[0], "--socket-timeout"));
  EXPECT_TRUE(holds(all[0], "--extractor-retries"));
  EXPECT_FALSE(holds(all[1], "--socket-timeout"));
  EXPECT_FALSE(holds(all[1], "--extractor-retries"));
  EXPECT_EQ(all[1].back(), "https://a.org/v");

  // A time-out that is a certificate's trouble is not retried that way.
  jvr_test::TempDir other;
  const auto cert =
      recorder(other, "", "echo 'ERROR: timed out: CERTIFICATE_VERIFY_FAILED' >&2; exit 1");
  EXPECT_EQ(look_up(cert, {"-J"}, "https://a.org/v").error().message(),
            "yt-dlp failed: timed out: CERTIFICATE_VERIFY_FAILED");
  EXPECT_EQ(runs(cert).size(), 1u);
}

TEST(HelperCommands, LookUpTrustsTheSystemsCertificatesAfterAnUntrustedOne) {
  const std::string refusal =
      "echo 'ERROR: [SSL: CERTIFICATE_VERIFY_FAILED] certificate verify failed: unable to get "
      "local issuer certificate (_ssl.c:992)' >&2; exit 1";
  // When the system's store does not help either, the first error stands and the switch goes
  // off again.
  jvr_test::TempDir other;
  const auto stubborn = recorder(other, "", refusal);
  const auto failed = look_up(stubborn, {"-J"}, "https://a.org/v");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(untrusted_certificate(failed.error().message()));
  EXPECT_FALSE(system_certs());
  auto all = runs(stubborn);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_TRUE(holds(all[1], "no-certifi"));

  jvr_test::TempDir dir;
  const auto helper = recorder(
      dir, "", "case \" $* \" in *\" no-certifi \"*) echo '{}'; exit 0;; esac; " + refusal);
  ASSERT_TRUE(look_up(helper, {"-J"}, "https://a.org/v").has_value());
  ASSERT_TRUE(look_up(helper, {"-J"}, "https://a.org/w").has_value());
  all = runs(helper);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(holds(all[0], "no-certifi"));
  EXPECT_TRUE(holds(all[1], "--compat-options") && holds(all[1], "no-certifi"));
  EXPECT_TRUE(holds(all[2], "no-certifi"));
}

// Puts the process's browser-cookie choice back when a test ends.
struct CookieChoice {
  explicit CookieChoice(std::optional<BrowserCookies> choice) { share_browser_cookies(choice); }
  ~CookieChoice() { share_browser_cookies(std::nullopt); }
  CookieChoice(const CookieChoice&) = delete;
  CookieChoice& operator=(const CookieChoice&) = delete;
};

TEST(HelperCommands, LookUpRetriesWithoutTheBrowsersCookiesWhenTheyGetInTheWay) {
  struct Case {
    const char* name;
    bool choice;  // a browser-cookie choice is published
    const char* address;
    const char* with;     // the error of a run with the browser's cookies
    const char* without;  // that of a run without them; empty: it works
    bool retried;
    bool works;
  };
  const Case cases[] = {
      {"format", true, "https://a.org/v", "ERROR: [a] x: Requested format is not available", "",
       true, true},
      {"bot elsewhere", true, "https://a.org/v", "ERROR: Sign in to confirm you are not a bot", "",
       false, false},
      {"bot on YouTube", true, "https://www.youtube.com/watch?v=x",
       "ERROR: Sign in to confirm you are Not A Bot", "", true, true},
      {"private", true, "https://youtu.be/x", "ERROR: Private video. HTTP Error 403", "", false,
       false},
      {"no choice", false, "https://a.org/v", "", "ERROR: Requested format is not available", false,
       false},
      {"fails again", true, "https://a.org/v", "ERROR: Requested format is not available",
       "ERROR: Unsupported URL", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir dir;
    const std::string fail_without =
        *c.without ? std::string("echo '") + c.without + "' >&2; exit 1; " : "";
    const auto helper =
        recorder(dir, "",
                 std::string("case \" $* \" in *\" --cookies-from-browser \"*) echo '") + c.with +
                     "' >&2; exit 1;; esac; " + fail_without +
                     "echo '{\"id\":\"x\",\"formats\":[{\"ext\":\"PHP\",\"url\":"
                     "\"https://cdn.test/clip.mp4\"},{\"ext\":\"mp4\"}]}'");
    CookieChoice choice(c.choice ? cookie_choice("firefox", "") : std::nullopt);
    const auto found = look_up(helper, {"-J", "--no-warnings"}, c.address);
    const auto all = runs(helper);
    ASSERT_EQ(all.size(), c.retried ? 2U : 1U);
    if (c.retried) {
      EXPECT_TRUE(holds(all[0], "--cookies-from-browser"));
      EXPECT_FALSE(holds(all[1], "--cookies-from-browser"));
      EXPECT_TRUE(holds(all[1], "--no-cookies-from-browser"));
    }
    ASSERT_EQ(found.has_value(), c.works);
    if (found) {
      EXPECT_TRUE(found->info.without_cookies);
      // What the format holds names it, not the script that served it.
      EXPECT_EQ(found->json,
                R"({"formats":[{"ext":"mp4","url":"https://cdn.test/clip.mp4"},{"ext":"mp4"}],)"
                R"("id":"x"})");
    } else {
      const std::string_view first = c.choice ? c.with : c.without;
      EXPECT_NE(found.error().message().find(first.substr(7)), std::string::npos)
          << found.error().message();
    }
  }
}

// Each road that asks yt-dlp again (a time-out, an untrusted certificate, the browser's cookies)
// is closed to a look-up that its bounds ended: the second run would end the same.
TEST(HelperCommands, ALookUpEndedByItsBoundsIsNeverAskedAgain) {
  const char* const triggers[] = {"Read timed out", "[SSL: CERTIFICATE_VERIFY_FAILED] x",
                                  "[a] x: Requested format is not available"};
  for (const char* trigger : triggers) {
    SCOPED_TRACE(trigger);
    jvr_test::TempDir dir;
    const auto helper = recorder(
        dir, "", std::string("echo 'ERROR: ") + trigger + "' >&2; echo 'MemoryError' >&2; exit 1");
    CookieChoice choice(cookie_choice("firefox", ""));
    const auto found = look_up(helper, {"-J"}, "https://a.org/v");
    ASSERT_FALSE(found.has_value());
    EXPECT_EQ(found.error().message(),
              "yt-dlp was stopped: it used more than " + std::to_string(kHelperMemoryMb) + " MB");
    EXPECT_EQ(runs(helper).size(), 1u);
    EXPECT_FALSE(system_certs());
  }
}

TEST(HelperCommands, DebiansYtDlpLooksALocalPageUp) {
  jvr_test::HttpServer server;
  jvr_test::FileResource clip;
  clip.body = std::string(2048, 'v');
  clip.content_type = "video/mp4";
  server.on_file("/clip.mp4", clip);
  jvr_test::HttpResponse page = jvr_test::HttpResponse::text(
      200,
      "<html><head><title>A clip</title></head><body><video src=\"/clip.mp4\"></video>"
      "</body></html>");
  page.headers.set("Content-Type", "text/html; charset=utf-8");
  server.on("/page", page);
  const auto yt = program_in(jvr_platform::split_search_path(std::getenv("PATH")), "yt-dlp");
  ASSERT_TRUE(yt.has_value());
  // This one predates the option: given it, it would stop with "no such option".
  EXPECT_FALSE(takes_js_runtimes(*yt));
  const auto found = look_up(*yt, {"-J"}, server.url("/page"));
  ASSERT_TRUE(found.has_value()) << found.error().message();
  EXPECT_NE(found->json.find("\"ext\": \"mp4\""), std::string::npos) << found->json;
  EXPECT_NE(found->json.find(server.url("/clip.mp4")), std::string::npos);
  EXPECT_NE(found->json.find("A clip"), std::string::npos);
}

}  // namespace
}  // namespace jvr_tools::proc
