/*
 * Reads a JSON record describing a video into a Video with its formats, subtitle tracks and
 * automatic captions. Most fields are read strictly: missing or null means absent, but a wrong
 * type throws Unreadable, which parse turns into an empty result for the whole record. Sizes and
 * addresses are read leniently, so an odd value there only counts as absent. Subtitle lists are
 * gathered by language and then become tracks sorted by name.
 */
#include "jvr_tools/resolve/info.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "kiln_i18n/case.hpp"
#include "kiln_json/json_read.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "resolve/sizes.hpp"

namespace jvr_tools::resolve {
namespace {

using Json = kiln_json::Value;

// Thrown by the strict readers and caught in parse; it doesn't leave this code.
struct Unreadable {};

// The member, or none when it is missing or null.
const Json* member(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return nullptr;
  return &*found;
}

std::optional<std::string> text(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) throw Unreadable{};
  return v->get<std::string>();
}

std::optional<double> number(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (v == nullptr) return std::nullopt;
  if (!v->is_number()) throw Unreadable{};
  return v->get<double>();
}

// Takes only whole numbers that fit 32 bits. 1080 passes, while 1080.0, -1 and 4294967296 each
// reject the record.
std::optional<std::uint32_t> height(const Json& object) {
  const Json* v = member(object, "height");
  if (v == nullptr) return std::nullopt;
  if (!v->is_number_integer()) throw Unreadable{};
  if (v->is_number_unsigned()) {
    const auto h = v->get<std::uint64_t>();
    if (h <= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(h);
  } else {
    const auto h = v->get<std::int64_t>();
    if (h >= 0 && h <= std::numeric_limits<std::uint32_t>::max()) {
      return static_cast<std::uint32_t>(h);
    }
  }
  throw Unreadable{};
}

// A non-empty text member, none for anything else.
std::optional<std::string> lenient_text(const Json& object, std::string_view key) {
  const Json* v = member(object, key);
  if (v == nullptr || !v->is_string() || v->get<std::string>().empty()) return std::nullopt;
  return v->get<std::string>();
}

// Any odd value is no size.
std::optional<std::uint64_t> size(const Json& object, std::string_view key) {
  const auto found = object.find(key);
  if (found == object.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    const auto n = found->get<std::uint64_t>();
    // Zero counts as unknown, so a "filesize" of 0 lets format_of fall back to "filesize_approx".
    return n > 0 ? std::optional(n) : std::nullopt;
  }
  if (found->is_number_float()) {
    const auto n = saturated_bytes(found->get<double>());
    return n > 0 ? std::optional(n) : std::nullopt;
  }
  return std::nullopt;
}

std::map<std::string, std::vector<RawSub>> subs_of(const Json& record, std::string_view key) {
  std::map<std::string, std::vector<RawSub>> out;
  const Json* map = member(record, key);
  if (map == nullptr) return out;
  if (!map->is_object()) throw Unreadable{};
  for (const auto& [lang, files] : map->items()) {
    // A null language is skipped, but an empty list is stored and left for tracks to drop.
    if (files.is_null()) continue;
    if (!files.is_array()) throw Unreadable{};
    auto& list = out[lang];
    for (const Json& file : files) {
      if (!file.is_object()) throw Unreadable{};
      list.push_back(RawSub{text(file, "name")});
    }
  }
  return out;
}

// The second argument is the duration to estimate a missing size from, or none when no estimate
// may be made.
Format format_of(const Json& raw, std::optional<double> estimating) {
  if (!raw.is_object()) throw Unreadable{};
  Format f;
  const auto id = text(raw, "format_id");
  if (!id) throw Unreadable{};
  f.format_id = *id;
  f.ext = text(raw, "ext").value_or("");
  f.height = height(raw);
  // A zero, negative or infinite rate is dropped, though a rate that isn't a number still rejects
  // the record.
  if (const auto fps = number(raw, "fps"); fps && std::isfinite(*fps) && *fps > 0) f.fps = fps;
  f.vcodec = text(raw, "vcodec");
  f.acodec = text(raw, "acodec");
  f.tbr = number(raw, "tbr");
  const auto exact = size(raw, "filesize");
  // Means only that no exact size was given, so it is also true when there is no size at all.
  f.approx = !exact;
  f.size = exact ? exact : size(raw, "filesize_approx");
  // Last resort when neither size field gave a value. A tbr of 800 over 60 seconds gives 800 * 60
  // * 125 = 6000000 bytes, 125 being the bytes in one kilobit.
  if (!f.size && f.tbr && std::isfinite(*f.tbr) && *f.tbr > 0 && estimating) {
    f.size = saturated_bytes(*f.tbr * *estimating * 125);
  }
  if (auto range = text(raw, "dynamic_range"); range && !kiln_text::same_ascii(*range, "SDR")) {
    f.dynamic_range = std::move(range);
  }
  f.language_preference = number(raw, "language_preference");
  f.quality = number(raw, "quality");
  f.audio_channels = number(raw, "audio_channels");
  f.preference = number(raw, "preference");
  // Only the literal "none" rules a stream out. A missing codec differs from it too, so an unknown
  // one counts as present.
  f.has_video = f.vcodec != "none";
  f.has_audio = f.acodec != "none";
  const auto protocol = text(raw, "protocol");
  f.m3u8 = protocol && protocol->find("m3u8") != std::string::npos;
  return f;
}

Video video_of(const Json& record) {
  if (!record.is_object()) throw Unreadable{};
  Video video;
  video.title = text(record, "title").value_or("video");
  video.duration = number(record, "duration");
  video.language = text(record, "language");
  if (const Json* direct = member(record, "direct")) {
    if (!direct->is_boolean()) throw Unreadable{};
    video.direct = direct->get<bool>();
  }
  std::optional<double> estimating;
  if (video.duration && std::isfinite(*video.duration) && *video.duration > 0 && !video.direct) {
    estimating = video.duration;
  }
  // Looked up with find and not member, so a missing list is accepted but an explicit null rejects
  // the record.
  if (const auto found = record.find("formats"); found != record.end()) {
    if (!found->is_array()) throw Unreadable{};
    for (const Json& raw : *found) {
      // Read before the DRM test, so a malformed format rejects the record even if it would have
      // been skipped. It also proves that raw is an object, which the lookup below relies on.
      Format f = format_of(raw, estimating);
      const auto drm = raw.find("has_drm");
      if (drm != raw.end() && drm->is_boolean() && drm->get<bool>()) continue;
      video.formats.push_back(std::move(f));
    }
  }
  if (video.direct) {
    video.address = lenient_text(record, "url");
    // With no address on the record itself, a sole format can supply it. With two or more the
    // choice would be unclear, so the address stays empty.
    if (const Json* formats = member(record, "formats");
        !video.address && formats && formats->size() == 1)
      video.address = lenient_text(formats->front(), "url");
  }
  video.subtitles = tracks(subs_of(record, "subtitles"));
  video.automatic_captions = tracks(subs_of(record, "automatic_captions"));
  return video;
}

}  // namespace

std::optional<Video> parse(std::string_view json) {
  const auto record = kiln_json::parse(json);
  if (!record) return std::nullopt;
  try {
    return video_of(*record);
  } catch (const Unreadable&) {
    // Covers wrong types found by the readers here; the next handler covers errors raised by the
    // JSON library itself.
    return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::vector<Track> tracks(const std::map<std::string, std::vector<RawSub>>& subs) {
  std::vector<Track> out;
  for (const auto& [lang, files] : subs) {
    if (lang == "live_chat" || lang == "danmaku" || files.empty()) continue;
    std::string name;
    // The first file that has a name decides. If that name is blank after trimming, the language
    // code is used, even if a later file has a better one.
    const auto named =
        std::ranges::find_if(files, [](const RawSub& s) { return s.name.has_value(); });
    if (named != files.end()) name = std::string(kiln_text::trim_unicode(*named->name));
    out.push_back(Track{lang, name.empty() ? lang : name});
  }
  // Lowercased keys are made once for each track, so "deutsch" sorts before "English". The key is
  // a new string, complete before the track is moved into the pair.
  std::vector<std::pair<std::string, Track>> keyed;
  for (auto& t : out)
    keyed.emplace_back(kiln_i18n::unicode_lower(t.name), std::move(t));
  // Stable, so tracks with equal keys keep the map's order by language code.
  std::ranges::stable_sort(keyed, {}, &std::pair<std::string, Track>::first);
  out.clear();
  for (auto& [key, t] : keyed)
    out.push_back(std::move(t));
  return out;
}

// Each code gets one nameless file, since tracks drops an empty list, and so the code becomes the
// name. Duplicates merge in the map: "en", "de", "en" gives "de" and "en".
std::vector<Track> unnamed_tracks(const std::vector<std::string>& codes) {
  std::map<std::string, std::vector<RawSub>> subs;
  for (const auto& code : codes)
    subs[code] = {RawSub{}};
  return tracks(subs);
}

}  // namespace jvr_tools::resolve
