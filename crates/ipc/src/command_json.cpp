/*
 * Converts commands and their nested records to and from JSON, driven by tables of members. An
 * entry joins a key with a writer and a reader, both generated from a field pointer and a
 * converter, so one entry serves both directions. Nested records go through write_record and
 * read_record, while the envelope functions walk the command's table themselves and handle the
 * token apart from it. The parser's shape comes from that same table. Failures travel up as text,
 * and the envelope reader adds the name of the field.
 */
#include <array>
#include <cmath>
#include <span>

#include "json_write.hpp"
#include "jvr_ipc/command.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_ipc {

namespace json = kiln_json;

namespace {

using detail::Out;
using detail::text_or_null;
using json::Value;
using Failure = std::unexpected<std::string>;
using Done = std::expected<void, std::string>;

using json::read_members;

// Converts first and stores only on success, so a failed member leaves the target as it was.
template <class T, class Convert>
Done assign(T& target, const Value& v, Convert convert) {
  auto c = convert(v);
  if (!c) return Failure(c.error());
  target = std::move(*c);
  return {};
}

// Null reads as none, but a value of another type is an error and not none. The three readers
// below keep the same rule for numbers and booleans.
std::expected<std::optional<std::string>, std::string> text_or_none(const Value& v) {
  if (v.is_null()) return std::optional<std::string>{};
  auto t = json::as_text(v);
  if (!t) return Failure(t.error());
  return std::optional<std::string>(std::move(*t));
}

std::expected<std::optional<double>, std::string> number_or_none(const Value& v) {
  if (v.is_null()) return std::optional<double>{};
  auto n = json::as_number(v);
  if (!n) return Failure(n.error());
  return std::optional<double>(*n);
}

std::expected<std::optional<bool>, std::string> bool_or_none(const Value& v) {
  if (v.is_null()) return std::optional<bool>{};
  auto b = json::as_bool(v);
  if (!b) return Failure(b.error());
  return std::optional<bool>(*b);
}

std::expected<std::optional<std::uint64_t>, std::string> u64_or_none(const Value& v) {
  if (v.is_null()) return std::optional<std::uint64_t>{};
  auto n = json::as_u64(v);
  if (!n) return Failure(n.error());
  return std::optional<std::uint64_t>(*n);
}

// Declared ahead because out_value calls them, while their definitions need the tables further
// down, whose entries call out_value in turn.
Out to_out(const BrowserCookie& c);
Out to_out(const LinksPart& p);
Out to_out(const VideoLookup& v);
Out to_out(const VideoPick& v);

template <class T>
Out opt_record(const std::optional<T>& v) {
  return v ? to_out(*v) : Out(nullptr);
}

// The type of a field picks the overload by which its entry writes it, so a table names no
// converter for writing, only one for reading.
Out out_value(bool b) {
  return Out(b);
}
Out out_value(const std::string& s) {
  return Out(s);
}
Out out_value(std::uint32_t n) {
  return Out(n);
}
Out out_value(std::uint64_t n) {
  return Out(n);
}
// JSON has no infinity or NaN: such an expiry goes out as none.
Out out_value(const std::optional<double>& n) {
  return n && std::isfinite(*n) ? Out(*n) : Out(nullptr);
}
Out out_value(const std::optional<std::string>& s) {
  return text_or_null(s);
}
Out out_value(const std::optional<bool>& b) {
  return b ? Out(*b) : Out(nullptr);
}
Out out_value(const std::optional<std::uint64_t>& n) {
  return n ? Out(*n) : Out(nullptr);
}
Out out_value(const std::vector<std::uint64_t>& ids) {
  return Out(ids);
}
Out out_value(const std::vector<std::string>& texts) {
  return Out(texts);
}
Out out_value(const std::vector<BrowserCookie>& cookies) {
  Out list = Out::array();
  for (const auto& c : cookies)
    list.push_back(to_out(c));
  return list;
}
// Takes the optionals of nested records. For optional text, numbers and booleans the plain
// overloads above match equally well and win over a template.
template <class T>
Out out_value(const std::optional<T>& record) {
  return opt_record(record);
}

// Decides whether a WhenPresent member is written. An optional counts by being set, even to empty
// text; a list counts by having elements.
template <class T>
bool present(const std::optional<T>& v) {
  return v.has_value();
}
template <class T>
bool present(const std::vector<T>& v) {
  return !v.empty();
}

// With Always an unset optional is written as null and an empty list as an empty array; with
// WhenPresent the key is left out.
enum class Written : std::uint8_t { Always, WhenPresent };

// One member of a record on the wire: its key, when it is written, and how it is read. A
// record's table is the order of its written keys and of its array form.
template <class T>
struct Member {
  std::string_view key;
  // Plain function pointers, which lambdas without captures convert to. That lets entries for
  // fields of different types share one array, and lets the nested records' tables be constexpr.
  void (*write)(const T&, Out&, std::string_view);
  Done (*read)(T&, const Value&);
};

// Finds the record type from a field pointer: for &LinksPart::index it gives LinksPart. The
// primary template has no body, so anything but a member pointer fails to compile.
template <class>
struct RecordOf;
template <class R, class V>
struct RecordOf<V R::*> {
  using type = R;
};

// Field and converter are template arguments and not parameters, so the two lambdas can use them
// without capturing. Each use thus makes its own pair of functions.
template <auto Field, auto Convert, Written W = Written::Always>
constexpr auto member(std::string_view key) {
  using R = typename RecordOf<decltype(Field)>::type;
  return Member<R>{key,
                   [](const R& c, Out& o, std::string_view k) {
                     const auto& value = c.*Field;
                     // Settled at compile time so that `present` is looked up only for fields that
                     // ask for it; a plain bool has no such overload and would not compile here.
                     if constexpr (W == Written::WhenPresent) {
                       if (!present(value)) return;
                     }
                     o[k] = out_value(value);
                   },
                   [](R& c, const Value& v) { return assign(c.*Field, v, Convert); }};
}

template <class T, std::size_t N>
Out write_record(const T& record, const std::array<Member<T>, N>& members) {
  Out o = Out::object();
  for (const auto& m : members)
    m.write(record, o, m.key);
  return o;
}

// A record comes as an object or as the array of its members in table order.
template <class T, std::size_t N>
std::expected<T, std::string> read_record(const Value& v, const std::array<Member<T>, N>& members,
                                          std::span<const std::string_view> aliases = {}) {
  // Keys are taken in table order, so the position i that read_members passes back is also the
  // index of the entry that reads the member.
  const auto keys = json::keys_of(members);
  T record;
  auto r = read_members(v, keys, aliases,
                        [&](std::size_t i, const Value& m) { return members[i].read(record, m); });
  if (!r) return Failure(r.error());
  return record;
}

using json::as_bool;
using json::as_text;
using json::as_u32;
using json::as_u64;

using C = BrowserCookie;
// The order is part of the format: in the array form the first element is the name, the second the
// value, and so on. Moving an entry or putting one in between changes what such an array means.
constexpr std::array<Member<C>, 7> kCookie = {
    member<&C::name, as_text>("name"),
    member<&C::value, as_text>("value"),
    member<&C::domain, as_text>("domain"),
    member<&C::host_only, as_bool>("host_only"),
    member<&C::path, as_text>("path"),
    member<&C::secure, as_bool>("secure"),
    member<&C::expires, number_or_none>("expires"),
};
// The browsers' own names for two of the members.
constexpr std::string_view kCookieAliases[] = {"", "", "", "hostOnly", "", "", "expirationDate"};

// The size must match the number of entries. One too large would still compile, and the last entry
// would hold an empty key and null function pointers.
constexpr std::array<Member<LinksPart>, 3> kLinksPart = {
    member<&LinksPart::batch, as_text>("batch"),
    member<&LinksPart::index, as_u32>("index"),
    member<&LinksPart::count, as_u32>("count"),
};

constexpr std::array<Member<VideoLookup>, 3> kLookup = {
    member<&VideoLookup::address, as_text>("address"),
    member<&VideoLookup::title, text_or_none>("title"),
    member<&VideoLookup::store_id, text_or_none>("store_id"),
};

constexpr std::array<Member<VideoPick>, 3> kPick = {
    member<&VideoPick::token, as_text>("token"),
    member<&VideoPick::choice, as_u64>("choice"),
    member<&VideoPick::store_id, text_or_none>("store_id"),
};

Out to_out(const BrowserCookie& c) {
  return write_record(c, kCookie);
}
Out to_out(const LinksPart& p) {
  return write_record(p, kLinksPart);
}
Out to_out(const VideoLookup& v) {
  return write_record(v, kLookup);
}
Out to_out(const VideoPick& v) {
  return write_record(v, kPick);
}

// Aliases go with the table by position: hostOnly stands fourth, as host_only does, and
// expirationDate seventh, as expires does. An alias must move along with its entry; empty ones
// fill the places of members without one.
std::expected<BrowserCookie, std::string> cookie_of(const Value& v) {
  return read_record(v, kCookie, kCookieAliases);
}
// Only the types are judged here. Whether the batch name and the numbers fit together is left to
// LinksPart::valid.
std::expected<LinksPart, std::string> links_part_of(const Value& v) {
  return read_record(v, kLinksPart);
}
std::expected<VideoLookup, std::string> lookup_of(const Value& v) {
  return read_record(v, kLookup);
}
std::expected<VideoPick, std::string> pick_of(const Value& v) {
  return read_record(v, kPick);
}

std::expected<std::string, std::string> dump(const Out& o) {
  return detail::compact(o);
}

// Wraps the converter of a record so that null gives none; otherwise the record is read as usual
// and its error passed on.
template <class T, class Convert>
auto optional_record(Convert convert) {
  return [convert](const Value& v) -> std::expected<std::optional<T>, std::string> {
    if (v.is_null()) return std::optional<T>{};
    auto r = convert(v);
    if (!r) return Failure(r.error());
    return std::optional<T>(std::move(*r));
  };
}

// Makes a converter for lists out of one for elements. The first bad element fails the whole list,
// and null is refused like any other value that isn't an array.
template <class T, class Convert>
auto list_of(Convert convert) {
  return [convert](const Value& v) -> std::expected<std::vector<T>, std::string> {
    if (!v.is_array())
      return Failure("invalid type: " + json::describe(v) + ", expected a sequence");
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& e : v) {
      auto r = convert(e);
      if (!r) return Failure(r.error());
      out.push_back(std::move(*r));
    }
    return out;
  };
}

