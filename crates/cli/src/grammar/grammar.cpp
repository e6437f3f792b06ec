/*
 * Turns the command-line arguments into one typed command, or into a text with an exit status when
 * there is nothing to run. parse() builds a CLI11 app whose options store into a Matches value,
 * runs it, and lets read() copy the fields of the given subcommand into its command type. Values
 * are checked while the parser runs; a check yields only a refusal text, so read() calls the same
 * readers again for the parsed values. Help, version and usage errors all leave as a ParseExit.
 * The predicates at the end sort a finished command by what it needs to run.
 */
#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_platform/makers_site.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "jvr_cli/grammar/readers.hpp"
#include "jvr_engine/download/connections.hpp"
#include "jvr_engine/download/options.hpp"
#include "kiln_text/utf8.hpp"

namespace jvr_cli {
namespace {

using kiln_text::valid_utf8;

// The whole description under `-h`; under `--help` it is the beginning of a longer one.
constexpr const char* kAbout = "Skerry Download Manager command line";
// Where a download's connections go, for the help of the download subcommands.
constexpr std::string_view kProxyNote =
    "Proxy: the one the program's options set (Options → Proxy / Socks). Where they say the "
    "system's proxy, or the program has no options saved, the environment's http_proxy, "
    "https_proxy and all_proxy, with no_proxy for the hosts reached directly, as curl reads them.";
// The command line's guide: its page on the makers' site, or the README in a build without one.
std::string guide() {
  const auto site = jvr_platform::makers_site();
  return site ? *site + "/help/command-line.html" : std::string("the README");
}

// The engine's own default, written once as the parser's default text.
const std::string& default_connections() {
  // Built at the first call and kept for the rest of the program, so the reference handed out
  // stays valid.
  static const std::string text = std::to_string(jvr_engine::download::Options{}.connection_count);
  return text;
}

// A reader's refusal in the parser's form: the value as typed and the reason.
template <class Reader>
CLI::Validator reader_check(Reader reader) {
  // CLI11 takes an empty text as acceptance and anything else as the error to show. The reader's
  // result is dropped here, and the stored value stays as typed. The two empty strings are the
  // check's description and name, which keeps it out of the type shown in the help.
  return CLI::Validator(
      [reader](std::string& value) -> std::string {
        auto read = reader(value);
        if (read) return {};
        return "invalid value '" + value + "': " + read.error();
      },
      "", "");
}

// Tests the address without keeping the parsed form, which read() makes again. The encoding is
// tested first, so broken bytes are refused as such and do not reach the URL parser.
CLI::Validator url_check() {
  return reader_check([](std::string_view text) -> std::expected<void, std::string> {
    if (!valid_utf8(text)) return std::unexpected(std::string(kInvalidUtf8));
    auto url = jvr_engine::url::Url::parse(text);
    if (!url) return std::unexpected(jvr_engine::url::message(url.error()));
    return {};
  });
}

// An empty output would name the working folder's own entry: refused before any request.
CLI::Validator output_check() {
  return reader_check([](std::string_view text) -> std::expected<void, std::string> {
    if (text.empty()) return std::unexpected(std::string("names no folder or file"));
    return {};
  });
}

// For values that are handed on as text, where the parser can judge the encoding but not the
// meaning. Unlike reader_check, the refusal gives the reason alone and does not quote the value.
CLI::Validator text_check() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        return valid_utf8(value) ? std::string() : std::string(kInvalidUtf8);
      },
      "", "");
}

// Where the parser stores what it read, by subcommand.
struct Matches {
  // The initial values in this struct are what a command gets when an option is left out. The
  // default_str texts given to the parser only show in the help, so a default changed here has to
  // be changed there as well.
  bool json = false;
  struct {
    std::string url;
    std::string output = ".";
    // Replaced by connections_option before parsing starts, with the default taken from the
    // engine's Options.
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::vector<std::string> headers;
    std::string checksum;
    std::string dns = "system";
    std::string adapter;
    bool direct = false;
  } get;
  struct {
    std::string url;
    std::string output = ".";
    // The value alone cannot tell `--limit 0` from no limit given. For options like this one
    // read() asks the parser how often the option occurred.
    std::uint64_t limit = 0;
    std::string adapter;
  } gallery_get;
  std::string video_info_url;
  struct {
    std::string url;
    std::string format = "b";
    std::string output = ".";
    std::string subs = "none";
    bool auto_subs = false;
    bool embed_subs = false;
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::string adapter;
  } video_get;
  // Of whichever playlist subcommand was given.
  struct {
    std::string url;
    std::string format = "bv*+ba/b";
    std::string output = ".";
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::uint64_t from = 1;
    std::uint64_t count = 0;
  } playlist;
  struct {
    std::string path;
    std::string output;
  } torrent_create;
  std::string torrent_source;  // of torrent-info or torrent-get
  struct {
    std::string output = ".";
    std::vector<std::string> files;
    std::uint64_t seconds = 0;
    bool use_existing = false;
  } torrent_get;
  // One list can serve them all because a run takes exactly one subcommand.
  std::vector<std::uint64_t> ids;  // of whichever action subcommand was given
  std::string api_state;
  struct {
    std::string state;
    std::uint32_t connections = jvr_engine::download::kDefaultConnections;
    std::vector<std::string> headers;
    bool direct = false;
  } resume;
  std::vector<std::string> help;
};

