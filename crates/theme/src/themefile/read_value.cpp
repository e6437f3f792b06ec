// A theme file's text as a key table, by the file's form.

#include "cat.hpp"
#include "skerrydownloadmanager/theme/schemes.hpp"
#include "skerrydownloadmanager/theme/themefile.hpp"
#include "text.hpp"
#include "toml_value.hpp"

namespace skerrydownloadmanager::themefile {

namespace {

// The leading dot is dropped and the case folded, so "plain.JSON" gives "json"; a path without an
// extension gives an empty string.
std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return detail::ascii_lower(std::move(ext));
}

std::expected<nlohmann::json, std::string> json_value(std::string_view text) {
  try {
    return nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    // A syntax error, or a number past a double's range ("number overflow parsing '1e400'").
    std::string_view what = e.what();
    // "[json.exception.parse_error.101] parse error at…": the bracketed tag says nothing to
    // the user.
    if (const auto cut = what.find("] "); cut != std::string_view::npos)
      what.remove_prefix(cut + 2);
    // The view points into the exception's own message, so the text is copied out before the
    // handler ends.
    return std::unexpected(std::string(what));
  }
}

// The extension alone chooses the reader, and whatever is not json, yaml or yml is read as TOML.
// Only the pywal and base16 conversions are handed the problems list.
std::expected<nlohmann::json, std::string> form_value(const fs::path& path, std::string_view text,
                                                      std::vector<std::string>& problems) {
  const std::string ext = lower_extension(path);
  if (ext == "json") {
    auto value = json_value(text);
    // The failure test has to come first, since *value exists only after a good parse. A plain
    // JSON theme and an error both leave here unchanged.
    if (!value || !schemes::is_pywal(*value)) return value;
    return schemes::pywal_theme(*value, problems);
  }
  if (ext == "yaml" || ext == "yml") {
    auto lines = schemes::scheme_lines(text);
    if (!lines) return std::unexpected(lines.error());
    return schemes::base16_theme(*lines, path.stem().string(), problems);
  }
  return detail::toml_value(text);
}

}  // namespace

// A null problems pointer is allowed: the messages then go to a local list that ends with the
// call. An error gets the path in front, as in "night.json: …".
std::expected<nlohmann::json, std::string> read_value(const fs::path& path, std::string_view text,
                                                      std::vector<std::string>* problems) {
  std::vector<std::string> dropped;
  auto value = form_value(path, text, problems ? *problems : dropped);
  if (!value) return std::unexpected(cat(path.string(), ": ", value.error()));
  return value;
}

// Decides by the name alone, without opening the file. The stem keeps its case, so "Night.TOML"
// gives "Night", and a stem that is not valid UTF-8 gives no id.
std::optional<std::string> theme_id(const fs::path& path) {
  const std::string ext = lower_extension(path);
  if (ext != "toml" && ext != "json" && ext != "yaml" && ext != "yml") return std::nullopt;
  std::string stem = path.stem().string();
  if (!detail::valid_utf8(stem)) return std::nullopt;
  return stem;
}

}  // namespace skerrydownloadmanager::themefile