// The closure that list_of returns holds its converter and can't be a template argument of member,
// so plain functions wrap it for the table. The same goes for the optional records below.
std::expected<std::vector<BrowserCookie>, std::string> cookie_list(const Value& v) {
  return list_of<BrowserCookie>(cookie_of)(v);
}
std::expected<std::vector<std::uint64_t>, std::string> id_list(const Value& v) {
  return list_of<std::uint64_t>(json::as_u64)(v);
}
std::expected<std::vector<std::string>, std::string> text_list(const Value& v) {
  return list_of<std::string>(json::as_text)(v);
}
std::expected<std::optional<VideoLookup>, std::string> opt_lookup(const Value& v) {
  return optional_record<VideoLookup>(lookup_of)(v);
}
std::expected<std::optional<VideoPick>, std::string> opt_pick(const Value& v) {
  return optional_record<VideoPick>(pick_of)(v);
}
std::expected<std::optional<LinksPart>, std::string> opt_links_part(const Value& v) {
  return optional_record<LinksPart>(links_part_of)(v);
}

// Shorthand for optional text that is always written, as null when unset. Text that must be left
// out when unset is spelled with member and kPresent instead.
template <auto Field>
constexpr auto text(std::string_view key) {
  return member<Field, text_or_none>(key);
}
template <auto Field>
constexpr auto flag(std::string_view key) {
  return member<Field, json::as_bool>(key);
}
constexpr auto kPresent = Written::WhenPresent;