// Makes a second use of the same option or flag a parse error, so that no value wins silently.
// `--header` and `--files` may be repeated and are therefore added without it.
CLI::Option* once(CLI::Option* option) {
  return option->multi_option_policy(CLI::MultiOptionPolicy::Throw);
}

// Defines `-c,--connections` for one subcommand. The store is filled before parsing from the same
// text the help shows as the default, so the two cannot differ. The range includes both ends: 1
// and 128 pass, 0 and 129 are refused.
CLI::Option* connections_option(CLI::App& command, std::uint32_t& store,
                                const std::string& help = "Maximum connections (1 to 128)") {
  store = static_cast<std::uint32_t>(std::stoul(default_connections()));
  // The range's own description is emptied, since the help texts passed in already name the
  // limits.
  return once(command.add_option("-c,--connections", store, help)
                  ->type_name("CONNECTIONS")
                  ->check(CLI::Range(1u, 128u).description(""))
                  ->default_str(default_connections()));
}

// Collects header texts as typed; parse_headers splits and checks them when the download starts,
// so a missing colon is not a usage error here. Extra arguments are off because a list option
// would otherwise go on taking words: in `get -H "A: 1" URL` the address would become a second
// header.
CLI::Option* headers_option(CLI::App& command, std::vector<std::string>& store,
                            const std::string& help) {
  return command.add_option("-H,--header", store, help)
      ->type_name("HEADERS")
      ->allow_extra_args(false)
      ->check(text_check());
}

// Address, checksum and DNS are tested here and parsed again in read(); the other values are
// copied as they were stored. The option names used with count() in read() must stay the same as
// the ones defined here.
void add_get(CLI::App& root, Matches& m) {
  CLI::App* get =
      root.add_subcommand("get", "Download a URL. Ctrl+C pauses; continue later with `resume`");
  get->footer(std::string(kProxyNote));
  get->add_option("url", m.get.url, "The address to download (http or https)")
      ->type_name("URL")
      ->required()
      ->check(url_check());
  once(get->add_option("-o,--output", m.get.output,
                       "Folder to save into (name from the server), or a file path ending in a "
                       "name")
           ->type_name("OUTPUT")
           ->default_str(".")
           ->check(output_check()));
  connections_option(*get, m.get.connections);
  headers_option(*get, m.get.headers,
                 "Extra request header, e.g. \"Referer: https://example.com/\" (repeatable)");
  // Has no default text: when it is not given, read() leaves the command's checksum unset instead
  // of parsing an empty one.
  once(get->add_option("--checksum", m.get.checksum,
                       "The finished file must have this hash: hex MD5 / SHA-1 / SHA-256 / "
                       "SHA-512 / CRC32, optionally named (\"sha256:…\")")
           ->type_name("CHECKSUM")
           ->check(reader_check(parse_checksum)));
  // The default is a real value that parse_dns reads like one typed by hand, so read() needs no
  // separate case for an option left out.
  once(get->add_option(
              "--dns", m.get.dns,
              "The DNS that looks the names up: \"system\" (the default); a service and how to "
              "ask it, \"cloudflare-https\", \"quad9-tls\", \"google-plain\", \"adguard-https\", "
              "\"nextdns-tls\"; DNS servers' addresses, \"9.9.9.9,149.112.112.112\"; or a "
              "DNS-over-HTTPS address, \"https://dns.example/dns-query\". No falling back to the "
              "system's DNS")
           ->type_name("DNS")
           ->default_str("system")
           ->check(reader_check(parse_dns)));
  // Only the encoding is tested here. The name is looked up by adapter_route when the download
  // starts, so an unknown adapter passes the parser.
  once(get->add_option("--adapter", m.get.adapter,
                       "The network adapter every connection goes through (#35): its name "
                       "(\"Ethernet\", \"wg0\") or one of its addresses. When it isn't there or "
                       "has no address, nothing is sent and the download fails")
           ->type_name("ADAPTER")
           ->check(text_check()));
  // Reaches through_account, which then returns the options without asking the accounts.
  once(get->add_flag("--direct", m.get.direct,
                     "Download the address itself, never through a debrid account. Without it, a "
                     "link from a file host that an account in the app's Options → Accounts "
                     "takes goes through that account, as in the app"));
}

