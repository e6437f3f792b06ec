/*
 * Checks how a browser message becomes a command and when a download is left to the browser. The
 * tests fill a Message in memory and call to_command, links_command, verdict and the smaller
 * helpers directly, with no host process or channel. Several tests keep one Message and change a
 * field at a time, so a later check rests on the values set before it. Limits are tested from
 * their edges, with the sizes built by string repetition.
 */
#include "skerrydownloadmanager_nmhost/command.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skerrydownloadmanager_nmhost {
namespace {

using jvr_browser::capture::CaptureRules;
using jvr_browser::capture::Declined;

Message download(std::string url) {
  Message m;
  m.url = std::move(url);
  return m;
}

TEST(ToCommand, ValuesThatFailTheirChecksAreLeftOut) {
  Message m = download("https://e.example/f.zip");
  // A Windows path is cut at its backslashes on any platform, leaving "f.zip".
  m.filename = "C:\\Users\\me\\Downloads\\f.zip";
  // A final address equal to the first one adds nothing and is left out.
  m.final_url = m.url;
  m.referrer = "";
  m.cookies = "";
  m.mime = "";
  // The one leading space is enough to lose the page address; it is not trimmed first.
  m.page_url = " https://e.example/page";
  m.size = 0;
  m.post_type = "text/plain";
  m.title = "  \t ";
  // The small "f" is the point: the script must hold the name FindProxyForURL in exactly that
  // case.
  m.proxy_pac = "function findProxyForURL() {}";
  jvr_ipc::Command c = to_command(m);
  EXPECT_EQ(c.url, m.url);
  EXPECT_EQ(c.name, "f.zip");
  EXPECT_FALSE(c.final_url);
  EXPECT_FALSE(c.referer);
  EXPECT_FALSE(c.cookies);
  EXPECT_FALSE(c.mime);
  EXPECT_FALSE(c.page_url);
  EXPECT_FALSE(c.size);
  EXPECT_FALSE(c.post_type) << "a type without a body";
  EXPECT_FALSE(c.video_title);
  EXPECT_FALSE(c.proxy_pac);
  EXPECT_FALSE(c.origin);
  EXPECT_FALSE(c.silent);

  // "dir/" ends in a separator, so its last part is as empty as the second name.
  for (const char* name : {"dir/", ""}) {
    m.filename = name;
    EXPECT_FALSE(to_command(m).name) << name;
  }
  m.filename = "f.zip";
  // The name itself is good now, so the guessed flag alone keeps it out.
  m.name_guessed = true;
  EXPECT_FALSE(to_command(m).name);
}

TEST(ToCommand, ValuesThatPassAreSent) {
  Message m = download("https://e.example/f.zip");
  m.final_url = "https://cdn.example/f.zip";
  m.page_url = "https://e.example/page";
  m.post = "";
  m.post_type = "application/x-www-form-urlencoded";
  m.size = 12;
  m.is_private = true;
  // The outer spaces go, and the port is read as a number and written anew: "+01080" becomes 1080.
  m.proxy = " socks5h://proxy.example:+01080 ";
  m.proxy_pac = "function FindProxyForURL(u, h) { return 'DIRECT'; }";
  // Trimmed first and cut second: 301 letters between spaces give 300 letters. The other order
  // would lose letters to the spaces.
  m.title = "  " + std::string(301, 'x') + "  ";
  jvr_ipc::Command c = to_command(m);
  EXPECT_EQ(c.final_url, "https://cdn.example/f.zip");
  EXPECT_EQ(c.page_url, "https://e.example/page");
  EXPECT_EQ(c.post, "") << "an empty body is still a body";
  EXPECT_EQ(c.post_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(c.size, 12u);
  EXPECT_TRUE(c.is_private);
  EXPECT_EQ(c.proxy, "socks5h://proxy.example:1080");
  EXPECT_TRUE(c.proxy_pac);
  EXPECT_EQ(c.video_title, std::string(300, 'x'));

  // Each "é" takes two bytes in UTF-8, so 301 of them are cut to 300 characters, or 600 bytes.
  std::string wide;
  for (int i = 0; i < 301; ++i)
    wide += "\xc3\xa9";
  m.title = wide;
  EXPECT_EQ(to_command(m).video_title->size(), 600u) << "300 characters, not bytes";
  // 18 bytes of prefix and 8192 of path make 8210, which is too long.
  m.page_url = "https://e.example/" + std::string(8192, 'p');
  EXPECT_FALSE(to_command(m).page_url);
  // The name is 15 bytes, and 15 + 262130 is one more than 262144 (256 KiB). The name is present,
  // so only the size can refuse it.
  m.proxy_pac = "FindProxyForURL" + std::string(262130, ' ');
  EXPECT_FALSE(to_command(m).proxy_pac) << "262,145 bytes";
}

TEST(BrowserProxy, OnlyExplicitSchemeHostAndPort) {
  // The passing cases show a port rewritten without sign and zeros, and an IPv6 host kept in its
  // brackets. The failing ones cover ports outside 1 to 65535 or without digits, hosts with a bad
  // character, no text or 254 letters, and schemes in capitals or of another kind.
  struct Case {
    std::string text;
    std::optional<std::string> proxy;
  } cases[] = {
      {"socks5h://proxy.example:1080", "socks5h://proxy.example:1080"},
      {"http://10.0.0.1:+0080", "http://10.0.0.1:80"},
      {"https://[2001:db8::1]:3128", "https://[2001:db8::1]:3128"},
      {"http://proxy:0", std::nullopt},
      {"http://proxy:65536", std::nullopt},
      {"http://proxy", std::nullopt},
      {"http://proxy:", std::nullopt},
      {"http://proxy:+", std::nullopt},
      {"http://proxy:-", std::nullopt},
      {"http://pro_xy:80", std::nullopt},
      {"http://pro xy:80", std::nullopt},
      {"http://" + std::string(254, 'a') + ":80", std::nullopt},
      {"http://[]:80", std::nullopt},
      {"HTTP://proxy:80", std::nullopt},
      {"ftp://proxy:21", std::nullopt},
      {"DIRECT", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(browser_proxy(c.text), c.proxy);
  }
}

// Spaces around the address are trimmed, but a tab, a DEL or a non-ASCII byte inside refuses the
// whole value.
TEST(WebHeader, PrintableWebAddressesOnly) {
  EXPECT_EQ(web_header("  https://e.example/p  "), "https://e.example/p");
  EXPECT_FALSE(web_header("https://e.example/a\tb"));
  // The literal is split because a hex escape takes every hex digit after it, and "b" is one.
  EXPECT_FALSE(
      web_header("https://e.example/a\xc2\xa0"
                 "b"));
  EXPECT_FALSE(web_header("https://e.example/\x7f"));
  EXPECT_FALSE(web_header("HTTPS://e.example/"));
  // The prefix is 18 bytes, so 8175 letters make 8193 and 8174 make 8192, the longest that passes.
  EXPECT_FALSE(web_header("https://e.example/" + std::string(8175, 'a'))) << "8,193 bytes";
  EXPECT_TRUE(web_header("https://e.example/" + std::string(8174, 'a')));
  EXPECT_FALSE(web_header(std::nullopt));

  // The space inside the referer makes it unusable, so the page given as the argument is returned
  // instead.
  FetchedWith f{"https://bad referer", "https://o.example"};
  EXPECT_EQ(f.referer_or("https://page.example/"), "https://page.example/");
  EXPECT_FALSE(f.origin_for(std::nullopt)) << "no direct media address";
  EXPECT_EQ(f.origin_for("https://media.example/v.mp4"), "https://o.example");
}

TEST(LinksCommand, KeepsDownloadableLinksAndChecksParts) {
  Message m;
  // Schemes match in any case, and the kept links stay in order with their duplicates.
  m.links = {"HTTP://e.example/a",  "mailto:me@e.example", "javascript:void(0)", "FtPeS://f/b",
             "e.example/no-scheme", "data:text/plain,x",   "HTTP://e.example/a"};
  m.referrer = "";
  m.cookies = "k=v";
  m.user_agent = "";
  auto c = links_command(m);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->links,
            (std::vector<std::string>{"HTTP://e.example/a", "FtPeS://f/b", "HTTP://e.example/a"}));
  EXPECT_FALSE(c->referer);
  EXPECT_EQ(c->cookies, "k=v");
  // The empty user agent is sent as it is, unlike the empty referrer.
  EXPECT_EQ(c->user_agent, "");
  EXPECT_FALSE(c->url);

  Message none;
  none.links = {"mailto:a@b", "javascript:x", "data:,"};
  EXPECT_EQ(links_command(none).error(), (Refusal{"refused", "no link JVR downloads"}));
  // A list with no usable link is refused alone but accepted as one part of a batch, because the
  // other parts may hold links.
  none.links_part = jvr_ipc::LinksPart{"batch-1", 0, 3};
  auto part = links_command(none);
  ASSERT_TRUE(part);
  EXPECT_TRUE(part->links.empty());
  EXPECT_EQ(part->links_part, none.links_part);

  // In turn: a count of 0, a count of 257, an index equal to the count, then batch names that are
  // empty, 65 letters long, or hold an underscore or a non-ASCII letter.
  for (jvr_ipc::LinksPart bad :
       {jvr_ipc::LinksPart{"b", 0, 0}, jvr_ipc::LinksPart{"b", 0, 257},
        jvr_ipc::LinksPart{"b", 2, 2}, jvr_ipc::LinksPart{"", 0, 1},
        jvr_ipc::LinksPart{std::string(65, 'b'), 0, 1}, jvr_ipc::LinksPart{"a_b", 0, 1},
        jvr_ipc::LinksPart{"\xc3\xa9", 0, 1}}) {
    SCOPED_TRACE(bad.batch);
    none.links_part = bad;
    EXPECT_EQ(links_command(none).error().error, "a part of a page's links that doesn't fit");
  }
}

TEST(FileNameOf, FileNameElseTheAddressesLastSegment) {
  // The query holds a slash too. It has to be cut off before the last segment is taken, or the
  // name would come out as "b".
  Message m = download("https://e.example/dir/f.zip?x=a/b#frag");
  EXPECT_EQ(file_name_of(m), "f.zip");
  m.url = "https://e.example/dir/";
  EXPECT_EQ(file_name_of(m), "");
  m.filename = "/home/me/g.iso";
  EXPECT_EQ(file_name_of(m), "g.iso");
  m.filename = "dir\\";
  EXPECT_EQ(file_name_of(m), "") << "falls back to the address";
}

TEST(Verdict, ExplicitTorrentsSizesAndTheFinalAddress) {
  CaptureRules rules;
  rules.excluded_sites = "blocked.example";
  // 100 KB is 102400 bytes: a size of 102399 is too small, and 102400 is taken.
  rules.capture_min_kb = 100;
  rules.torrent_handler = false;
  struct Case {
    const char* name;
    Message message;
    std::optional<Declined> reason;
  };
  Message plain = download("https://e.example/f.zip");
  Message small = plain;
  small.size = 102399;
  Message big = plain;
  big.size = 102400;
  Message redirected = plain;
  // The first address is allowed, so the refusal comes from the final one, a subdomain of the
  // excluded site.
  redirected.final_url = "https://dl.blocked.example/f.zip";
  Message same_final = plain;
  same_final.final_url = plain.url;
  Message torrent = download("https://e.example/get.zip");
  // The address ends in .zip, so the type alone marks it as a torrent, with the parameter after
  // ";" ignored.
  torrent.mime = "application/x-bittorrent; x=1";
  Message off = plain;
  off.user_agent = "Firefox/1";
  Message forced = small;
  forced.is_explicit = true;
  const Case cases[] = {
      {"plain", plain, std::nullopt},
      {"small", small, Declined::Small},
      {"big", big, std::nullopt},
      {"redirected", redirected, Declined::Site},
      {"same final", same_final, std::nullopt},
      {"torrent by type", torrent, Declined::Torrents},
      {"explicit", forced, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verdict(c.message, rules), c.reason);
  }
  // Set after the loop, so it doesn't touch the cases above. verdict finds the browser from the
  // message's user agent, here "Firefox/1".
  rules.browsers = {{"Mozilla Firefox", false}};
  EXPECT_EQ(verdict(off, rules), Declined::Browser);
  rules.advanced_integration = false;
  EXPECT_EQ(verdict(forced, rules), std::nullopt) << "explicit even with integration off";
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