// The wire order of the command's members.
const Member<Command> kMembers[] = {
    text<&Command::url>("url"),
    text<&Command::dir>("dir"),
    text<&Command::name>("name"),
    flag<&Command::later>("later"),
    flag<&Command::silent>("silent"),
    flag<&Command::start_queue>("start_queue"),
    text<&Command::referer>("referer"),
    member<&Command::page_url, text_or_none, kPresent>("page_url"),
    member<&Command::origin, text_or_none, kPresent>("origin"),
    text<&Command::cookies>("cookies"),
    member<&Command::cookie_jar, cookie_list, kPresent>("cookie_jar"),
    text<&Command::user_agent>("user_agent"),
    text<&Command::final_url>("final_url"),
    member<&Command::size, u64_or_none>("size"),
    text<&Command::mime>("mime"),
    text<&Command::post>("post"),
    text<&Command::post_type>("post_type"),
    flag<&Command::is_private>("private"),
    text<&Command::proxy>("proxy"),
    text<&Command::proxy_pac>("proxy_pac"),
    flag<&Command::proxy_login>("proxy_login"),
    text<&Command::query>("query"),
    member<&Command::api, bool_or_none>("api"),
    text<&Command::action>("action"),
    member<&Command::ids, id_list>("ids"),
    text<&Command::category>("category"),
    text<&Command::queue>("queue"),
    flag<&Command::pair>("pair"),
    flag<&Command::exit>("exit"),
    flag<&Command::startup>("startup"),
    text<&Command::show>("show"),
    text<&Command::video_page>("video_page"),
    text<&Command::video_title>("video_title"),
    member<&Command::video_lookup, opt_lookup>("video_lookup"),
    text<&Command::video_poll>("video_poll"),
    member<&Command::video_pick, opt_pick>("video_pick"),
    text<&Command::panel_hide_site>("panel_hide_site"),
    text<&Command::panel_show_site>("panel_show_site"),
    flag<&Command::video_direct>("video_direct"),
    text<&Command::show_download>("show_download"),
    member<&Command::links, text_list>("links"),
    member<&Command::links_part, opt_links_part, kPresent>("links_part"),
    text<&Command::exclude_site>("exclude_site"),
    member<&Command::include_site, text_or_none, kPresent>("include_site"),
};