// Takes no address, because resume() loads it from the state file together with the sealed
// sign-in. Headers are asked for again; one for Authorization given here goes before the sign-in
// kept.
void add_resume(CLI::App& root, Matches& m) {
  CLI::App* resume = root.add_subcommand(
      "resume", "Continue a paused or interrupted download from its `.jvr.json` state file");
  resume->footer(std::string(kProxyNote));
  // Only its presence is required at this point. Whether the file can be read shows when the
  // download is resumed.
  resume
      ->add_option("state", m.resume.state, "The `<file>.jvr.json` next to the unfinished download")
      ->type_name("STATE")
      ->required();
  connections_option(*resume, m.resume.connections);
  headers_option(*resume, m.resume.headers,
                 "Extra request header, e.g. \"Cookie: id=1\" (repeatable)");
  once(resume->add_flag("--direct", m.resume.direct,
                        "Continue from the address itself, never through a debrid account (see "
                        "`get`)"));
}

// The automation subcommands ask the running app over the command channel.
void add_status(CLI::App& root) {
  root.add_subcommand("status",
                      "The running app's downloads, as JSON (automation API; turn it on with `api "
                      "on`)");
}

// The number parser would wrap a negative number around to a huge one.
CLI::Validator digits_check(const char* what) {
  // Holds the pointer and not a copy of the text, so `what` must outlive the parser; the callers
  // pass string literals.
  return CLI::Validator(
      [what](std::string& value) -> std::string {
        // The test for empty is needed because all_of is true for an empty range. Signs, blanks
        // and forms such as `0x10` or `1e3` are refused too. The size of the number is not looked
        // at here; that is left to the conversion that follows.
        const bool digits = !value.empty() &&
                            std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
        return digits ? std::string() : "invalid value '" + value + "': " + what;
      },
      "", "");
}

// "0,2" as the numbers 0 and 2.
std::expected<std::vector<std::size_t>, std::string> file_numbers(std::string_view text) {
  std::vector<std::size_t> numbers;
  std::size_t start = 0;
  // For `0,2` the first round finds the comma at 1, reads `0` and sets start to 2. The second
  // finds no comma, reads `2` and returns both. Order and duplicates are kept, and nothing
  // compares the numbers with the torrent's list.
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // Without a further comma the length is npos - start, which substr cuts to the rest of the
    // text. After a trailing comma start equals the size, which substr accepts and answers with an
    // empty part.
    const std::string_view part = text.substr(start, comma - start);
    std::size_t number = 0;
    const auto* end = part.data() + part.size();
    const auto read = std::from_chars(part.data(), end, number);
    // An empty part covers `0,,2` and `0,`. The error code covers text that is no number and one
    // too large for size_t. The end pointer covers digits with something behind them, as in `2x`,
    // where from_chars stops early without an error.
    if (part.empty() || read.ec != std::errc() || read.ptr != end)
      return std::unexpected("`" + std::string(part) + "`: not a file number");
    numbers.push_back(number);
    if (comma == std::string_view::npos) return numbers;
    start = comma + 1;
  }
}

// Shared by torrent-info and torrent-get, which store into the same field. Whether the text is a
// magnet link or names a file is not decided here.
CLI::Option* source_option(CLI::App& command, std::string& store) {
  return command.add_option("source", store, "A magnet link or a .torrent file")
      ->type_name("SOURCE")
      ->required()
      ->check(text_check());
}

