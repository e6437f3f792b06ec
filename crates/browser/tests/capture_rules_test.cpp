/*
 * Checks the rules that decide whether a browser's download is taken over, from reading the
 * settings to the final answer. The first tests feed CaptureRules::read and load_from with
 * partial, wrong and broken text; the next cover the helpers that match hosts, addresses and
 * wildcards; the rest set fields on a CaptureRules directly and ask accepts, too_small and
 * panel_on. Declined carries the reason for a refusal, and an empty optional means the download is
 * accepted.
 */
#include "jvr_browser/capture_rules.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "jvr_browser/extension.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using namespace jvr_browser::capture;

// The item repeats its url key on purpose, so every test that reads through this helper also shows
// that a doubled key outside the settings does not spoil them.
std::string list_with(const std::string& settings) {
  return R"({"items":[{"url":"x","url":"doubled keys of other records do no harm"}],"settings":)" +
         settings + "}";
}

// Settings that are absent, null or an empty array count as nothing chosen, not as an error, so
// the result equals a default CaptureRules.
TEST(CaptureRulesRead, MissingPiecesGiveTheDefaults) {
  for (const char* text : {"{}", R"({"settings":{}})", R"({"settings":null})", R"({"settings":[]})",
                           R"(  {"items":[],"queues":{"a":[1,2]}}  )"}) {
    SCOPED_TRACE(text);
    auto rules = CaptureRules::read(text);
    ASSERT_TRUE(rules) << rules.error();
    EXPECT_EQ(*rules, CaptureRules{});
    EXPECT_FALSE(rules->capture_off("Google Chrome"));
    EXPECT_TRUE(rules->takes_torrents());
  }
}

TEST(CaptureRulesRead, AWrongTypeFallsBackForThatSettingOnly) {
  struct Case {
    std::string settings;
    CaptureRules expected;
  };
  // kept differs from the defaults in three fields, so a reader that dropped all settings because
  // of one bad value would fail here.
  CaptureRules kept;
  kept.auto_types = "EXE ZIP";
  kept.capture_min_kb = 5;
  kept.browsers = {{"Opera", false}};
  std::vector<Case> cases;
  cases.push_back(
      {R"({"auto_types":"EXE ZIP","capture_min_kb":-1,"browsers":[["Opera",false]]})", kept});
  // A negative size cannot be kept and reads as 0, while the types and browsers beside it survive.
  cases.back().expected.capture_min_kb = 0;
  cases.push_back({R"({"auto_types":"EXE ZIP","capture_min_kb":5,"browsers":null})", kept});
  cases.back().expected.browsers.clear();
  // A string where a yes or no belongs leaves torrent_handler as in a default CaptureRules, so the
  // expected value is kept unchanged.
  cases.push_back({R"({"auto_types":"EXE ZIP","capture_min_kb":5,"browsers":[["Opera",false]],)"
                   R"("torrent_handler":"no"})",
                   kept});
  cases.push_back(
      {R"({"auto_types":"EXE ZIP","capture_min_kb":5,"browsers":[["Opera",0]]})", kept});
  // The 0 in the pair is no boolean, so the Opera entry is not taken over as switched off.
  cases.back().expected.browsers.clear();
  cases.push_back({R"({"auto_types":7,"capture_min_kb":5,"browsers":[["Opera",false]]})", kept});
  cases.back().expected.auto_types = std::string(DEFAULT_TYPES);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    auto rules = CaptureRules::read(list_with(c.settings));
    ASSERT_TRUE(rules) << rules.error();
    EXPECT_EQ(*rules, c.expected);
  }
}

TEST(CaptureRulesRead, TheArrayFormGivesTheValuesInOrder) {
  // Values are taken by position: false lands in advanced_integration and the third one, PDF, in
  // auto_types. The array ends there, so later fields such as excluded_sites keep their defaults.
  auto rules = CaptureRules::read(list_with(R"([false,[["Zen Browser",true]],"PDF"])"));
  ASSERT_TRUE(rules) << rules.error();
  EXPECT_FALSE(rules->advanced_integration);
  EXPECT_EQ(rules->auto_types, "PDF");
  EXPECT_EQ(rules->excluded_sites, DEFAULT_EXCLUDED_SITES);
}

