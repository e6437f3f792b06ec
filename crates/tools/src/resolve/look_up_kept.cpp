#include <algorithm>

#include "jvr_tools/resolve/look_up.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"

namespace jvr_tools::resolve {
namespace {

proc::ProcError no_video_information() {
  return proc::ProcError(
      proc::ProcError::Kind(proc::ProcError::Failed{"yt-dlp", "it gave no video information"}));
}

// The page-kind probe: none when the text is not one JSON object of the three keys' types.
std::optional<std::optional<List>> playlist_of(std::string_view json) {
  const auto record = kiln_json::parse(
      json, kiln_json::Shape::only({{"_type", {}}, {"title", {}}, {"playlist_count", {}}}));
  if (!record || !record->is_object()) return std::nullopt;
  kiln_json::ObjectReader reader(*record);
  const auto type = reader.opt_text("_type");
  const auto title = reader.opt_text("title");
  const auto count = reader.opt_u64("playlist_count");
  if (!reader.ok()) return std::nullopt;
  if (type != "playlist") return std::optional<List>{};
  std::string trimmed(kiln_text::trim_unicode(title.value_or("")));
  return List{count, trimmed.empty() ? "playlist" : std::move(trimmed)};
}

bool runtime_needed(const std::vector<std::string>& warnings) {
  const bool runtime = proc::js_runtime_found().has_value();
  return std::ranges::any_of(warnings, [&](const std::string& line) {
    const std::string lower = kiln_text::ascii_lower(line);
    const auto holds = [&](std::string_view w) { return lower.find(w) != std::string::npos; };
    return holds("no supported javascript runtime") ||
           (!runtime && (holds("challenge solving failed") || holds("signature solving failed")));
  });
}

}  // namespace

proc::Result<Kept> look_up_kept(const std::filesystem::path& program, std::string_view page,
                                const proc::FromBrowser& cookies) {
  proc::Args args{"-J", "--no-playlist", "--flat-playlist", "--playlist-items", "1:1"};
  auto identity = cookies.args(page);
  if (!identity) return std::unexpected(identity.error());
  args.insert(args.end(), identity->args.begin(), identity->args.end());
  auto found = proc::look_up(program, args, page);
  identity->file.reset();
  if (!found) return std::unexpected(found.error());

  const auto kind = playlist_of(found->json);
  if (!kind) return std::unexpected(no_video_information());
  if (*kind) return Kept{**kind, std::move(found->info), std::move(found->json)};
  auto video = parse(found->json);
  if (!video) return std::unexpected(no_video_information());
  video->js_runtime_needed = runtime_needed(found->info.warnings);
  return Kept{std::move(*video), std::move(found->info), std::move(found->json)};
}

bool holds_subtitles(std::string_view ext) {
  const std::string lower = kiln_text::ascii_lower(ext);
  return lower == "mp4" || lower == "mkv" || lower == "mov" || lower == "m4v";
}

}  // namespace jvr_tools::resolve