// The install subcommands take no arguments of their own, so read() makes their commands from the
// name alone; only gallery-get stores into m.
void add_helpers(CLI::App& root, Matches& m) {
  root.add_subcommand("install-ytdlp",
                      "Install (or update) yt-dlp for video downloads: its checksum list is "
                      "verified against yt-dlp's signing key, the program against that list");
  root.add_subcommand("install-ffmpeg",
                      "Install (or update) ffmpeg, for the video qualities that merge video and "
                      "audio: Tavrin's LGPL build, checked against its release's SHA-256 list (x64 "
                      "and ARM64 Windows; elsewhere the system's, and on 32-bit Windows one chosen "
                      "in Helpers)");
  root.add_subcommand("install-gallery-dl",
                      "Install gallery-dl for image galleries: this build cannot, as it "
                      "carries no key to check its author's releases with; a gallery-dl on PATH "
                      "is used instead");
  CLI::App* gallery = root.add_subcommand(
      "gallery-get",
      "Download an image gallery's files with gallery-dl (a gallery-dl on PATH, or one chosen "
      "in Helpers)");
  gallery
      ->add_option("url", m.gallery_get.url,
                   "The gallery's address (a Wikimedia Commons category, a Flickr album, ...)")
      ->type_name("URL")
      ->required()
      ->check(text_check());
  once(gallery
           ->add_option("-o,--output", m.gallery_get.output,
                        "Folder to save into: a folder named after the gallery is made there")
           ->type_name("OUTPUT")
           ->default_str("."));
  // digits_check runs on the typed text before it is converted, which is what stops `--limit -1`.
  // Leaving the option out leaves the command's limit unset.
  once(gallery
           ->add_option("--limit", m.gallery_get.limit,
                        "At most this many files (the first the site lists)")
           ->type_name("LIMIT")
           ->check(digits_check("not a number of files")));
  once(gallery
           ->add_option("--adapter", m.gallery_get.adapter,
                        "The network adapter gallery-dl goes through (#35), as `get --adapter`")
           ->type_name("ADAPTER")
           ->check(text_check()));
}

// The text for the help of `--from`; it has to agree with the initial value of playlist.from in
// Matches.
const std::string& default_from() {
  static const std::string text = "1";
  return text;
}

// The page address, the format and the subtitle codes are tested for their encoding and passed on
// as text. An unknown quality or language therefore gets through the parser and into the command.
void add_videos(CLI::App& root, Matches& m) {
  CLI::App* info = root.add_subcommand(
      "video-info", "What video a page holds, and the choices to download (needs `install-ytdlp`)");
  info->add_option("url", m.video_info_url, "The page's address (YouTube, Vimeo, ...)")
      ->type_name("URL")
      ->required()
      ->check(text_check());

  CLI::App* get =
      root.add_subcommand("video-get", "Download a video with yt-dlp (needs `install-ytdlp`)");
  get->add_option("url", m.video_get.url, "The page's address")
      ->type_name("URL")
      ->required()
      ->check(text_check());
  once(get->add_option(
              "-f,--format", m.video_get.format,
              "Which quality: a choice's selector from `video-info` (e.g. \"b[height=360]\"); "
              "\"b\" is the best single file; \"ba\" the sound alone as the site has it (not "
              "converted); \"mp3:320\", \"mp3:256\", \"mp3:192\" or \"mp3:128\" the sound as "
              "an MP3 at that bitrate, \"mp3:0\" at its best variable one; \"opus:\" as Opus; "
              "\"flac:\" as FLAC (lossless, but it can't add quality a lossy source doesn't "
              "have). Conversions need ffmpeg")
           ->type_name("FORMAT")
           ->default_str("b")
           ->check(text_check()));
  once(get->add_option("-o,--output", m.video_get.output, "Folder to save into")
           ->type_name("OUTPUT")
           ->default_str(".")
           ->check(output_check()));
  // The codes stay one text, commas included; unlike the torrent's file numbers they are not split
  // in read().
  once(get->add_option("--subs", m.video_get.subs,
                       "Subtitles to save beside the video: language codes from `video-info`, "
                       "separated by commas (\"en,fr\"), \"all\" for every one the uploader "
                       "gave, or \"none\"")
           ->type_name("SUBS")
           ->default_str("none")
           ->check(text_check()));
  once(get->add_flag("--auto-subs", m.video_get.auto_subs,
                     "Take the subtitles from the site's automatic captions instead of the "
                     "uploader's"));
  once(get->add_flag("--embed-subs", m.video_get.embed_subs,
                     "Put the subtitles into the video file instead of beside it (needs ffmpeg; "
                     "MP4/MKV)"));
  // The same option and limits as for `get`, with a help text of its own in place of the default
  // one.
  connections_option(*get, m.video_get.connections,
                     "Connections per stream (1 to 128), as `get`'s: JVR's engine downloads the "
                     "streams yt-dlp finds (#769), one in pieces (HLS, DASH) this many pieces at "
                     "once");
  once(get->add_option("--adapter", m.video_get.adapter,
                       "The network adapter the downloads go through (#35), as `get --adapter`: "
                       "the engine's connections, and yt-dlp's (and the ffmpeg it starts)")
           ->type_name("ADAPTER")
           ->check(text_check()));
}

// Gives both playlist subcommands the same two options over the same fields. `--from` has a
// default and is copied as it is. `--count` has none, and read() sets it only when it was given,
// so `--count 0` is not the same as leaving it out.
void add_list_range(CLI::App& command, Matches& m) {
  once(command.add_option("--from", m.playlist.from, "The first entry (from 1)")
           ->type_name("FROM")
           ->default_str(default_from())
           ->check(digits_check("not an entry number")));
  once(command
           .add_option("--count", m.playlist.count,
                       "How many entries at most (none: to the end of the list)")
           ->type_name("COUNT")
           ->check(digits_check("not a number of entries")));
}

