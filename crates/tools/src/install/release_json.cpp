/*
 * Turns release records in JSON text into Release values, either a single object or an array of
 * them. Both entry points parse the text and hand each object to the same reader, differing in
 * which fields they demand. Errors come back as text, and one malformed release or asset fails the
 * whole call rather than being dropped.
 */
#include "jvr_tools/install.hpp"
#include "kiln_json/json_read.hpp"

namespace jvr_tools {
namespace {

// The two flags say which of tag and date must be present; a field not demanded gets a default
// instead. The assets array is required either way, though it may be empty.
std::expected<Release, std::string> release_of(const kiln_json::Value& value, bool needs_tag,
                                               bool needs_date) {
  if (!value.is_object()) return std::unexpected("invalid type: " + kiln_json::describe(value));
  kiln_json::ObjectReader reader(value);
  Release release;
  release.tag_name = needs_tag ? reader.text("tag_name") : reader.text_or("tag_name", "");
  release.published_at =
      needs_date ? reader.text("published_at") : reader.text_or("published_at", "");
  const kiln_json::Value* assets = reader.find("assets");
  // The reader's own error is checked before the assets pointer, so a problem with the tag or date
  // is the one reported.
  if (!reader.ok()) return std::unexpected(reader.error());
  if (assets == nullptr) return std::unexpected("missing field `assets`");
  if (!assets->is_array()) return std::unexpected("invalid type: " + kiln_json::describe(*assets));
  for (const kiln_json::Value& item : *assets) {
    if (!item.is_object()) return std::unexpected("invalid type: " + kiln_json::describe(item));
    kiln_json::ObjectReader asset_reader(item);
    Asset asset;
    asset.name = asset_reader.text("name");
    asset.browser_download_url = asset_reader.text("browser_download_url");
    // The digest is the one optional field of an asset; a missing name or address fails the
    // release.
    asset.digest = asset_reader.opt_text("digest");
    if (!asset_reader.ok()) return std::unexpected(asset_reader.error());
    release.assets.push_back(std::move(asset));
  }
  return release;
}

}  // namespace

std::expected<Release, std::string> parse_release(std::string_view text) {
  const auto value = kiln_json::parse(text);
  if (!value) return std::unexpected(value.error());
  // A single release needs its tag, which the caller uses as the version, but not its date.
  return release_of(*value, true, false);
}

std::expected<std::vector<Release>, std::string> parse_releases(std::string_view text) {
  const auto value = kiln_json::parse(text);
  if (!value) return std::unexpected(value.error());
  if (!value->is_array()) return std::unexpected("invalid type: " + kiln_json::describe(*value));
  std::vector<Release> releases;
  for (const kiln_json::Value& item : *value) {
    // In a list the demand is reversed: the date must be there and the tag may be missing.
    auto release = release_of(item, false, true);
    if (!release) return std::unexpected(release.error());
    releases.push_back(std::move(*release));
  }
  return releases;
}

}  // namespace jvr_tools
