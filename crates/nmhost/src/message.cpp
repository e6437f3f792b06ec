/*
 * Turns the JSON text of one request into a typed Message. The text is parsed, then each known
 * member is passed by its position in a key table to a setter, which converts the value and stores
 * it. Nested records go the same way with key tables of their own, or through the channel's
 * readers where the type is shared. Errors travel back as text through every level, and the first
 * failed conversion in a list rejects the whole list.
 */
#include "skerrydownloadmanager_nmhost/message.hpp"

#include <functional>
#include <span>

#include "kiln_json/json_read.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

using kiln_json::Value;
using Done = std::expected<void, std::string>;
using Failure = std::unexpected<std::string>;
// Reads one member value into the record; the index is the member's position.
using Set = std::function<Done(std::size_t, const Value&)>;

// A record comes as an object (unknown keys skipped) or as an array of its values in order.
Done read_record(const Value& v, std::span<const std::string_view> keys, std::string_view expected,
                 const Set& set) {
  return kiln_json::read_members(v, keys, {}, set, expected);
}

// Converts first and assigns only on success, so a failed conversion leaves the target as it was.
// JSON null gets no special treatment here: it goes to the converter like any other value.
template <class T, class Convert>
Done put(T& target, const Value& v, Convert convert) {
  auto c = convert(v);
  if (!c) return Failure(c.error());
  target = std::move(*c);
  return {};
}

// Optional members: JSON null is the same as a missing key.
template <class T, class Convert>
Done put_opt(std::optional<T>& target, const Value& v, Convert convert) {
  if (v.is_null()) {
    // An explicit null also clears a value set earlier, so the member ends up absent and the
    // converter never sees the null.
    target.reset();
    return {};
  }
  auto c = convert(v);
  if (!c) return Failure(c.error());
  target = std::move(*c);
  return {};
}

// An empty array gives an empty list. One element that is not text fails the whole list, so
// callers never get a shortened one.
std::expected<std::vector<std::string>, std::string> texts(const Value& v) {
  if (!v.is_array()) {
    return Failure("invalid type: " + kiln_json::describe(v) + ", expected a sequence");
  }
  std::vector<std::string> out;
  for (const Value& e : v) {
    auto t = kiln_json::as_text(e);
    if (!t) return Failure(t.error());
    out.push_back(std::move(*t));
  }
  return out;
}

// The channel's own readers of the shared records, given the value's text.
template <class T>
std::expected<T, std::string> shared_record(const Value& v) {
  // The value is written back to text and parsed again, which costs a second pass but leaves the
  // rules for the record in the channel's reader alone.
  return jvr_ipc::read_json<T>(v.dump());
}

// Same contract as texts, but each element goes through the channel's cookie reader; the first bad
// cookie rejects the jar.
std::expected<std::vector<jvr_ipc::BrowserCookie>, std::string> cookies(const Value& v) {
  if (!v.is_array()) {
    return Failure("invalid type: " + kiln_json::describe(v) + ", expected a sequence");
  }
  std::vector<jvr_ipc::BrowserCookie> out;
  for (const Value& e : v) {
    auto c = shared_record<jvr_ipc::BrowserCookie>(e);
    if (!c) return Failure(c.error());
    out.push_back(std::move(*c));
  }
  return out;
}

// In these key tables the position is the meaning: it is the index the setters switch on, and the
// order of values when a record comes as an array. Reordering a table without its switch would
// store values in the wrong members. For example, "referrer" is at 3 here, and lookup_ask stores
// index 3 in a.referrer.
constexpr std::string_view kLookupKeys[] = {"page", "src", "title", "referrer", "storeId"};
constexpr std::string_view kPollKeys[] = {"token"};
constexpr std::string_view kPickKeys[] = {"token", "choice", "storeId"};
constexpr std::string_view kNoticeKeys[] = {"why", "site", "name"};
constexpr std::string_view kFetchedKeys[] = {"referer", "origin"};

using kiln_json::as_bool;
using kiln_json::as_text;
using kiln_json::as_u64;