// Both subcommands store the address and the range in m.playlist. That works because one run
// parses only one of them; options that playlist-info lacks keep their initial values there.
void add_playlists(CLI::App& root, Matches& m) {
  CLI::App* info = root.add_subcommand(
      "playlist-info",
      "The videos of a playlist or a channel, listed as they come (needs `install-ytdlp`)");
  info->add_option("url", m.playlist.url, "The playlist's or channel's address")
      ->type_name("URL")
      ->required()
      ->check(text_check());
  add_list_range(*info, m);

  CLI::App* get = root.add_subcommand(
      "playlist-get",
      "Download a playlist's or channel's videos one after another (needs `install-ytdlp`)");
  get->add_option("url", m.playlist.url, "The playlist's or channel's address")
      ->type_name("URL")
      ->required()
      ->check(text_check());
  once(get->add_option("-f,--format", m.playlist.format,
                       "One quality for all: a selector such as "
                       "\"bv*[height<=?720]+ba/b[height<=?720]\", \"ba\", \"mp3:0\" (as for "
                       "`video-get`); by default each video's best")
           ->type_name("FORMAT")
           ->default_str("bv*+ba/b")
           ->check(text_check()));
  once(get->add_option("-o,--output", m.playlist.output,
                       "Folder to save into: a folder named after the list is made there")
           ->type_name("OUTPUT")
           ->default_str(".")
           ->check(output_check()));
  connections_option(*get, m.playlist.connections,
                     "Connections per stream (1 to 128), as for `video-get`");
  add_list_range(*get, m);
}

// torrent-create stores into a struct of its own, where the output is required and so needs no
// default. The other two share the source field, and torrent-get adds the fields for its options.
void add_torrents(CLI::App& root, Matches& m) {
  CLI::App* create =
      root.add_subcommand("torrent-create",
                          "Make a .torrent of a file or folder (no trackers; peers find it through "
                          "the DHT)");
  create->add_option("path", m.torrent_create.path, "The file or folder to share")
      ->type_name("PATH")
      ->required();
  once(create->add_option("-o,--output", m.torrent_create.output, "The .torrent file to write")
           ->type_name("OUTPUT")
           ->required()
           ->check(output_check()));

  CLI::App* info = root.add_subcommand("torrent-info",
                                       "What a torrent holds: its name, files (numbered) and size");
  source_option(*info, m.torrent_source);

  CLI::App* get = root.add_subcommand("torrent-get", "Download a torrent");
  source_option(*get, m.torrent_source);
  once(get->add_option("-o,--output", m.torrent_get.output, "Folder to save into")
           ->type_name("OUTPUT")
           ->default_str(".")
           ->check(output_check()));
  // Each use takes one word, which may hold several numbers, and the option may be repeated:
  // `--files 0,2 --files 5` selects 0, 2 and 5. The check refuses a bad list while parsing; the
  // stored texts are split again in read().
  get->add_option("--files", m.torrent_get.files,
                  "Only these files, by their numbers in `torrent-info` (e.g. 0,2); all by default")
      ->type_name("FILES")
      ->allow_extra_args(false)
      ->check(reader_check(file_numbers));
  // Left out, the command's seconds stay unset, which read() keeps apart from a given `--seconds
  // 0`.
  once(get->add_option("--seconds", m.torrent_get.seconds,
                       "Stop after this many seconds (a test run)")
           ->type_name("SECONDS")
           ->check(digits_check("not a number of seconds")));
  once(get->add_flag("--use-existing", m.torrent_get.use_existing,
                     "Use the torrent's files already in the folder: what matches the torrent is "
                     "kept, the rest downloaded into them. Without it, such files stop the "
                     "download"));
}

// One row of the table below: a subcommand's name and its help line. Both point at string
// literals, so nothing here owns memory.
struct Action {
  const char* name;
  const char* about;
};

// read() looks for these names as literals of its own. A row added here needs a branch there as
// well, or its command would fall through to the last branch and be taken for `resume`.
constexpr Action kActions[] = {
    {"pause", "Pause downloads in the running app, by their ids from `status` (automation API)"},
    {"start", "Start (or resume) downloads in the running app, by id (automation API)"},
    {"remove", "Take downloads off the running app's list, keeping their files (automation API)"},
    {"delete", "Take downloads off the running app's list and delete their files (automation API)"},
};

