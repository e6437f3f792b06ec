#include "jvr_tools/resolve/retype.hpp"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/url/url.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_tools::resolve {
namespace {

constexpr std::array<std::string_view, 23> kUntypedExtensions = {
    "php", "php3", "php4", "php5", "phtml",  "asp",   "aspx", "ashx",
    "axd", "jsp",  "jspx", "do",   "action", "cgi",   "pl",   "cfm",
    "py",  "rb",   "htm",  "html", "xhtml",  "shtml", "dhtml"};

std::optional<std::string> from_address(const nlohmann::json& format) {
  const auto found = format.find("url");
  if (found == format.end() || !found->is_string()) return std::nullopt;
  const auto address = jvr_engine::url::Url::parse(found->get_ref<const std::string&>());
  if (!address) return std::nullopt;
  const std::string name = jvr_engine::naming::address_name(*address);
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || jvr_engine::naming::is_script_name(name)) return std::nullopt;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!jvr_engine::naming::is_typed_extension(extension)) return std::nullopt;
  return kiln_text::ascii_lower(extension);
}

std::optional<std::string> from_format(const nlohmann::json& format) {
  std::string id;
  if (const auto found = format.find("format_id"); found != format.end() && found->is_string()) {
    id = kiln_text::ascii_lower(found->get_ref<const std::string&>());
  }
  const auto vcodec = format.find("vcodec");
  const bool audio_first = vcodec != format.end() && vcodec->is_string() &&
                           vcodec->get_ref<const std::string&>() == "none";
  const std::array<std::string_view, 2> kinds =
      audio_first ? std::array<std::string_view, 2>{"audio", "video"}
                  : std::array<std::string_view, 2>{"video", "audio"};
  std::vector<std::string> candidates{id};
  if (id.starts_with('f')) candidates.push_back(id.substr(1));
  for (const auto& candidate : candidates) {
    for (const auto kind : kinds) {
      if (auto ext = jvr_engine::naming::type_extension(std::string(kind) + "/" + candidate)) {
        return ext;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

bool retype(nlohmann::json& format) {
  if (!format.is_object()) return false;
  const auto ext = format.find("ext");
  if (ext == format.end() || !ext->is_string()) return false;
  const std::string lower = kiln_text::ascii_lower(ext->get_ref<const std::string&>());
  if (std::ranges::find(kUntypedExtensions, lower) == kUntypedExtensions.end()) return false;
  auto better = from_address(format);
  if (!better) better = from_format(format);
  if (!better) return false;
  format["ext"] = std::move(*better);
  return true;
}

}  // namespace jvr_tools::resolve