TEST(CaptureRulesLoad, UnreadableSettingsLeaveEveryDownloadToTheBrowser) {
  jvr_test::TempDir dir;
  const auto file = dir / "downloads.json";
  // A missing file is an ordinary first start and gives the defaults; only a file that exists but
  // cannot be understood sets unreadable.
  EXPECT_EQ(CaptureRules::load_from(file), CaptureRules{}) << "no list file yet";
  // Among these, a string in place of the settings and a doubled settings key are fatal, unlike
  // the empty array or null that read accepts.
  for (const char* text :
       {"", "{\"settings\":{", R"({"settings":"x"})", R"({"settings":{},"settings":{}})",
        "{\"settings\":{}} trailing", "\xff\xfe"}) {
    SCOPED_TRACE(text);
    jvr_test::write_file(file, text);
    CaptureRules rules = CaptureRules::load_from(file);
    // Once unreadable is set, each question asked below is answered with a refusal, because the
    // user's real choices are unknown.
    EXPECT_TRUE(rules.unreadable);
    EXPECT_EQ(rules.capture_off("Google Chrome"), Declined::Unreadable);
    EXPECT_EQ(rules.accepts("https://a.example/f.zip", "f.zip", "", std::nullopt),
              Declined::Unreadable);
    EXPECT_FALSE(rules.panel_on("https://a.example/v", std::nullopt, ""));
  }
}

TEST(CaptureRulesUpgrade, AnUneditedEarlierDefaultBecomesTheCurrentOne) {
  const std::string earlier =
      "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 "
      "MP4 MPA MPE MPEG MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT "
      "SITX TAR TIF TIFF WAV WMA WMV Z ZIP";
  // The list is compared as a set of types without regard to case: a lowercase zip in front, a
  // repeated 3gp at the end and odd spacing still count as the earlier default.
  std::string shuffled = "  zip " + earlier + "\t3gp\n";
  EXPECT_EQ(upgraded_types(earlier), DEFAULT_TYPES);
  EXPECT_EQ(upgraded_types(shuffled), DEFAULT_TYPES);
  EXPECT_EQ(upgraded_types(earlier + " XYZ"), earlier + " XYZ");
  // substr(4) cuts off the leading 3GP and its space. One type fewer, like one more above, marks
  // the list as edited, and it is returned untouched.
  EXPECT_EQ(upgraded_types(earlier.substr(4)), earlier.substr(4));
  // The same upgrade also happens while settings are read, not just when upgraded_types is called
  // directly.
  auto rules = CaptureRules::read(list_with("{\"auto_types\":\"" + earlier + "\"}"));
  ASSERT_TRUE(rules);
  EXPECT_EQ(rules->auto_types, DEFAULT_TYPES);
}

// The host comes out in lower case without scheme, user, port or brackets. The IPv6 row matters
// most: its own colons must not be mistaken for the start of the port.
TEST(CaptureHostOf, SchemesUsersPortsAndBrackets) {
  struct Case {
    const char* address;
    const char* host;
  } cases[] = {
      {"https://User:pw@[2001:DB8::1]:8443/f.zip", "2001:db8::1"},
      {"HTTP://Example.COM:80/a?b#c", "example.com"},
      {"example.com/x", "example.com"},
      {"mailto:a@b", "b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(host_of(c.address), c.host);
  }
}

// A plain pattern covers the host and its subdomains, but only at a dot, so badexample.com stays
// out. A scheme and path in a pattern are ignored, whereas a port is not and keeps the pattern
// from matching a bare host. Spaces separate the patterns of a list.
TEST(CaptureSiteListed, PlainPatternsCoverSubdomainsNotLookalikes) {
  struct Case {
    const char* sites;
    const char* host;
    bool listed;
  } cases[] = {
      {"example.com", "example.com", true},
      {"example.com", "dl.example.com", true},
      {"example.com", "badexample.com", false},
      {"*.example.com", "example.com", true},
      {"*.example.com", "a.b.example.com", true},
      {"https://Example.com/path/x", "example.com", true},
      {"example.com:8080", "example.com", false},
      {"example.com:*", "example.com", false},
      {"ex*le.com", "example.com", true},
      {"other.org  example.com", "example.com", true},
      {"", "example.com", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sites) + " / " + c.host);
    EXPECT_EQ(site_listed(c.sites, c.host), c.listed);
  }
}