// The subcommands differ only in name and help line. Each takes one or more ids into the same
// list, so `pause 3 5` leaves 3 and 5 in m.ids, and each id is checked by itself.
void add_actions(CLI::App& root, Matches& m) {
  for (const auto& action : kActions) {
    CLI::App* command = root.add_subcommand(action.name, action.about);
    command->add_option("ids", m.ids, "Download ids")
        ->type_name("IDS")
        ->required()
        ->check(digits_check("not a download id"));
  }
}

void add_pair_and_api(CLI::App& root, Matches& m) {
  root.add_subcommand("pair",
                      "Show a new code that pairs a phone or a browser with the running app's "
                      "remote control (#141, #157): its address, the code and a QR code to scan");
  CLI::App* api = root.add_subcommand(
      "api", "Turn the running app's automation API on or off (off by default)");
  // Membership is tested on the exact text, so `On` is refused and the command carries either `on`
  // or `off`.
  api->add_option("state", m.api_state, "on or off")
      ->type_name("STATE")
      ->required()
      ->check(CLI::IsMember({"on", "off"}));
}

// The root command with every subcommand, storing into m.
void augment(CLI::App& root, Matches& m) {
  // The long description, which stays in place for `--help`; the `-h` callback below overwrites
  // it.
  root.description(std::string(kAbout) +
                   ": downloads, videos and torrents without the window, and the running app's "
                   "automation API. Guide: " +
                   guide());
  root.set_version_flag("-V,--version", std::string("jvr-cli ") + kVersion);
  // Exactly one subcommand, not at least one. Matches relies on this where several subcommands
  // share a field, and read() where it stops at the first name that matches.
  root.require_subcommand(1);
  // --json may also follow the subcommand.
  root.fallthrough();
  once(root.add_flag(
      "--json", m.json,
      "Print JSON for programs: one object per line (`progress` events, then `done`, `paused` or "
      "`stopped`, for a download; one object for a question), `{\"error\": …}` on failure"));
  // The subcommands are added after fallthrough is set, because CLI11 copies that setting from the
  // parent when a subcommand is made.
  add_get(root, m);
  add_status(root);
  add_helpers(root, m);
  add_videos(root, m);
  add_playlists(root, m);
  add_torrents(root, m);
  add_actions(root, m);
  add_pair_and_api(root, m);
  add_resume(root, m);
  CLI::App* help =
      root.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  // Optional, so that a bare `help` is accepted and prints the root's help. The names are not
  // checked here; help_of reports an unknown one.
  help->add_option("command", m.help, "The subcommand whose help to print")->type_name("COMMAND");
  // The root's -h is the short help with the short about, --help the long one. Set last: the
  // subcommands keep the -h,--help they were made with.
  root.set_help_flag("--help", "Print help (see a summary with '-h')");
  // Runs as soon as `-h` is read, ahead of the checks for required arguments, so `-h` works
  // without a subcommand. The lambda holds root by reference, which is valid because it runs
  // inside root's own parsing.
  root.add_flag_callback(
          "-h",
          [&root] {
            // Has to come before the throw: the help text is made later, in parse(), from the
            // description root has by then.
            root.description(kAbout);
            throw CLI::CallForHelp();
          },
          "Print help (see more with '--help')")
      ->trigger_on_parse();
}

// The common form of the usage errors made in this code: exit status 2 and a closing hint. The
// last field is true for errors and false for help and version texts.
ParseExit usage_error(const std::string& message) {
  return ParseExit{2, message + "\nRun with --help for more information.\n", true};
}

