#pragma once
// One message from the browser extension, as it arrives in a frame.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jvr_ipc/command.hpp"

namespace skerrydownloadmanager_nmhost {

struct LookupAsk {
  std::string page;
  std::optional<std::string> src;
  std::optional<std::string> title;
  std::optional<std::string> referrer;
  std::optional<std::string> store_id;  // key "storeId"
};

struct PollAsk {
  std::string token;
};

struct PickAsk {
  std::string token;
  std::uint64_t choice = 0;
  std::optional<std::string> store_id;  // key "storeId"
};

// A download the extension left to the browser, and why.
struct Notice {
  std::string why;
  std::string site;
  std::string name;
};

// The headers the browser itself sent when it fetched a media address.
struct FetchedWith {
  std::optional<std::string> referer;
  std::optional<std::string> origin;

  // The recorded origin when it may be sent; nothing without a direct media address.
  std::optional<std::string> origin_for(const std::optional<std::string>& media) const;
  // The recorded referer when it may be sent, else the fallback.
  std::string referer_or(std::string_view fallback) const;
};

// Members in the order of the array form; the JSON keys are camelCase.
struct Message {
  bool rules = false;
  bool hello = false;
  std::optional<std::string> v;
  std::string url;
  std::optional<std::string> referrer;
  std::optional<std::string> page_url;
  std::optional<std::string> cookies;
  std::vector<jvr_ipc::BrowserCookie> cookie_jar;
  std::optional<std::string> user_agent;
  std::vector<std::string> brands;
  std::optional<std::string> filename;
  bool name_guessed = false;
  std::optional<std::string> final_url;
  std::optional<std::uint64_t> size;
  std::optional<std::string> mime;
  std::optional<std::string> post;
  std::optional<std::string> post_type;
  bool is_private = false;  // key "private"
  std::optional<std::string> proxy;
  std::optional<std::string> proxy_pac;
  bool proxy_login = false;
  bool is_explicit = false;  // key "explicit"
  bool panel = false;
  bool video = false;
  std::optional<std::string> src;
  std::optional<std::string> title;
  bool direct = false;
  std::optional<std::string> show_download;
  std::optional<std::string> show_site;
  std::optional<std::string> hide_site;
  bool open_options = false;
  std::optional<std::string> page;
  std::vector<std::string> links;
  std::optional<jvr_ipc::LinksPart> links_part;
  std::optional<std::string> exclude_site;
  std::optional<std::string> include_site;
  bool open = false;
  std::optional<Notice> declined;
  std::optional<LookupAsk> video_lookup;
  std::optional<PollAsk> video_poll;
  std::optional<PickAsk> video_pick;
  FetchedWith fetched_with;
};

inline constexpr std::size_t kMessageKeys = 42;

// Reads the text of one frame: an object, or an array of the values in member order, with
// nothing but white space after it. The error is the reader's description.
std::expected<Message, std::string> read_message(std::string_view text);

}  // namespace skerrydownloadmanager_nmhost