// A pattern without a scheme may match the address with its scheme left off; one that names https
// does not match http. The query belongs to the address, so example.com/f.zip fails against the
// same file with ?x=1. A blank pattern matches nothing.
TEST(CaptureAddressMatches, WholeAddressWithOrWithoutScheme) {
  struct Case {
    const char* pattern;
    const char* address;
    bool match;
  } cases[] = {
      {"example.com/f.zip?x=1", "https://example.com/f.zip?x=1", true},
      {"example.com/f.zip", "https://example.com/f.zip?x=1", false},
      {"https://example.com/*", "https://EXAMPLE.com/f.zip", true},
      {"https://example.com/*", "http://example.com/f.zip", false},
      {"*.zip", "https://example.com/f.zip", true},
      {"  ", "https://example.com/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.address);
    EXPECT_EQ(address_matches(c.pattern, c.address), c.match);
  }
}

TEST(CaptureWildcard, PiecesInOrderAndTheWholeText) {
  EXPECT_TRUE(wildcard("a*b*c", "aXbYc"));
  EXPECT_TRUE(wildcard("a*", "a"));
  // The star in the text is an ordinary character here, and the text would have to end in bc.
  EXPECT_FALSE(wildcard("a*bc", "abc*"));
  // Pieces may not share characters: ab uses the first two of aba, and the single a left over
  // cannot supply ba.
  EXPECT_FALSE(wildcard("ab*ba", "aba"));
  EXPECT_TRUE(wildcard("*", ""));
}

TEST(CaptureAccepts, FirstReasonWins) {
  CaptureRules rules;
  rules.excluded_sites = "blocked.example";
  rules.excluded_addresses = {"files.example/private/*"};
  // Opera is switched off and Chrome on; the rows with an empty browser name show that an unnamed
  // browser is not refused for that reason.
  rules.browsers = {{"Opera", false}, {"Google Chrome", true}};
  struct Case {
    const char* address;
    const char* name;
    const char* browser;
    // The page is checked against the excluded sites as well as the address. A page on
    // blocked.example refuses a file from files.example, even with leading blanks and an uppercase
    // scheme, but an about: page does not.
    std::optional<std::string_view> page;
    std::optional<Declined> reason;
  } cases[] = {
      {"https://files.example/a.zip", "a.zip", "Google Chrome", std::nullopt, std::nullopt},
      {"https://files.example/a.zip", "a.zip", "Opera", std::nullopt, Declined::Browser},
      {"https://files.example/a.html", "a.html", "", std::nullopt, Declined::FileType},
      {"https://files.example/README", "README", "", std::nullopt, Declined::FileType},
      {"https://files.example/set.part.r05", "set.part.r05", "", std::nullopt, std::nullopt},
      {"https://files.example/x.001", "x.001", "", std::nullopt, std::nullopt},
      {"https://files.example/x.Z01", "x.Z01", "", std::nullopt, std::nullopt},
      {"https://dl.blocked.example/a.zip", "a.zip", "", std::nullopt, Declined::Site},
      {"https://files.example/a.zip", "a.zip", "", "  HTTPS://blocked.example/p", Declined::Site},
      {"https://files.example/a.zip", "a.zip", "", "about:blocked.example", std::nullopt},
      {"https://files.example/private/a.zip", "a.zip", "", std::nullopt, Declined::Address},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " " + c.browser);
    EXPECT_EQ(rules.accepts(c.address, c.name, c.browser, c.page), c.reason);
  }
  // Opera is still switched off at this point, so getting IntegrationOff proves that the general
  // switch is tested before the browser.
  rules.advanced_integration = false;
  EXPECT_EQ(rules.accepts("https://files.example/a.zip", "a.zip", "Opera", std::nullopt),
            Declined::IntegrationOff);
}

TEST(CaptureAccepts, TorrentsOnlyWhenTheHandlerIsOff) {
  CaptureRules rules;
  const char* address = "https://t.example/Linux.TORRENT?x=1";
  // A handler that was never set behaves like one set to true; only an explicit false refuses
  // torrents.
  for (std::optional<bool> handler : {std::optional<bool>{}, std::optional<bool>(true)}) {
    rules.torrent_handler = handler;
    EXPECT_EQ(rules.accepts(address, "Linux.TORRENT", "", std::nullopt), std::nullopt);
  }
  rules.torrent_handler = false;
  EXPECT_EQ(rules.accepts(address, "Linux.TORRENT", "", std::nullopt), Declined::Torrents);
  // Neither the address nor the file name says torrent, so the MIME type alone decides, whatever
  // its case and despite the parameter after the semicolon.
  EXPECT_TRUE(is_torrent("https://t.example/get?id=1", "file.bin",
                         "Application/X-BitTorrent ; charset=binary"));
  // The ending is sought in the path, not in the query.
  EXPECT_FALSE(is_torrent("https://t.example/get?x=.torrent", "file.bin", std::nullopt));
}