// Copies what the parser stored into the command type of the subcommand given. It expects a
// successful parse and no `help`, which parse() handles first. Values that were checked as text
// are parsed here once more, and a failure becomes a usage error instead of being assumed
// impossible.
std::expected<Cli, ParseExit> read(CLI::App& root, const Matches& m) {
  // A placeholder command, replaced in each of the branches below.
  Cli cli{m.json, Cmd::Resume{}};
  if (root.got_subcommand("get")) {
    Cmd::Get get;
    auto url = jvr_engine::url::Url::parse(m.get.url);
    if (!url) return std::unexpected(usage_error("url: " + message(url.error())));
    get.url = std::move(*url);
    get.output = m.get.output;
    get.connections = m.get.connections;
    get.headers = m.get.headers;
    // Asks whether the option was given and does not look at the text, so the checksum is either
    // parsed or left unset.
    if (root.get_subcommand("get")->count("--checksum") > 0) {
      auto hash = parse_checksum(m.get.checksum);
      if (!hash) return std::unexpected(usage_error("--checksum: " + hash.error()));
      get.checksum = std::move(*hash);
    }
    // Parsed without asking for a count, since an option left out still holds `system`.
    auto dns = parse_dns(m.get.dns);
    if (!dns) return std::unexpected(usage_error("--dns: " + dns.error()));
    get.dns = std::move(*dns);
    // Left unset, adapter_route gives a default Route instead of looking an adapter up.
    if (root.get_subcommand("get")->count("--adapter") > 0) get.adapter = m.get.adapter;
    get.direct = m.get.direct;
    cli.command = std::move(get);
  } else if (root.got_subcommand("status")) {
    cli.command = Cmd::Status{};
  } else if (root.got_subcommand("install-ytdlp")) {
    cli.command = Cmd::InstallYtdlp{};
  } else if (root.got_subcommand("install-ffmpeg")) {
    cli.command = Cmd::InstallFfmpeg{};
  } else if (root.got_subcommand("install-gallery-dl")) {
    cli.command = Cmd::InstallGalleryDl{};
  } else if (root.got_subcommand("gallery-get")) {
    const CLI::App* sub = root.get_subcommand("gallery-get");
    Cmd::GalleryGet gallery;
    gallery.url = m.gallery_get.url;
    gallery.output = m.gallery_get.output;
    // Set only when given, so that no limit and a limit of 0 stay different for whoever runs the
    // command.
    if (sub->count("--limit") > 0) gallery.limit = m.gallery_get.limit;
    if (sub->count("--adapter") > 0) gallery.adapter = m.gallery_get.adapter;
    cli.command = std::move(gallery);
  } else if (root.got_subcommand("video-info")) {
    cli.command = Cmd::VideoInfo{m.video_info_url};
  } else if (root.got_subcommand("video-get")) {
    Cmd::VideoGet video;
    video.url = m.video_get.url;
    video.format = m.video_get.format;
    video.output = m.video_get.output;
    video.subs = m.video_get.subs;
    video.auto_subs = m.video_get.auto_subs;
    video.embed_subs = m.video_get.embed_subs;
    video.connections = m.video_get.connections;
    if (root.get_subcommand("video-get")->count("--adapter") > 0)
      video.adapter = m.video_get.adapter;
    cli.command = std::move(video);
  } else if (root.got_subcommand("playlist-info")) {
    Cmd::PlaylistInfo list;
    list.url = m.playlist.url;
    list.from = m.playlist.from;
    // Unset means to the end of the list, as the option's help says.
    if (root.get_subcommand("playlist-info")->count("--count") > 0) list.count = m.playlist.count;
    cli.command = std::move(list);
  } else if (root.got_subcommand("playlist-get")) {
    Cmd::PlaylistGet list;
    list.url = m.playlist.url;
    list.format = m.playlist.format;
    list.output = m.playlist.output;
    list.connections = m.playlist.connections;
    list.from = m.playlist.from;
    if (root.get_subcommand("playlist-get")->count("--count") > 0) list.count = m.playlist.count;
    cli.command = std::move(list);
  } else if (root.got_subcommand("torrent-create")) {
    cli.command = Cmd::TorrentCreate{m.torrent_create.path, m.torrent_create.output};
  } else if (root.got_subcommand("torrent-info")) {
    cli.command = Cmd::TorrentInfo{m.torrent_source};
  } else if (root.got_subcommand("torrent-get")) {
    Cmd::TorrentGet get;
    get.source = m.torrent_source;
    get.output = m.torrent_get.output;
    // Joins the numbers of the repeated options in the order typed. With no `--files` the loop
    // does not run and the list stays empty, which the help describes as all files.
    for (const std::string& given : m.torrent_get.files) {
      auto numbers = file_numbers(given);
      if (!numbers) return std::unexpected(usage_error("--files: " + numbers.error()));
      get.files.insert(get.files.end(), numbers->begin(), numbers->end());
    }
    if (root.get_subcommand("torrent-get")->count("--seconds") > 0)
      get.seconds = m.torrent_get.seconds;
    get.use_existing = m.torrent_get.use_existing;
    cli.command = std::move(get);
  } else if (root.got_subcommand("pause")) {
    cli.command = Cmd::Pause{m.ids};
  } else if (root.got_subcommand("start")) {
    cli.command = Cmd::Start{m.ids};
  } else if (root.got_subcommand("remove")) {
    cli.command = Cmd::Remove{m.ids};
  } else if (root.got_subcommand("delete")) {
    cli.command = Cmd::Delete{m.ids};
  } else if (root.got_subcommand("pair")) {
    cli.command = Cmd::Pair{};
  } else if (root.got_subcommand("api")) {
    cli.command = Cmd::Api{m.api_state};
  } else {
    // Reached for `resume`, as the only subcommand without a test above. A new subcommand needs
    // its own branch before this one, or it would be run as a resume with empty fields.
    Cmd::Resume resume;
    resume.state = m.resume.state;
    resume.connections = m.resume.connections;
    resume.headers = m.resume.headers;
    resume.direct = m.resume.direct;
    cli.command = std::move(resume);
  }
  return cli;
}

