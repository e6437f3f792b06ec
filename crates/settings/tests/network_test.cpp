#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/settings/video_share.hpp"

#include <gtest/gtest.h>

#include "jvr_engine/download/scoping.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/video.hpp"
#include "skerrydownloadmanager/pacfetch/table.hpp"

namespace {

using jvr_engine::dns::DnsChoice;
using jvr_engine::dns::DnsKind;
using jvr_engine::download::Proxy;
using jvr_engine::net::SocketAddr;
using jvr_engine::url::Url;
using skerrydownloadmanager::settings::dns_choice;
using skerrydownloadmanager::settings::Settings;
using skerrydownloadmanager::settings::SiteLogin;

struct DnsCase {
  const char* name;
  std::uint32_t mode;
  const char* provider;
  const char* servers;
  const char* tls_name;
  const char* doh;
  const char* nextdns;
  const char* error;  // nullptr: a choice
};

TEST(DnsChoiceTest, settings_give_a_choice_or_the_first_sentence_in_order) {
  const DnsCase cases[] = {
      {"system for 0", 0, "cloudflare", "x", "", "", "", nullptr},
      {"system for 7", 7, "nextdns", "x", "", "", "zz", nullptr},
      {"nextdns plain", 1, "nextdns", "", "", "", "", "NextDNS isn't offered as plain DNS."},
      {"nextdns tls", 2, "nextdns", "", "", "", "abc123", nullptr},
      {"id of five", 2, "nextdns", "", "", "", "abc12",
       "A NextDNS configuration ID is six letters and digits (0-9, a-f)."},
      {"id with g", 2, "nextdns", "", "", "", "abc12g",
       "A NextDNS configuration ID is six letters and digits (0-9, a-f)."},
      {"id in capitals", 2, "nextdns", "", "", "", "ABC123", nullptr},
      {"id with blanks", 2, "nextdns", "", "", "", " abc123 ", nullptr},
      {"id checked for others", 3, "google", "", "", "", "nope",
       "A NextDNS configuration ID is six letters and digits (0-9, a-f)."},
      {"own plain", 1, "own", "9.9.9.9, 1.1.1.1", "", "", "", nullptr},
      {"own plain bad", 1, "own", "9.9.9.9 nine", "", "", "", "\"nine\" isn't an IP address."},
      {"own plain empty", 1, "own", "", "", "", "", "Type at least one server address."},
      {"own tls empty", 2, "own", " ", "x", "", "", "Type at least one server address."},
      {"own tls no name", 2, "own", "9.9.9.9", " ", "", "",
       "Type the name the server's certificate shows."},
      {"own https empty servers", 3, "own", "", "", "https://dns.example/q", "", nullptr},
      {"own https capitals", 3, "own", "", "", "HTTPS://dns.example/q", "",
       "Type the server's https:// address."},
      {"own https bare", 3, "own", "", "", "https://", "", "Type the server's https:// address."},
      {"own https short", 3, "own", "", "", "https:/", "", "Type the server's https:// address."},
      {"own https bad server", 3, "own", "x", "", "https://dns.example", "",
       "\"x\" isn't an IP address."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = dns_choice(c.mode, c.provider, c.servers, c.tls_name, c.doh, c.nextdns, true);
    if (c.error != nullptr) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error(), c.error);
    } else {
      EXPECT_TRUE(got.has_value()) << got.error();
    }
  }
}

TEST(DnsChoiceTest, own_servers_take_their_ports_and_labels) {
  const auto plain = dns_choice(1, "own", "9.9.9.9, 1.1.1.1", "", "", "", true).value();
  EXPECT_EQ(plain.kind, DnsKind(DnsKind::Plain{{{"9.9.9.9", 53}, {"1.1.1.1", 53}}}));
  EXPECT_EQ(plain.label, "your DNS (plain DNS)");
  EXPECT_TRUE(plain.fallback);
  const auto tls = dns_choice(2, "own", "9.9.9.9, 1.1.1.1", " dns.quad9.net ", "", "", false);
  EXPECT_EQ(tls.value().kind,
            DnsKind(DnsKind::Tls{"dns.quad9.net", {{"9.9.9.9", 853}, {"1.1.1.1", 853}}}));
  const auto https = dns_choice(3, "own", "", "", " https://dns.example/q ", "", false).value();
  EXPECT_EQ(https.kind, DnsKind(DnsKind::Https{"https://dns.example/q", {}}));
  const auto preset = dns_choice(2, "quad9", "", "", "", "", false).value();
  EXPECT_NE(preset.label.find(" (DNS over TLS)"), std::string::npos);
  EXPECT_EQ(dns_choice(0, "", "", "", "", "", true).value(),
            (DnsChoice{DnsKind::System{}, "", false}));

  // An invalid setting never stops downloads: the system's resolver.
  Settings s;
  s.dns_mode = 1;
  s.dns_provider = "own";
  s.dns_servers = "";
  EXPECT_TRUE(s.dns().is_system());
  EXPECT_EQ(s.dns().label, "");
}

