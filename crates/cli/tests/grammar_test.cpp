/*
 * Checks how argument lists become a Cli with its Cmd or a ParseExit with status, text and stream,
 * and how parse_dns, parse_checksum and launched read their texts. Many tests are tables whose
 * cases hold the arguments and the expected value; commands are mostly compared whole, so a wrong
 * default shows up as well as a wrong option. parse_of, parses_as and get_of are the shared ways
 * into the parser. A usage error is expected to give status 2, a request for help or the version
 * status 0, and both arrive as a ParseExit, not as a Cli.
 */
#include "jvr_cli/grammar/grammar.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "jvr_cli/grammar/readers.hpp"
#include "jvr_cli/launch/launch.hpp"
#include "jvr_engine/dns/preset.hpp"

namespace jvr_cli {
namespace {

using jvr_engine::dns::DnsChoice;
using jvr_engine::dns::DnsKind;
using jvr_engine::net::SocketAddr;
using jvr_engine::verify::Algo;

// Lets a test write its arguments as a braced list, which becomes the vector that parse reads.
std::expected<Cli, ParseExit> parse_of(std::vector<std::string> args) {
  return parse(args);
}

// Whether the arguments parse as a command of that kind.
bool parses_as(bool (*kind)(const Cmd&), std::vector<std::string> args) {
  auto cli = parse_of(std::move(args));
  // Arguments that don't parse give false too, so a false result alone does not tell a refusal
  // from a command of another kind.
  return cli && kind(cli->command);
}

// The `get` command in the arguments. ASSERT can't be used in a function that returns a value, so
// after a failed parse this notes the failure and returns a default Get, and the caller's checks
// go on without following a missing command.
Cmd::Get get_of(std::vector<std::string> args) {
  auto cli = parse_of(std::move(args));
  EXPECT_TRUE(cli.has_value()) << (cli ? "" : cli.error().text);
  if (!cli || cli->command.get_if<Cmd::Get>() == nullptr) return {};
  return *cli->command.get_if<Cmd::Get>();
}

TEST(ParseDns, ReadsEveryFormOfChoice) {
  struct Case {
    std::string text;
    DnsChoice choice;
  };
  const auto* quad9 = jvr_engine::dns::Preset::by_id("quad9");
  const auto* cloudflare = jvr_engine::dns::Preset::by_id("cloudflare");
  // The table below follows both pointers while it is built, so a missing preset has to end the
  // test here.
  ASSERT_NE(quad9, nullptr);
  ASSERT_NE(cloudflare, nullptr);
  const DnsChoice system{DnsKind::System{}, "", false};
  const Case cases[] = {
      {"", system},
      {"system", system},
      {"  SyStEm\t", system},
      {" Quad9-TLS ", quad9->choice(jvr_engine::dns::DnsTransport::Tls, "", false, "Quad9 (TLS)")},
      {"cloudflare-https",
       cloudflare->choice(jvr_engine::dns::DnsTransport::Https, "", false, "Cloudflare (https)")},
      {"https://dns.example/dns-query",
       DnsChoice{DnsKind::Https{"https://dns.example/dns-query", {}},
                 "https://dns.example/dns-query", false}},
      {"1.1.1.1, 8.8.8.8:5353",
       DnsChoice{DnsKind::Plain{{SocketAddr{"1.1.1.1", 53}, SocketAddr{"8.8.8.8", 5353}}},
                 "1.1.1.1, 8.8.8.8:5353", false}},
      // Unicode white space around the text goes too.
      {"\u00a09.9.9.9\u3000",
       DnsChoice{DnsKind::Plain{{SocketAddr{"9.9.9.9", 53}}}, "9.9.9.9", false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse_dns(c.text);
    // Asserted, because the next line follows the result, which holds no choice after a refusal.
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, c.choice);
  }
}

TEST(ParseDns, RefusalsSayWhatIsWrong) {
  struct Case {
    std::string text;
    std::string reason;
  };
  // How much is quoted depends on how far the reading got. A known service with an unknown
  // transport quotes only the transport, in the case typed: "Quad9-Doh" names `Doh`. An unknown
  // service quotes the whole text, and in a list of servers only the bad entry is named.
  const Case cases[] = {
      {"nextdns-plain", "NextDNS isn't offered as plain"},
      {"cloudflare-doh", "`doh`: plain, tls or https"},
      {"Quad9-Doh", "`Doh`: plain, tls or https"},
      {"foo-bar", "`foo-bar`: not a DNS server's address, a service or an https:// address"},
      {"1.1.1.1, nope", "`nope`: not a DNS server's address, a service or an https:// address"},
      // Only a lower-case scheme is DNS over HTTPS; otherwise it is read as servers.
      {"HTTPS://dns.example/dns-query",
       "`HTTPS://dns.example/dns-query`: not a DNS server's address, a service or an https:// "
       "address"},
      {"\xff", "invalid UTF-8 was detected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse_dns(c.text);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.reason);
  }
}

TEST(ParseChecksum, TakesWhatHashParseTakes) {
  struct Case {
    std::string text;
    // None means that the text must be refused.
    std::optional<Algo> algo;
  };
  const std::string md5(32, 'a');
  const std::string sha256(64, 'B');
  // The number of hex digits decides the algorithm when no name is given: 32 make an MD5. A name
  // in front must fit the length, so "md5:" with 40 digits is refused. Upper-case digits and a
  // file name after the sum are accepted.
  const Case cases[] = {
      {md5, Algo::Md5},
      {"SHA-256:" + sha256, Algo::Sha256},
      {md5 + "  file.iso", Algo::Md5},
      {"md5:" + std::string(40, 'a'), std::nullopt},
      {"abcdef1", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto read = parse_checksum(c.text);
    if (c.algo) {
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->algo, *c.algo);
    } else {
      ASSERT_FALSE(read.has_value());
      // One sentence serves for each refusal, whatever was wrong with the text.
      EXPECT_EQ(read.error(), "not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or CRC32)");
    }
  }
}

// Pins the defaults field by field, so that a changed one fails here under its own name.
TEST(Grammar, GetWithOnlyAnAddressTakesTheDefaults) {
  const Cmd::Get get = get_of({"get", "http://example.com/a.iso"});
  EXPECT_EQ(get.url.str(), "http://example.com/a.iso");
  EXPECT_EQ(get.output, ".");
  EXPECT_EQ(get.connections, 8u);
  EXPECT_TRUE(get.headers.empty());
  EXPECT_FALSE(get.checksum.has_value());
  EXPECT_TRUE(get.dns.is_system());
  EXPECT_FALSE(get.adapter.has_value());
  EXPECT_FALSE(get.direct);
}

TEST(Grammar, GetReadsEveryOption) {
  const std::string md5(32, 'c');
  // Mixes the ways to write an option: a short name, a long one with "=", and a long one with its
  // value as the next argument. -H and --header fill one list in the order given. 128 is the
  // highest number of connections allowed; 129 is among the usage errors further down.
  const Cmd::Get get =
      get_of({"get", "-o", "/tmp/x", "--connections=128", "-H", "Referer: https://a.example/",
              "--header", "Cookie: id=1", "--checksum", md5, "--dns", "quad9-tls", "--adapter",
              "wg0", "--direct", "https://example.com/b"});
  EXPECT_EQ(get.url.str(), "https://example.com/b");
  EXPECT_EQ(get.output, "/tmp/x");
  EXPECT_EQ(get.connections, 128u);
  EXPECT_EQ(get.headers, (std::vector<std::string>{"Referer: https://a.example/", "Cookie: id=1"}));
  ASSERT_TRUE(get.checksum.has_value());
  EXPECT_EQ(get.checksum->algo, Algo::Md5);
  // The transport was typed in lower case, and the label shows it that way.
  EXPECT_EQ(get.dns.label, "Quad9 (tls)");
  EXPECT_EQ(get.adapter, "wg0");
  EXPECT_TRUE(get.direct);
}

TEST(Grammar, ResumeReadsItsOptions) {
  auto cli = parse_of({"resume", "/d/a.iso.jvr.json"});
  ASSERT_TRUE(cli.has_value());
  // Only the state file was given, so the 8 connections, the empty headers and the false are the
  // defaults.
  EXPECT_EQ(cli->command, Cmd(Cmd::Resume{"/d/a.iso.jvr.json", 8, {}, false}));

  cli = parse_of({"resume", "-c", "3", "-H", "A: 1", "-H", "B: 2", "--direct", "s.jvr.json"});
  ASSERT_TRUE(cli.has_value());
  // Here each default is replaced, and the two headers keep their order.
  EXPECT_EQ(cli->command, Cmd(Cmd::Resume{"s.jvr.json", 3, {"A: 1", "B: 2"}, true}));
}

TEST(Grammar, AutomationSubcommandsReadTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    Cmd command;
    bool json = false;
  };
  // 18446744073709551615 is the largest value that 64 unsigned bits hold and must come through
  // unchanged. `delete 5 5` keeps both ids: the parser drops no duplicates. --json is not part of
  // the command, so it has a column of its own.
  const Case cases[] = {
      {{"status"}, Cmd::Status{}},
      {{"status", "--json"}, Cmd::Status{}, true},
      {{"pause", "3", "7"}, Cmd::Pause{{3, 7}}},
      {{"start", "18446744073709551615"}, Cmd::Start{{18446744073709551615ull}}},
      {{"remove", "5"}, Cmd::Remove{{5}}},
      {{"delete", "5", "5"}, Cmd::Delete{{5, 5}}},
      {{"pair"}, Cmd::Pair{}},
      {{"api", "on"}, Cmd::Api{"on"}},
      {{"--json", "api", "off"}, Cmd::Api{"off"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto cli = parse_of(c.args);
    ASSERT_TRUE(cli.has_value()) << cli.error().text;
    EXPECT_EQ(cli->command, c.command);
    EXPECT_EQ(cli->json, c.json);
  }
  // Refused are a missing id or state, a negative id, and an id with a letter after the digits.
  // "On" fails because the word must be in lower case.
  for (const auto& args : {std::vector<std::string>{"pause"},
                           {"api", "On"},
                           {"api"},
                           {"delete", "-1"},
                           {"start", "1x"}}) {
    // The count tells the two `api` cases apart, as they have the same first word.
    SCOPED_TRACE(args.front() + " " + std::to_string(args.size()));
    auto cli = parse_of(args);
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error().status, 2);
  }
}

TEST(Grammar, HelperSubcommandsReadTheirArgumentsAndGoToTheWindowProgram) {
  struct Case {
    std::vector<std::string> args;
    Cmd command;
  };
  // An option left out and a zero are different things: without --limit the field is empty, while
  // `--limit 0` stores 0, and the same holds for --count. The default format also differs, "b" for
  // a single video and "bv*+ba/b" for a playlist. --subs stays one string, commas included.
  const Case cases[] = {
      {{"install-ytdlp"}, Cmd::InstallYtdlp{}},
      {{"install-ffmpeg"}, Cmd::InstallFfmpeg{}},
      {{"install-gallery-dl"}, Cmd::InstallGalleryDl{}},
      {{"gallery-get", "https://g.example/a"},
       Cmd::GalleryGet{"https://g.example/a", ".", std::nullopt, std::nullopt}},
      {{"gallery-get", "--limit", "0", "-o", "d", "--adapter", "wg0", "https://g.example/a"},
       Cmd::GalleryGet{"https://g.example/a", "d", 0, "wg0"}},
      {{"video-info", "https://v.example/w"}, Cmd::VideoInfo{"https://v.example/w"}},
      {{"video-get", "https://v.example/w"},
       Cmd::VideoGet{"https://v.example/w", "b", ".", "none", false, false, 8, std::nullopt}},
      {{"video-get", "-f", "mp3:0", "-o", "d", "--subs", "en,fr", "--auto-subs", "--embed-subs",
        "-c", "128", "--adapter", "wg0", "https://v.example/w"},
       Cmd::VideoGet{"https://v.example/w", "mp3:0", "d", "en,fr", true, true, 128, "wg0"}},
      {{"playlist-info", "https://v.example/l"},
       Cmd::PlaylistInfo{"https://v.example/l", 1, std::nullopt}},
      {{"playlist-info", "--from", "3", "--count", "0", "https://v.example/l"},
       Cmd::PlaylistInfo{"https://v.example/l", 3, 0}},
      {{"playlist-get", "https://v.example/l"},
       Cmd::PlaylistGet{"https://v.example/l", "bv*+ba/b", ".", 8, 1, std::nullopt}},
      {{"playlist-get", "-f", "ba", "-o", "d", "-c", "2", "--from", "5", "--count", "10",
        "https://v.example/l"},
       Cmd::PlaylistGet{"https://v.example/l", "ba", "d", 2, 5, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto cli = parse_of(c.args);
    ASSERT_TRUE(cli.has_value()) << cli.error().text;
    EXPECT_EQ(cli->command, c.command);
    // The two kinds must not overlap: run asks torrent_command first, so a helper subcommand that
    // counted as both would go the torrent way.
    EXPECT_TRUE(parses_as(helper_command, c.args));
    EXPECT_FALSE(parses_as(torrent_command, c.args));
  }
  // The number of connections must lie between 1 and 128, so 0 and 129 both fail. A repeated
  // --limit or --count is refused instead of the last one winning, and a subcommand that takes no
  // arguments refuses an extra one.
  for (const auto& args : {std::vector<std::string>{"gallery-get"},
                           {"gallery-get", "u", "--limit", "-1"},
                           {"gallery-get", "u", "--limit", "1", "--limit", "2"},
                           {"install-ytdlp", "extra"},
                           {"video-get", "u", "-c", "0"},
                           {"video-get", "u", "-c", "129"},
                           {"playlist-info", "u", "--from", "-1"},
                           {"playlist-get", "u", "--count", "1", "--count", "2"}}) {
    // Traced by the last argument, as the same subcommand appears in several cases.
    SCOPED_TRACE(args.back());
    auto cli = parse_of(args);
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error().status, 2);
  }
  EXPECT_FALSE(parses_as(helper_command, {"get", "https://a.example/f"}));
}

TEST(Grammar, TorrentSubcommandsReadTheirArguments) {
  struct Case {
    std::vector<std::string> args;
    Cmd command;
  };
  // --files may be repeated and may hold a list: "2" followed by "0,1" gives 2, 0, 1, in the order
  // typed and not sorted. `--seconds 0` is stored as 0, whereas leaving the option out leaves the
  // field empty.
  const Case cases[] = {
      {{"torrent-create", "share/", "-o", "s.torrent"}, Cmd::TorrentCreate{"share/", "s.torrent"}},
      {{"torrent-info", "magnet:?xt=urn:btih:ab"}, Cmd::TorrentInfo{"magnet:?xt=urn:btih:ab"}},
      {{"torrent-get", "f.torrent"}, Cmd::TorrentGet{"f.torrent", ".", {}, std::nullopt, false}},
      {{"torrent-get", "--files", "2", "--files", "0,1", "-o", "d", "--seconds", "0",
        "--use-existing", "f.torrent"},
       Cmd::TorrentGet{"f.torrent", "d", {2, 0, 1}, 0, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    auto cli = parse_of(c.args);
    ASSERT_TRUE(cli.has_value()) << cli.error().text;
    EXPECT_EQ(cli->command, c.command);
  }
  // `torrent-create` needs its output named, unlike `torrent-get`, which falls back to the current
  // folder. "1,,2" fails over the empty entry between the commas.
  for (const auto& args : {std::vector<std::string>{"torrent-create", "share"},
                           {"torrent-info"},
                           {"torrent-get", "f.torrent", "--files", "1,,2"},
                           {"torrent-get", "f.torrent", "--files", "-1"},
                           {"torrent-get", "f.torrent", "--seconds", "-3"},
                           {"torrent-get", "f.torrent", "--seconds", "1", "--seconds", "2"}}) {
    SCOPED_TRACE(args.back());
    auto cli = parse_of(args);
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error().status, 2);
  }
  EXPECT_TRUE(parses_as(torrent_command, {"--json", "torrent-get", "f.torrent"}));
  // Without its argument the subcommand does not parse, so it counts as no command at all.
  EXPECT_FALSE(parses_as(torrent_command, {"torrent-get"}));
  EXPECT_FALSE(parses_as(torrent_command, {"get", "http://a.example/"}));
}

TEST(Grammar, JsonStandsBeforeOrAfterTheSubcommand) {
  // The option is tried before the subcommand, after its argument, and between the two.
  for (const auto& args : {std::vector<std::string>{"--json", "get", "http://a.example/"},
                           std::vector<std::string>{"get", "http://a.example/", "--json"},
                           std::vector<std::string>{"resume", "--json", "s.jvr.json"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    auto cli = parse_of(args);
    ASSERT_TRUE(cli.has_value());
    EXPECT_TRUE(cli->json);
  }
  // The counterpart without --json; a parser that set the flag every time would pass the loop
  // above.
  auto plain = parse_of({"get", "http://a.example/"});
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->json);
}

TEST(Grammar, UsageErrorsEndWithStatusTwoOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    // A piece of the message, looked for anywhere in it, so that the words around it may change.
    std::string says;
  };
  // The message names the long option even where the short one was typed: `-c 0` is reported as
  // --connections. In `-c -3` the "-3" is taken as the value of -c and then refused, not read as
  // another option. An empty folder for -o is refused with a reason of its own, and options that
  // take one value may not be repeated.
  const Case cases[] = {
      {{"--json"}, "subcommand"},
      {{"get"}, "url"},
      {{"get", "-c", "0", "http://a.example/"}, "--connections"},
      {{"get", "-c", "129", "http://a.example/"}, "--connections"},
      {{"get", "-c", "-3", "http://a.example/"}, "--connections"},
      {{"get", "-o", "a", "-o", "b", "http://a.example/"}, "--output"},
      {{"get", "-o", "", "http://a.example/"},
       "--output: invalid value '': names no folder or file"},
      {{"get", "--direct", "--direct", "http://a.example/"}, "--direct"},
      {{"get", "--dns", "foo-bar", "http://a.example/"},
       "invalid value 'foo-bar': `foo-bar`: not a DNS server's address"},
      {{"get", "--checksum", "xyz", "http://a.example/"},
       "invalid value 'xyz': not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or CRC32)"},
      {{"get", "http://exa mple.com/"}, "invalid value 'http://exa mple.com/'"},
      {{"get", "http://a.example/", "extra"}, "extra"},
      {{"resume"}, "state"},
      {{"fetch", "http://a.example/"}, "The subcommand 'fetch' wasn't recognized"},
      {{"--json", "fetch"}, "The subcommand 'fetch' wasn't recognized"},
  };
  for (const auto& c : cases) {
    // The whole command line serves as the trace, since many cases share their first word.
    std::string line;
    for (const auto& a : c.args)
      line += a + " ";
    SCOPED_TRACE(line);
    auto cli = parse_of(c.args);
    ASSERT_FALSE(cli.has_value());
    EXPECT_EQ(cli.error().status, 2);
    // main_with prints the text on the stream chosen by this flag, so usage errors stay out of a
    // script's standard output.
    EXPECT_TRUE(cli.error().to_stderr);
    EXPECT_NE(cli.error().text.find(c.says), std::string::npos) << cli.error().text;
  }
}

TEST(Grammar, HelpAndVersionPrintOnStandardOutput) {
  auto root = parse_of({"--help"});
  // Help comes back the same way as an error, without a Cli; the status 0 and the stream set it
  // apart.
  ASSERT_FALSE(root.has_value());
  EXPECT_EQ(root.error().status, 0);
  EXPECT_FALSE(root.error().to_stderr);
  for (const char* text :
       {"Usage: skerrydownloadmanager-cli", "Skerry Download Manager command line: downloads",
        "automation API. Guide: ", "Download a URL. Ctrl+C pauses; continue later with `resume`",
        "Continue a paused or interrupted download from its `.jvr.json` state file", "--json"}) {
    EXPECT_NE(root.error().text.find(text), std::string::npos) << text;
  }
  // The subcommands in their order.
  std::size_t at = 0;
  for (const char* name : {"get", "status", "torrent-create", "torrent-info", "torrent-get",
                           "pause", "start", "remove", "delete", "pair", "api", "resume"}) {
    // Each search starts at the previous hit, so a name that comes too early in the list is not
    // found. The line break and two spaces in front, with a space behind, match an entry in the
    // list and not the same word in running text. A listed subcommand that is missing from these
    // names goes unnoticed.
    const auto found = root.error().text.find("\n  " + std::string(name) + " ", at);
    ASSERT_NE(found, std::string::npos) << name;
    at = found;
  }

  // Both spellings must lead to the help of `get`.
  for (const auto& args :
       {std::vector<std::string>{"get", "--help"}, std::vector<std::string>{"help", "get"}}) {
    auto get = parse_of(args);
    ASSERT_FALSE(get.has_value());
    EXPECT_EQ(get.error().status, 0);
    for (const char* text :
         {"Usage: skerrydownloadmanager-cli get", "CONNECTIONS", "Maximum connections (1 to 128)",
          "=8", "The address to download", "\"Referer: https://example.com/\" (repeatable)",
          "=system", "Options → Proxy / Socks", "http_proxy", "https_proxy", "all_proxy",
          "no_proxy"}) {
      EXPECT_NE(get.error().text.find(text), std::string::npos) << text << "\n" << get.error().text;
    }
  }

  // -h gives the short about alone, --help the long one.
  auto short_help = parse_of({"-h"});
  ASSERT_FALSE(short_help.has_value());
  EXPECT_EQ(short_help.error().status, 0);
  EXPECT_FALSE(short_help.error().to_stderr);
  const std::string& brief = short_help.error().text;
  // The line break belongs to the search: the long text continues the same words with a colon, so
  // only the short form ends the line there.
  EXPECT_NE(brief.find("Skerry Download Manager command line\n"), std::string::npos) << brief;
  EXPECT_EQ(brief.find("Guide: "), std::string::npos) << brief;
  EXPECT_NE(brief.find("Download a URL."), std::string::npos) << brief;
  // The reverse check: the short line must be absent from the long help.
  EXPECT_EQ(root.error().text.find("Skerry Download Manager command line\n"), std::string::npos);
  auto get_short = parse_of({"get", "-h"});
  ASSERT_FALSE(get_short.has_value());
  EXPECT_NE(get_short.error().text.find("Usage: skerrydownloadmanager-cli get"), std::string::npos)
      << get_short.error().text;

  auto version = parse_of({"-V"});
  ASSERT_FALSE(version.has_value());
  // Compared whole, so the version stands here in full and has to be changed along with the
  // program's.
  EXPECT_EQ(version.error(), (ParseExit{0, "jvr-cli 1.0.10\n", false}));
}

TEST(Grammar, NoArgumentsShowTheHelpAsAUsageError) {
  auto none = parse_of({});
  ASSERT_FALSE(none.has_value());
  // The same usage text as in the help, but with status 2 and on standard error, so that a script
  // which forgot its arguments sees a failure.
  EXPECT_EQ(none.error().status, 2);
  EXPECT_TRUE(none.error().to_stderr);
  EXPECT_NE(none.error().text.find("Usage: skerrydownloadmanager-cli"), std::string::npos);
}

TEST(Grammar, DownloadsOnlyForGetAndResumeThatParse) {
  EXPECT_TRUE(parses_as(download_command, {"get", "http://a.example/"}));
  EXPECT_TRUE(parses_as(download_command, {"--json", "resume", "a.jvr.json"}));
  // The last three are false for different reasons: a bare `get` lacks its address, --help yields
  // no command, and `status` parses but downloads nothing.
  EXPECT_FALSE(parses_as(download_command, {"get"}));
  EXPECT_FALSE(parses_as(download_command, {"--help"}));
  EXPECT_FALSE(parses_as(download_command, {"status"}));
}

TEST(Launched, OnlyTheFirstArgumentChoosesTheMode) {
  struct Case {
    std::vector<std::string> args;
    // None means that the arguments do not ask for the command line.
    std::optional<Launch> launch;
  };
  // The first entry is the program's path, so the choice falls on the one after it, and `status
  // --cli` does not count. The number after "=" may have a plus sign but no minus, must have
  // digits and nothing else, and has to fit in 32 bits: 4294967295 is taken, 4294967296 is not. A
  // bare --cli gives a Launch without a number. "--client" shows that the same beginning is not
  // enough. What follows the option is passed on as it stands.
  const Case cases[] = {
      {{"/p/app", "--cli=4242", "status"}, Launch{4242, {"status"}}},
      {{"/p/app", "--cli", "status", "--json"}, Launch{std::nullopt, {"status", "--json"}}},
      {{"/p/app", "--cli=+42"}, Launch{42, {}}},
      {{"/p/app", "--cli=4294967295"}, Launch{4294967295u, {}}},
      {{"/p/app", "--cli="}, std::nullopt},
      {{"/p/app", "--cli=+"}, std::nullopt},
      {{"/p/app", "--cli=-5"}, std::nullopt},
      {{"/p/app", "--cli=12a"}, std::nullopt},
      {{"/p/app", "--cli=4294967296"}, std::nullopt},
      {{"/p/app", "--client"}, std::nullopt},
      {{"/p/app", "status", "--cli"}, std::nullopt},
      {{"/p/app"}, std::nullopt},
      {{"/p/app", "--cli\xff"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // The case with the path alone has no second argument to show.
    SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
    EXPECT_EQ(launched(c.args), c.launch);
  }
}

}  // namespace
}  // namespace jvr_cli