// Only page goes through put; the other four accept null as absent. The default branch stands for
// the last key, index 4, so a key added to the table needs a case of its own.
std::expected<LookupAsk, std::string> lookup_ask(const Value& v) {
  LookupAsk a;
  auto r = read_record(v, kLookupKeys, "struct LookupAsk", [&](std::size_t i, const Value& m) {
    switch (i) {
      case 0:
        return put(a.page, m, as_text);
      case 1:
        return put_opt(a.src, m, as_text);
      case 2:
        return put_opt(a.title, m, as_text);
      case 3:
        return put_opt(a.referrer, m, as_text);
      default:
        return put_opt(a.store_id, m, as_text);
    }
  });
  if (!r) return Failure(r.error());
  return a;
}

std::expected<PollAsk, std::string> poll_ask(const Value& v) {
  PollAsk a;
  auto r = read_record(v, kPollKeys, "struct PollAsk",
                       [&](std::size_t, const Value& m) { return put(a.token, m, as_text); });
  if (!r) return Failure(r.error());
  return a;
}

std::expected<PickAsk, std::string> pick_ask(const Value& v) {
  PickAsk a;
  auto r = read_record(v, kPickKeys, "struct PickAsk", [&](std::size_t i, const Value& m) {
    switch (i) {
      case 0:
        return put(a.token, m, as_text);
      case 1:
        // The choice must convert to an unsigned 64-bit number, while the token beside it is text.
        return put(a.choice, m, as_u64);
      default:
        return put_opt(a.store_id, m, as_text);
    }
  });
  if (!r) return Failure(r.error());
  return a;
}

// All three members go through put, so none of them treats null as a missing key.
std::expected<Notice, std::string> notice(const Value& v) {
  Notice n;
  auto r = read_record(v, kNoticeKeys, "struct Notice", [&](std::size_t i, const Value& m) {
    switch (i) {
      case 0:
        return put(n.why, m, as_text);
      case 1:
        return put(n.site, m, as_text);
      default:
        return put(n.name, m, as_text);
    }
  });
  if (!r) return Failure(r.error());
  return n;
}

std::expected<FetchedWith, std::string> fetched_with(const Value& v) {
  FetchedWith f;
  auto r = read_record(v, kFetchedKeys, "struct FetchedWith", [&](std::size_t i, const Value& m) {
    // Two keys, so index 0 is referer and the other can only be origin; either may be null.
    return i == 0 ? put_opt(f.referer, m, as_text) : put_opt(f.origin, m, as_text);
  });
  if (!r) return Failure(r.error());
  return f;
}

// The order must match the case numbers in member and the array form of a message. Counting from
// 0, "size" is 13 and "fetchedWith" 41. A new key belongs at the end: inserted in the middle, it
// would shift every later case and change what senders of the array form mean.
constexpr std::string_view kKeys[kMessageKeys] = {
    "rules",       "hello",     "v",           "url",          "referrer",    "pageUrl",
    "cookies",     "cookieJar", "userAgent",   "brands",       "filename",    "nameGuessed",
    "finalUrl",    "size",      "mime",        "post",         "postType",    "private",
    "proxy",       "proxyPac",  "proxyLogin",  "explicit",     "panel",       "video",
    "src",         "title",     "direct",      "showDownload", "showSite",    "hideSite",
    "openOptions", "page",      "links",       "linksPart",    "excludeSite", "includeSite",
    "open",        "declined",  "videoLookup", "videoPoll",    "videoPick",   "fetchedWith",
};