// Built from the command's table, so a new entry there is let through by the parser without an
// edit here. The token needs its own line, as it belongs to the envelope and not to the command.
const json::Shape& envelope_shape() {
  static const json::Shape shape = [] {
    json::Shape s{false, {}};
    s.keys.emplace("token", json::Shape{});
    for (const auto& m : kMembers)
      s.keys.emplace(std::string(m.key), json::Shape{});
    return s;
  }();
  return shape;
}

}  // namespace

std::expected<std::string, std::string> write_envelope(const Envelope& envelope) {
  Out o = Out::object();
  // The token shares one flat object with the command's members, so no entry of the table may use
  // its key: the loop below would overwrite it.
  o["token"] = envelope.token;
  for (const auto& m : kMembers)
    m.write(envelope.command, o, m.key);
  return dump(o);
}

std::expected<Envelope, std::string> read_envelope(std::string_view line) {
  // The envelope has no array form, unlike the nested records, so the first character that isn't
  // white space must open an object. For "  [1]" that is the bracket at position 2, and the line
  // is refused before parsing. The lookups by key below rely on this.
  auto first = line.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos || line[first] != '{') {
    return Failure("expected a JSON object");
  }
  auto value = json::parse(line, envelope_shape());
  if (!value) return Failure(value.error());
  // The command starts with its defaults, and a missing key leaves them in place: a line with
  // nothing but a token gives a command as if newly made.
  Envelope e;
  auto token = value->find("token");
  // The token is the one key that must be there; without it the command's members aren't looked
  // at.
  if (token == value->end()) return Failure("missing field `token`");
  if (auto t = json::as_text(*token); t) {
    e.token = std::move(*t);
  } else {
    return Failure(t.error() + " for field `token`");
  }
  // Goes by the table and not by the line, so of two bad members the one that comes first in the
  // table is reported. The first failure ends the reading, and the half-filled command is dropped
  // with it.
  for (const auto& m : kMembers) {
    auto it = value->find(m.key);
    if (it == value->end()) continue;
    if (auto r = m.read(e.command, *it); !r) {
      return Failure(r.error() + " for field `" + std::string(m.key) + "`");
    }
  }
  return e;
}

// Writes the record by itself through the same table as inside an envelope, so both forms have the
// same keys.
std::expected<std::string, std::string> write_json(const BrowserCookie& c) {
  return dump(to_out(c));
}
std::expected<std::string, std::string> write_json(const LinksPart& p) {
  return dump(to_out(p));
}
std::expected<std::string, std::string> write_json(const VideoLookup& v) {
  return dump(to_out(v));
}
std::expected<std::string, std::string> write_json(const VideoPick& v) {
  return dump(to_out(v));
}

namespace {
// Parses a record that stands by itself, with no shape to narrow it. The array form is taken here
// at the top level too: ["b1",0,2] reads as a links part with batch b1, index 0 and count 2.
template <class T, class Convert>
std::expected<T, std::string> read_record(std::string_view text, Convert convert) {
  auto value = json::parse(text);
  if (!value) return Failure(value.error());
  return convert(*value);
}
}  // namespace

template <>
std::expected<BrowserCookie, std::string> read_json<BrowserCookie>(std::string_view text) {
  return read_record<BrowserCookie>(text, cookie_of);
}
template <>
std::expected<LinksPart, std::string> read_json<LinksPart>(std::string_view text) {
  return read_record<LinksPart>(text, links_part_of);
}
template <>
std::expected<VideoLookup, std::string> read_json<VideoLookup>(std::string_view text) {
  return read_record<VideoLookup>(text, lookup_of);
}
template <>
std::expected<VideoPick, std::string> read_json<VideoPick>(std::string_view text) {
  return read_record<VideoPick>(text, pick_of);
}

}  // namespace jvr_ipc
