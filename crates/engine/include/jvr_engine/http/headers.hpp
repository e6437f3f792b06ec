#pragma once
// A header set as sent or received: name and value pairs in their order, names looked up without
// regard to ASCII letter case. Values are bytes as they travel; checking them with valid_value
// before they go on the wire is the sender's job.

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_engine::http {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// What a header value may hold to be sent: tabs, spaces, visible ASCII and bytes beyond ASCII;
// no other control character (a line break would start a header of the sender's making).
bool valid_value(std::string_view value);

// Whether two header names are the same, ASCII letter case aside.
bool same_name(std::string_view a, std::string_view b);

struct Headers {
  std::vector<Header> entries;

  Headers() = default;
  Headers(std::initializer_list<Header> list) : entries(list) {}

  // The value of the first header with that name.
  std::optional<std::string_view> get(std::string_view name) const;
  std::vector<std::string_view> get_all(std::string_view name) const;
  bool contains(std::string_view name) const { return get(name).has_value(); }

  // Gives the first header of that name the value, in its place, and drops the later ones;
  // appends the header when there is none.
  void set(std::string_view name, std::string_view value);
  void append(std::string_view name, std::string_view value);
  // Drops every header of that name; gives how many there were.
  std::size_t remove(std::string_view name);

  bool empty() const { return entries.empty(); }
  std::size_t size() const { return entries.size(); }
  auto begin() const { return entries.begin(); }
  auto end() const { return entries.end(); }

  bool operator==(const Headers&) const = default;
};

}  // namespace jvr_engine::http