struct ProxyCase {
  const char* name;
  std::uint8_t mode;
  bool from_browser;
  const char* host;
  const char* port;
  const char* user;
  Proxy want;
  std::optional<std::string> socks5;
};

TEST(ProxyChoice, modes_hosts_and_ports_give_the_proxy_and_the_socks5_address) {
  const ProxyCase cases[] = {
      {"none", 0, false, "", "", "", Proxy::None{}, std::nullopt},
      {"none follows browser", 0, true, "", "", "", Proxy::System{}, std::nullopt},
      {"system", 1, false, "", "", "", Proxy::System{}, std::nullopt},
      {"unknown mode", 9, false, "h", "1", "", Proxy::None{}, std::nullopt},
      {"blank host", 3, false, "  ", "8080", "", Proxy::None{}, std::nullopt},
      {"no scheme", 3, false, " proxy.lan ", " 8080 ", "",
       Proxy::Manual{"http://proxy.lan:8080", std::nullopt, true, false}, std::nullopt},
      {"socks5", 3, false, "socks5://10.0.0.1", "1080", "",
       Proxy::Manual{"socks5://10.0.0.1:1080", std::nullopt, true, false},
       "socks5://10.0.0.1:1080"},
      {"socks5 login", 3, false, "socks5://10.0.0.1", "1080", "me",
       Proxy::Manual{"socks5://10.0.0.1:1080", std::pair<std::string, std::string>("me", "p@ss"),
                     true, false},
       "socks5://me:p%40ss@10.0.0.1:1080"},
      {"socks5h capitals", 3, false, "SOCKS5H://10.0.0.1:9050", "", "",
       Proxy::Manual{"SOCKS5H://10.0.0.1:9050", std::nullopt, true, false},
       "socks5h://10.0.0.1:9050"},
      {"http no socks", 3, false, "http://10.0.0.1", "3128", "",
       Proxy::Manual{"http://10.0.0.1:3128", std::nullopt, true, false}, std::nullopt},
      {"plus port", 3, false, "socks5://10.0.0.1:1", "+1080", "",
       Proxy::Manual{"socks5://10.0.0.1:1:+1080", std::nullopt, true, false},
       "socks5://10.0.0.1:1080"},
      {"minus port", 3, false, "socks5://10.0.0.1:1", "-5", "",
       Proxy::Manual{"socks5://10.0.0.1:1:-5", std::nullopt, true, false}, "socks5://10.0.0.1:1"},
      {"big port", 3, false, "socks5://10.0.0.1:1", "65536", "",
       Proxy::Manual{"socks5://10.0.0.1:1:65536", std::nullopt, true, false},
       "socks5://10.0.0.1:1"},
      {"letters port", 3, false, "socks5://10.0.0.1:1", "ab", "",
       Proxy::Manual{"socks5://10.0.0.1:1:ab", std::nullopt, true, false}, "socks5://10.0.0.1:1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.proxy_mode = c.mode;
    s.proxy_from_browser = c.from_browser;
    s.proxy_host = c.host;
    s.proxy_port = c.port;
    s.proxy_user = c.user;
    s.proxy_pass = "p@ss";
    s.proxy_http = true;
    EXPECT_EQ(s.proxy(), c.want);
    EXPECT_EQ(s.socks5_proxy(), c.socks5);
  }
}

TEST(ProxyChoice, a_script_is_used_once_fetched_and_the_system_proxy_until_then) {
  Settings s;
  s.proxy_mode = 2;
  s.proxy_script = " http://wpad.lan/proxy.pac ";
  EXPECT_EQ(s.proxy(), Proxy(Proxy::System{}));
  skerrydownloadmanager::pacfetch::store("http://wpad.lan/proxy.pac", "function F(){}");
  const Proxy fetched = s.proxy();
  const auto* pac = fetched.get_if<Proxy::Pac>();
  ASSERT_NE(pac, nullptr);
  EXPECT_EQ(*pac->script, "function F(){}");
}

TEST(SiteLogin, patterns_match_host_scheme_and_path_segments) {
  const std::vector<SiteLogin> logins = {
      {"https://*.example.com/files", "first", "1"},
      {"*.example.com/files", "second", "2"},
      {"http://plain.test", "third", "3"},
      {"ftp://ftp.test/pub/", "fourth", "4"},
      {"other.test", "fifth", "5"},
  };
  struct Case {
    const char* address;
    const char* user;  // nullptr: no login
  };
  const Case cases[] = {
      {"https://www.example.com/files/a.zip", "first"},
      {"https://example.com/files", "first"},
      {"https://www.EXAMPLE.com//files/a", "first"},
      {"https://example.com/filesXYZ/a", nullptr},
      {"https://example.com/Files/a", nullptr},
      {"https://example.com/other/a", nullptr},
      {"https://badexample.com/files/a", nullptr},
      // No scheme in the pattern: the host's login whatever the scheme; an https pattern
      // keeps to https.
      {"http://www.example.com/files/a", "second"},
      {"http://plain.test/a", "third"},
      {"https://plain.test/a", "third"},
      {"ftp://ftp.test/pub/x", "fourth"},
      {"ftp://ftp.test/pubx", nullptr},
      {"https://ftp.test/pub/x", nullptr},
      {"https://other.test/x", "fifth"},
      {"http://other.test/x", "fifth"},
      {"ftp://other.test/x", "fifth"},
      {"https://sub.other.test/x", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto got = Settings::site_login(logins, Url::parse(c.address).value());
    if (c.user == nullptr) {
      EXPECT_EQ(got, std::nullopt);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->first, c.user);
    }
  }
  EXPECT_EQ(Settings::site_login(logins, Url::parse("magnet:?xt=a").value()), std::nullopt);
}

TEST(SiteLogin, its_authorization_stays_with_its_host_across_redirects) {
  // The request carries the login as an Authorization header; the engine's scoping drops it
  // on a redirect to another host or down to http.
  const std::vector<SiteLogin> logins = {{"*.example.com", "u", "p"}};
  const Url from = Url::parse("https://dl.example.com/a").value();
  ASSERT_TRUE(Settings::site_login(logins, from).has_value());
  jvr_engine::http::Headers headers;
  headers.set("Authorization", "Basic dTpw");
  for (const char* to : {"https://cdn.elsewhere.net/a", "http://dl.example.com/a"}) {
    SCOPED_TRACE(to);
    const auto scoped = jvr_engine::download::scoped_headers(headers, from, Url::parse(to).value());
    EXPECT_FALSE(scoped.get("Authorization").has_value());
  }
  EXPECT_TRUE(jvr_engine::download::scoped_headers(headers, from,
                                                   Url::parse("https://dl.example.com/b").value())
                  .get("Authorization")
                  .has_value());
}

TEST(UserAgent, blank_or_the_old_default_means_the_automatic_one) {
  const std::string legacy = "Mozilla/5.0 (Windows NT 6.1; Trident/7.0; rv:11.0) like Gecko";
  EXPECT_EQ(Settings::own_user_agent("   "), std::nullopt);
  EXPECT_EQ(Settings::own_user_agent(" " + legacy + " "), std::nullopt);
  EXPECT_EQ(Settings::own_user_agent(" MyAgent/1 "), std::optional<std::string_view>("MyAgent/1"));
  EXPECT_EQ(skerrydownloadmanager::settings::automatic_agent("  " + legacy + "  "), "");
  EXPECT_EQ(skerrydownloadmanager::settings::automatic_agent(" " + legacy + "x"),
            " " + legacy + "x");
}

TEST(BrowserProxy, an_extension_only_login_is_refused_only_when_following_the_browser) {
  Settings s;
  s.proxy_from_browser = true;
  EXPECT_EQ(s.browser_proxy_refused(false), std::nullopt);
  ASSERT_TRUE(s.browser_proxy_refused(true).has_value());
  EXPECT_TRUE(s.browser_proxy_refused(true)->starts_with("the browser's proxy (a VPN"));
  s.proxy_from_browser = false;
  EXPECT_EQ(s.browser_proxy_refused(true), std::nullopt);
}

TEST(OwnNet, published_values_reach_the_programs_own_fetches) {
  namespace st = skerrydownloadmanager::settings;
  EXPECT_EQ(st::own_proxy(), std::nullopt);
  EXPECT_EQ(st::own_dns(), std::nullopt);
  auto options = st::own_net();
  EXPECT_EQ(options.proxy, Proxy(Proxy::System{}));
  EXPECT_TRUE(options.dns.is_system());
  EXPECT_TRUE(options.route.is_any());

  const Proxy manual = Proxy::Manual{"http://p:1", std::nullopt, true, true};
  const DnsChoice dns = dns_choice(1, "own", "9.9.9.9", "", "", "", false).value();
  st::share_proxy(manual);
  st::share_dns(dns);
  st::share_route(jvr_engine::net::Route::Unavailable{"eth9"});
  options = st::own_net();
  EXPECT_EQ(options.proxy, manual);
  EXPECT_EQ(options.dns, dns);
  EXPECT_EQ(options.route, jvr_engine::net::Route(jvr_engine::net::Route::Unavailable{"eth9"}));
  EXPECT_EQ(st::own_route().label(), std::optional<std::string>("eth9"));
}

TEST(VideoSettings, the_cookie_choice_reaches_the_next_yt_dlp_command) {
  namespace st = skerrydownloadmanager::settings;
  namespace proc = jvr_tools::proc;
  struct Case {
    const char* browser;
    const char* profile;
    std::optional<proc::BrowserCookies> choice;
  };
  const Case cases[] = {
      {" Firefox ", "", proc::BrowserCookies{"firefox", std::nullopt}},
      {"chrome", " Profile 1 ", proc::BrowserCookies{"chrome", "Profile 1"}},
      {"netscape", "x", std::nullopt},
      {"", "", std::nullopt},
  };
  Settings settings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.browser);
    settings.video_cookies = c.browser;
    settings.video_cookies_profile = c.profile;
    st::share_video_settings(settings);
    EXPECT_EQ(proc::browser_cookies(), c.choice);
  }
  settings.video_cookies = "firefox";
  settings.video_chapters = false;
  st::share_video_settings(settings);
  EXPECT_FALSE(jvr_tools::video::chapters());
  const auto command = proc::ytdlp("/usr/bin/yt-dlp-missing", {"-J"}, "https://a.org/v");
  ASSERT_TRUE(command.has_value());
  const std::vector<std::string> cookie{"--cookies-from-browser", "firefox"};
  EXPECT_NE(std::ranges::search(command->args, cookie).begin(), command->args.end());
}

}  // namespace