// Stores one top-level value by its index in kKeys. Members stored with put_opt take null as
// absent; those stored with put hand null to their converter.
Done member(Message& m, std::size_t i, const Value& v) {
  switch (i) {
    case 0:
      return put(m.rules, v, as_bool);
    case 1:
      return put(m.hello, v, as_bool);
    case 2:
      return put_opt(m.v, v, as_text);
    case 3:
      return put(m.url, v, as_text);
    case 4:
      return put_opt(m.referrer, v, as_text);
    case 5:
      return put_opt(m.page_url, v, as_text);
    // Plain text, unlike cookieJar at the next index, which is a list of cookie records.
    case 6:
      return put_opt(m.cookies, v, as_text);
    case 7:
      return put(m.cookie_jar, v, cookies);
    case 8:
      return put_opt(m.user_agent, v, as_text);
    case 9:
      // A null here reaches texts, which refuses it as not being a sequence; an empty array is the
      // way to send no brands.
      return put(m.brands, v, texts);
    case 10:
      return put_opt(m.filename, v, as_text);
    case 11:
      return put(m.name_guessed, v, as_bool);
    case 12:
      return put_opt(m.final_url, v, as_text);
    case 13:
      // Optional, so an unknown size can be sent as null and stays distinct from a size of 0.
      return put_opt(m.size, v, as_u64);
    case 14:
      return put_opt(m.mime, v, as_text);
    case 15:
      return put_opt(m.post, v, as_text);
    case 16:
      return put_opt(m.post_type, v, as_text);
    case 17:
      // The field differs from its key because private is a keyword in C++; explicit below is the
      // same case.
      return put(m.is_private, v, as_bool);
    case 18:
      return put_opt(m.proxy, v, as_text);
    case 19:
      return put_opt(m.proxy_pac, v, as_text);
    case 20:
      return put(m.proxy_login, v, as_bool);
    case 21:
      return put(m.is_explicit, v, as_bool);
    case 22:
      return put(m.panel, v, as_bool);
    case 23:
      return put(m.video, v, as_bool);
    case 24:
      return put_opt(m.src, v, as_text);
    case 25:
      return put_opt(m.title, v, as_text);
    case 26:
      return put(m.direct, v, as_bool);
    case 27:
      return put_opt(m.show_download, v, as_text);
    case 28:
      return put_opt(m.show_site, v, as_text);
    case 29:
      return put_opt(m.hide_site, v, as_text);
    case 30:
      return put(m.open_options, v, as_bool);
    case 31:
      return put_opt(m.page, v, as_text);
    case 32:
      return put(m.links, v, texts);
    case 33:
      // LinksPart is a record shared with the channel, so it is re-read from text by shared_record
      // rather than by a setter here.
      return put_opt(m.links_part, v, shared_record<jvr_ipc::LinksPart>);
    case 34:
      return put_opt(m.exclude_site, v, as_text);
    case 35:
      return put_opt(m.include_site, v, as_text);
    case 36:
      return put(m.open, v, as_bool);
    case 37:
      // Here and in the video members below, null means that the record is absent, but a record
      // that is present and malformed fails the whole message.
      return put_opt(m.declined, v, notice);
    case 38:
      return put_opt(m.video_lookup, v, lookup_ask);
    case 39:
      return put_opt(m.video_poll, v, poll_ask);
    case 40:
      return put_opt(m.video_pick, v, pick_ask);
    default:
      // Reached for index 41, the last key. Unlike the nested records above it uses put, so null
      // goes to fetched_with instead of clearing the member.
      return put(m.fetched_with, v, fetched_with);
  }
}

const kiln_json::Shape& object_shape() {
  // Built on the first call and kept for the life of the process, since the key list never changes
  // and a shape is needed for each keyed message. The views point at string literals, which
  // outlive it.
  static const kiln_json::Shape shape = [] {
    std::vector<std::string_view> keys(std::begin(kKeys), std::end(kKeys));
    return kiln_json::Shape::only(keys);
  }();
  return shape;
}

}  // namespace

// Accepts both forms of a message, an object or an array of values. On failure no partly filled
// Message gets out: the caller receives only the error text, which serve sends back as a refusal.
std::expected<Message, std::string> read_message(std::string_view text) {
  // In the keyed form unknown keys are read for syntax alone; the array form has none, and its
  // nested records must be built whole.
  auto first = text.find_first_not_of(" \t\r\n");
  bool keyed = first != std::string_view::npos && text[first] == '{';
  auto value = kiln_json::parse(text, keyed ? object_shape() : kiln_json::Shape::any());
  if (!value) return Failure(value.error());
  // Members whose keys do not come keep the values they have from this initialisation.
  Message m;
  auto r = read_record(*value, kKeys, "struct Message",
                       [&m](std::size_t i, const Value& v) { return member(m, i, v); });
  if (!r) return Failure(r.error());
  return m;
}

}  // namespace skerrydownloadmanager_nmhost
