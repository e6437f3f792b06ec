#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_ipc {

// One cookie as a browser's cookie interface reports it.
struct BrowserCookie {
  std::string name;
  std::string value;
  std::string domain;
  bool host_only = false;
  std::string path;
  bool secure = false;
  std::optional<double> expires;  // seconds since 1970-01-01 UTC

  bool operator==(const BrowserCookie&) const = default;
};

// Which part of a page's link list, sent in several messages, a command carries.
struct LinksPart {
  std::string batch;
  std::uint32_t index = 0;
  std::uint32_t count = 0;

  // A name of 1 to 64 letters, digits and "-", 1 to 256 parts, and an index below the count.
  bool valid() const;
  bool operator==(const LinksPart&) const = default;
};

struct VideoLookup {
  std::string address;
  std::optional<std::string> title;
  std::optional<std::string> store_id;

  bool operator==(const VideoLookup&) const = default;
};

struct VideoPick {
  std::string token;
  std::uint64_t choice = 0;
  std::optional<std::string> store_id;

  bool operator==(const VideoPick&) const = default;
};

// The words of `Command::action`, what the running app is asked to do.
namespace action {
inline constexpr std::string_view add = "add";
inline constexpr std::string_view pause = "pause";
inline constexpr std::string_view start = "start";
inline constexpr std::string_view remove = "remove";
inline constexpr std::string_view remove_with_files = "delete";
inline constexpr std::string_view start_queue = "start_queue";
inline constexpr std::string_view stop_queue = "stop_queue";
}  // namespace action

// Every request from outside the GUI program: a flat record of optional members.
struct Command {
  std::optional<std::string> url;
  std::optional<std::string> dir;
  std::optional<std::string> name;
  bool later = false;
  bool silent = false;
  bool start_queue = false;
  std::optional<std::string> referer;
  std::optional<std::string> page_url;
  std::optional<std::string> origin;
  std::optional<std::string> cookies;
  std::vector<BrowserCookie> cookie_jar;
  std::optional<std::string> user_agent;
  std::optional<std::string> final_url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> mime;
  std::optional<std::string> post;
  std::optional<std::string> post_type;
  bool is_private = false;  // key "private"
  std::optional<std::string> proxy;
  std::optional<std::string> proxy_pac;
  bool proxy_login = false;
  std::optional<std::string> query;
  std::optional<bool> api;
  std::optional<std::string> action;
  std::vector<std::uint64_t> ids;
  std::optional<std::string> category;
  std::optional<std::string> queue;
  bool pair = false;
  bool exit = false;
  bool startup = false;
  std::optional<std::string> show;
  std::optional<std::string> video_page;
  std::optional<std::string> video_title;
  std::optional<VideoLookup> video_lookup;
  std::optional<std::string> video_poll;
  std::optional<VideoPick> video_pick;
  std::optional<std::string> panel_hide_site;
  std::optional<std::string> panel_show_site;
  bool video_direct = false;
  std::optional<std::string> show_download;
  std::vector<std::string> links;
  std::optional<LinksPart> links_part;
  std::optional<std::string> exclude_site;
  std::optional<std::string> include_site;

  // Never travel over the channel: set by the remote-control server for its own requests.
  std::optional<std::vector<std::uint8_t>> torrent_file;
  bool from_remote = false;

  // Whether the sender waits for the controller's answer rather than a plain "ok".
  bool wants_reply() const;
  // An address or a page's links to add from outside the remote control: the sender hears
  // what the controller made of it, its refusal included.
  bool waits_for_refusal() const;

  bool operator==(const Command&) const = default;
};

// One request line of the channel: the token beside the command's members.
struct Envelope {
  std::string token;
  Command command;

  bool operator==(const Envelope&) const = default;
};

// Compact JSON, members in their fixed order; the channel adds the line break. Fails only
// for texts that are not UTF-8.
std::expected<std::string, std::string> write_envelope(const Envelope& envelope);
// Reads one request line; the error is the JSON reader's text.
std::expected<Envelope, std::string> read_envelope(std::string_view line);

// The sub-records on their own, with the same rules (the browser host reads and writes them).
std::expected<std::string, std::string> write_json(const BrowserCookie& cookie);
std::expected<std::string, std::string> write_json(const LinksPart& part);
std::expected<std::string, std::string> write_json(const VideoLookup& lookup);
std::expected<std::string, std::string> write_json(const VideoPick& pick);
template <class T>
std::expected<T, std::string> read_json(std::string_view text);

// The command of a program start, from its arguments after the program path; none when no
// argument was recognised.
std::optional<Command> parse_args(const std::vector<std::string>& args);

// A switch that a program takes beside the command's own, spelt as `parse_args` reads switches
// (marks stripped, lower case); with `value` it takes the next argument.
struct OwnSwitch {
  std::string_view word;
  bool value = false;
};
// The first argument that neither the command's switches nor the program's own take (a web
// address without /d, a word, an unknown switch); none when every argument is taken.
std::optional<std::string> untaken_arg(const std::vector<std::string>& args,
                                       std::span<const OwnSwitch> own);

}  // namespace jvr_ipc