TEST(CaptureTooSmall, KnownSizesBelowTheMinimum) {
  CaptureRules rules;
  rules.capture_min_kb = 100;
  // 100 KB are 100 * 1024 = 102400 bytes: one byte less is too small, while the exact limit
  // passes.
  EXPECT_TRUE(rules.too_small(102399));
  EXPECT_FALSE(rules.too_small(102400));
  // A size of 0 is treated like an unknown one and never counts as too small.
  EXPECT_FALSE(rules.too_small(0));
  EXPECT_FALSE(rules.too_small(std::nullopt));
  // Multiplied by 1024 with wrapping, the limit would become UINT64_MAX - 1023, and the size
  // UINT64_MAX - 1 would pass it. Held at UINT64_MAX, the limit is still above that size.
  rules.capture_min_kb = UINT64_MAX;
  EXPECT_TRUE(rules.too_small(UINT64_MAX - 1)) << "the limit saturates instead of wrapping";
}

TEST(CapturePanelOn, HiddenSitesPagesAndSwitches) {
  CaptureRules rules;
  rules.video_panel_sites = "video.example";
  EXPECT_TRUE(rules.panel_on("https://other.example/v", std::nullopt, ""));
  // An empty page address counts as no page and hides nothing.
  EXPECT_TRUE(rules.panel_on("https://other.example/v", "", ""));
  EXPECT_FALSE(rules.panel_on("https://www.video.example/v", std::nullopt, ""));
  // The panel is also hidden when only the page is on a listed site and the video comes from
  // another host.
  EXPECT_FALSE(rules.panel_on("https://cdn.example/v", "https://video.example/p", ""));
  rules.video_panel = false;
  EXPECT_FALSE(rules.panel_on("https://other.example/v", std::nullopt, ""));
}

// Brave is found although Microsoft Edge comes first in the brands, so list order does not decide.
// User agents overlap: Edge and Opera also say Chrome, and Chrome also says Safari, so the more
// specific token must win. A Chromium brand does not stop the agent from giving Google Chrome, and
// a lowercase zen gives no name.
TEST(CaptureBrowserNamed, BrandsBeforeTheUserAgent) {
  struct Case {
    const char* agent;
    std::vector<std::string> brands;
    const char* name;
  } cases[] = {
      {"", {"Microsoft Edge", "Brave"}, "Brave Browser"},
      {"Mozilla/5.0 Chrome/120.0 Safari/537.36 Edg/120.0", {}, "Microsoft Edge"},
      {"Mozilla/5.0 Chrome/120.0 Safari/537.36 OPR/100", {}, "Opera"},
      {"Mozilla/5.0 Gecko/20100101 Firefox/121.0", {}, "Mozilla Firefox"},
      {"Mozilla/5.0 Chrome/120.0 Safari/537.36", {"Chromium"}, "Google Chrome"},
      {"Mozilla/5.0 Version/17 Safari/605", {}, "Apple Safari"},
      {"Mozilla/5.0", {"zen"}, ""},
      {"", {"Opera GX"}, "Opera"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.agent);
    EXPECT_EQ(browser_named(c.agent, c.brands), c.name);
  }
}

// Each code must lead back to its own value, so two reasons sharing a code would fail. The lookup
// is exact and forgives neither case nor blanks.
TEST(CaptureDeclined, CodesRoundTripExactly) {
  for (Declined d :
       {Declined::IntegrationOff, Declined::Browser, Declined::FileType, Declined::Site,
        Declined::Address, Declined::Small, Declined::Torrents, Declined::Unreadable}) {
    EXPECT_EQ(from_code(code(d)), d) << name(d);
  }
  EXPECT_EQ(from_code("file-type"), Declined::FileType);
  EXPECT_EQ(from_code("File-Type"), std::nullopt);
  EXPECT_EQ(from_code(" file-type"), std::nullopt);
}

TEST(ExtensionIds, PlaceholdersAreLeftOut) {
  using jvr_browser::extension::detail::chromium_ids_of;
  EXPECT_TRUE(jvr_browser::extension::valid_chromium_id(jvr_browser::extension::kPackagedId));
  // A store id must have 32 letters from a to p; placeholder and the empty string do not, and are
  // dropped.
  EXPECT_EQ(chromium_ids_of("abcdefghijklmnopabcdefghijklmnop", {"placeholder", ""}),
            std::vector<std::string>{"abcdefghijklmnopabcdefghijklmnop"});
  // The packaged id is passed on unchecked and stays first, which is why the one-letter p survives
  // while x is left out.
  EXPECT_EQ(chromium_ids_of("p", {"ponmlkjihgfedcbaponmlkjihgfedcba", "x"}),
            (std::vector<std::string>{"p", "ponmlkjihgfedcbaponmlkjihgfedcba"}));
}

}  // namespace