// `help [COMMAND]`: the root's help or the named subcommand's.
ParseExit help_of(CLI::App& root, const std::vector<std::string>& names) {
  // Help that was asked for ends with status 0, unlike the same text printed when no arguments
  // were given.
  if (names.empty()) return ParseExit{0, root.help(), false};
  // Set in the try block; the catch returns, so it is not null after it.
  CLI::App* command = nullptr;
  try {
    // CLI11 throws for an unknown name, which becomes the same message as an unknown subcommand on
    // the command line. Only the first name is looked up.
    command = root.get_subcommand(names.front());
  } catch (const CLI::OptionNotFound&) {
    return usage_error("The subcommand '" + names.front() + "' wasn't recognized");
  }
  // `help help` prints the root's help, the same as a bare `help`.
  if (command->get_name() == "help") return ParseExit{0, root.help(), false};
  // The root's name is passed along so that the usage line shows the program before the
  // subcommand.
  return ParseExit{0, command->help(root.get_name()), false};
}

}  // namespace

// The way in: builds the parser, runs it over the arguments and returns either the command or the
// text and status to end with. The arguments come without the program's name. Parser exceptions of
// the ParseError family are caught here and do not reach the caller.
std::expected<Cli, ParseExit> parse(std::span<const std::string> args) {
  // Declared before root, and so destroyed after it, because root's options hold references into
  // it.
  Matches m;
  CLI::App root("", kProgramName);
  augment(root, m);
  // No arguments at all is treated as a usage error: the full help, but with status 2.
  if (args.empty()) return std::unexpected(ParseExit{2, root.help(), true});

  // The parser expects argv as main gets it and skips the first entry, so the program's name is
  // put in front. The other pointers lead into args, which must stay unchanged until parsing is
  // done.
  std::vector<const char*> argv{kProgramName};
  for (const auto& arg : args)
    argv.push_back(arg.c_str());
  try {
    root.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    std::ostringstream out;
    std::ostringstream err;
    // Help and version arrive as exceptions too. exit() writes their text to the first stream and
    // error messages to the second, and its code tells the two apart; other codes are replaced by
    // 2.
    const int code = root.exit(e, out, err);
    if (code == static_cast<int>(CLI::ExitCodes::Success)) {
      return std::unexpected(ParseExit{0, out.str(), false});
    }
    // A mistyped subcommand such as `gett` surfaces as a missing one, with the word left among the
    // unparsed arguments. Naming that word says more than the parser's message. A missing argument
    // of a known subcommand has a parsed subcommand and so keeps the parser's own text.
    if (e.get_name() == "RequiredError" && root.get_subcommands().empty() &&
        !root.remaining().empty()) {
      return std::unexpected(
          usage_error("The subcommand '" + root.remaining().front() + "' wasn't recognized"));
    }
    return std::unexpected(ParseExit{2, err.str(), true});
  }
  // Handled before read(), which has no branch for `help` and would return a resume command.
  if (root.got_subcommand("help")) return std::unexpected(help_of(root, m.help));
  return read(root, m);
}

// True for the three commands that TorrentCommands runs. A new torrent subcommand has to be listed
// here as well as in read().
bool torrent_command(const Cmd& command) {
  return command.get_if<Cmd::TorrentCreate>() != nullptr ||
         command.get_if<Cmd::TorrentInfo>() != nullptr ||
         command.get_if<Cmd::TorrentGet>() != nullptr;
}

// True for the commands that install yt-dlp, ffmpeg or gallery-dl and for those that fetch or list
// through them. Torrent commands and plain downloads are not among them.
bool helper_command(const Cmd& command) {
  return command.get_if<Cmd::InstallYtdlp>() != nullptr ||
         command.get_if<Cmd::InstallFfmpeg>() != nullptr ||
         command.get_if<Cmd::InstallGalleryDl>() != nullptr ||
         command.get_if<Cmd::GalleryGet>() != nullptr ||
         command.get_if<Cmd::VideoInfo>() != nullptr ||
         command.get_if<Cmd::VideoGet>() != nullptr ||
         command.get_if<Cmd::PlaylistInfo>() != nullptr ||
         command.get_if<Cmd::PlaylistGet>() != nullptr;
}

// True for the two commands that run a plain download, `get` and `resume`. A command meets at most
// one of these three tests; `status`, the actions, `pair` and `api` meet none.
bool download_command(const Cmd& command) {
  return command.get_if<Cmd::Get>() != nullptr || command.get_if<Cmd::Resume>() != nullptr;
}

}  // namespace jvr_cli