TEST(TorrentSettings, the_session_options_follow_the_torrent_settings_and_the_socks5_proxy) {
  Settings s;
  // Pinned both ways, so that a test run as root reads as any other.
  s.torrent_incoming = false;
  s.torrent_upnp = true;
  s.torrent_port = 0;
  s.torrent_dht = false;
  EXPECT_FALSE(s.torrent_config(std::nullopt)) << "a session without a data folder";
  const std::filesystem::path folder = "/data/torrents";
  auto config = s.torrent_config(folder);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->folder, folder);
  EXPECT_FALSE(config->incoming);
  EXPECT_TRUE(config->upnp);
  EXPECT_FALSE(config->port);
  EXPECT_FALSE(config->dht);
  EXPECT_TRUE(config->lsd);
  EXPECT_FALSE(config->proxy);
  EXPECT_FALSE(config->blocklist);
  EXPECT_FALSE(config->bind);

  s.torrent_port = 6881;
  s.torrent_blocklist = "  https://lists.example/level1.gz ";
  s.torrent_proxy = true;
  EXPECT_FALSE(s.torrent_config(folder)) << "asked for a SOCKS5 proxy that is not set";
  s.proxy_mode = 3;
  s.proxy_host = "http://10.0.0.1";
  s.proxy_port = "3128";
  EXPECT_FALSE(s.torrent_config(folder)) << "an HTTP proxy is no SOCKS5 proxy";
  s.proxy_host = "socks5://10.0.0.1";
  s.proxy_port = "1080";
  config = s.torrent_config(folder);
  ASSERT_TRUE(config);
  EXPECT_EQ(config->proxy, "socks5://10.0.0.1:1080");
  EXPECT_EQ(config->port, 6881);
  EXPECT_EQ(config->blocklist, folder / "blocklist.p2p");
  s.torrent_blocklist = " \t";
  EXPECT_FALSE(s.torrent_config(folder)->blocklist);

  struct Upload {
    bool on;
    std::uint64_t kb;
    std::optional<std::uint64_t> limit;
  } const uploads[] = {
      {false, 100, std::nullopt}, {true, 0, 1024}, {true, 1, 1024}, {true, 100, 102400}};
  for (const auto& u : uploads) {
    s.torrent_upload_on = u.on;
    s.torrent_upload_kb = u.kb;
    EXPECT_EQ(s.torrent_upload_limit(), u.limit) << u.on << " " << u.kb;
  }
}
