#include "html/json_ld.hpp"

#include <string_view>

namespace jvr_engine::html::detail {
namespace {

constexpr std::size_t kMaxDepth = kiln_json::kMaxDepth;

bool names_video_object(std::string_view type) {
  constexpr std::string_view word = "VideoObject";
  if (type == word) return true;
  if (type.size() <= word.size() || !type.ends_with(word)) return false;
  const char before = type[type.size() - word.size() - 1];
  return before == ':' || before == '/';
}

bool is_video_object(const JsonValue& object) {
  auto type = object.find("@type");
  if (type == object.end()) return false;
  if (type->is_string()) return names_video_object(type->get_ref<const std::string&>());
  if (!type->is_array()) return false;
  for (const JsonValue& element : *type) {
    if (element.is_string() && names_video_object(element.get_ref<const std::string&>()))
      return true;
  }
  return false;
}

void walk(const JsonValue& value, bool main, std::vector<VideoObject>& found, std::size_t depth) {
  if (depth > kMaxDepth) return;
  if (value.is_array()) {
    for (const JsonValue& element : value)
      walk(element, main, found, depth + 1);
  } else if (value.is_object()) {
    if (is_video_object(value)) {
      found.emplace_back(&value, main);
      return;
    }
    // The object's members are held sorted by name, byte by byte.
    for (auto member = value.begin(); member != value.end(); ++member)
      walk(member.value(), member.key() == "mainEntity", found, depth + 1);
  }
}

std::optional<std::string> link(const JsonValue* value, std::size_t depth) {
  while (value->is_object()) {
    if (++depth > kMaxDepth) return std::nullopt;
    auto id = value->find("@id");
    if (id == value->end()) id = value->find("url");
    if (id == value->end()) return std::nullopt;
    value = &*id;
  }
  if (value->is_string()) return value->get<std::string>();
  if (!value->is_array() || depth + 1 > kMaxDepth) return std::nullopt;
  for (const JsonValue& element : *value) {
    if (auto found = link(&element, depth + 1)) return found;
  }
  return std::nullopt;
}

}  // namespace

void video_objects(const JsonValue& value, bool main, std::vector<VideoObject>& found) {
  walk(value, main, found, 0);
}

std::optional<std::string> link_of(const JsonValue& value) {
  return link(&value, 0);
}

}  // namespace jvr_engine::html::detail
