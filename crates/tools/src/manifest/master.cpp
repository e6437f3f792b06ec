/*
 * Reads HLS playlists into the formats of a video without touching the network. Parsing makes two
 * passes over the lines: the first gathers media groups, the second pairs each stream tag with the
 * address after it and looks those groups up. The formats are then sorted worst first, given
 * unique ids and estimated sizes, and tested for ambiguous ties. Whatever cannot be read with
 * certainty makes the whole result empty, so a caller gets a full answer or none.
 */
#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>

#include "jvr_tools/manifest/text.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "manifest/build.hpp"
#include "resolve/sizes.hpp"

namespace jvr_tools::manifest {
namespace {

namespace url = jvr_engine::url;

constexpr std::size_t kMaxFormats = 200;

// Null means the key is absent, which differs from a present but empty value. The pointer holds as
// long as the map does.
const std::string* value_of(const Attributes& map, const std::string& key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

using Groups = std::map<std::string, std::vector<Attributes>, std::less<>>;

// The first rendition in playlist order stands for its group; null when the group is unknown.
const Attributes* first_of(const Groups& groups, const std::string& id) {
  const auto found = groups.find(id);
  return found == groups.end() || found->second.empty() ? nullptr : &found->second.front();
}

// The audio renditions and subtitle languages; false when the playlist cannot be read.
bool media_pass(std::span<const std::string_view> lines, const url::Url& base, Groups& groups,
                Master& master) {
  for (const auto line : lines) {
    if (!line.starts_with("#EXT-X-MEDIA:")) continue;
    const auto map = attributes(line);
    if (!map) return false;
    const auto* type = value_of(*map, "TYPE");
    const auto* group = value_of(*map, "GROUP-ID");
    const auto* name = value_of(*map, "NAME");
    // A tag lacking one of these three is skipped, while an unreadable attribute list refuses the
    // playlist.
    if (type == nullptr || group == nullptr || name == nullptr) continue;
    // Stored before the URI is tested, because variant must also see renditions that have none.
    groups[*group].push_back(*map);
    const auto* uri = value_of(*map, "URI");
    // Video renditions with their own address are not supported, so the playlist is refused.
    if (*type == "VIDEO" && uri != nullptr) return false;
    if (*type == "AUDIO" && uri != nullptr) {
      const auto address = address_in(base, *uri);
      if (!address) return false;
      Fmt f;
      // Group aud with name English gives the id aud-English.
      f.format_id = *group + "-" + *name;
      f.url = address->str();
      f.vcodec = "none";
      master.formats.push_back(std::move(f));
    } else if (*type == "SUBTITLES" && uri != nullptr) {
      const auto* language = value_of(*map, "LANGUAGE");
      std::string lang = language != nullptr ? *language : "und";
      // Several groups may carry the same language; it is listed once, at its first place.
      if (std::ranges::find(master.subtitles, lang) == master.subtitles.end()) {
        master.subtitles.push_back(std::move(lang));
      }
    }
  }
  return true;
}

// Cuts the fraction, so 2500.7 gives 2500. The caller passes a number above zero, which also rules
// out NaN.
std::string whole_text(double value) {
  const double t = std::trunc(value);
  // As a double this limit is 2 to the power 63, one past the largest 64-bit integer; casting from
  // there up, or from infinity, would be undefined.
  if (t >= 9223372036854775807.0) return std::to_string(std::numeric_limits<std::int64_t>::max());
  return std::to_string(static_cast<std::int64_t>(t));
}

// Builds one format from a stream tag's attributes and its address line; none refuses the whole
// playlist. A bandwidth is required, so an address line without a tag before it, which arrives
// with no attributes, is refused too.
std::optional<Fmt> variant(const Attributes& map, std::string_view address_line,
                           const url::Url& base, const Groups& groups) {
  if (map.contains("PROGRESSIVE-URI")) return std::nullopt;
  const auto* bandwidth = value_of(map, "AVERAGE-BANDWIDTH");
  if (bandwidth == nullptr) bandwidth = value_of(map, "BANDWIDTH");
  if (bandwidth == nullptr) return std::nullopt;
  const auto bits = py_float(*bandwidth);
  // The result has two levels, and for the bandwidth both must be filled. For the frame rate below
  // an empty inner value just leaves the rate unset.
  if (!bits || !*bits) return std::nullopt;
  Fmt f;
  // Bits per second become thousands: 2500000 gives 2500.
  f.tbr = **bits / 1000;
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!(*f.tbr > 0)) return std::nullopt;

  // The id is taken from NAME, else from the name of the VIDEO group's first rendition, else from
  // that group's id. With none of them the whole bitrate serves.
  std::optional<std::string> label;
  if (const auto* name = value_of(map, "NAME")) {
    label = *name;
  } else if (const auto* video = value_of(map, "VIDEO")) {
    const Attributes* first = first_of(groups, *video);
    const std::string* named = first != nullptr ? value_of(*first, "NAME") : nullptr;
    label = named != nullptr ? *named : *video;
  }
  if (const auto* text = value_of(map, "RESOLUTION")) {
    const auto size = resolution(*text);
    if (!size) return std::nullopt;
    if (*size) {
      f.width = (*size)->width;
      f.height = (*size)->height;
    }
  }
  if (const auto* text = value_of(map, "FRAME-RATE")) {
    const auto rate = py_float(*text);
    if (!rate) return std::nullopt;
    f.fps = *rate;
  }
  const auto* codec_text = value_of(map, "CODECS");
  const auto pair =
      codecs(codec_text != nullptr ? std::optional<std::string_view>(*codec_text) : std::nullopt);
  if (!pair) return std::nullopt;
  if (*pair) {
    f.vcodec = (*pair)->vcodec;
    f.acodec = (*pair)->acodec;
    if (const auto* audio = value_of(map, "AUDIO"); audio != nullptr && f.vcodec != "none") {
      const Attributes* first = first_of(groups, *audio);
      // When the group's first rendition has its own address the sound is a separate format, so
      // this one is marked silent.
      if (first != nullptr && first->contains("URI")) f.acodec = "none";
    }
  }
  f.format_id = label ? *label : whole_text(*f.tbr);
  const auto address = address_in(base, kiln_text::trim_unicode(address_line));
  if (!address) return std::nullopt;
  f.url = address->str();
  return f;
}

// A missing number sorts before a present one. strong_order ranks NaN as well, which keeps the
// sort's comparison consistent.
std::strong_ordering total(std::optional<double> a, std::optional<double> b) {
  if (a.has_value() != b.has_value()) return a.has_value() <=> b.has_value();
  if (!a) return std::strong_ordering::equal;
  return std::strong_order(*a, *b);
}

// Measures portrait and landscape alike: 1920x1080 and 1080x1920 both give 1080. Missing and zero
// sides are ignored, and 0 means neither is known.
std::uint32_t short_side(const Fmt& f) {
  std::uint32_t out = 0;
  for (const auto side : {f.height, f.width}) {
    if (side && *side != 0 && (out == 0 || *side < out)) out = *side;
  }
  return out;
}

// The first comparison that differs decides, so short side outweighs frame rate, and frame rate
// outweighs bitrate. The braced list needs one type, hence strong orderings throughout.
bool worse_first(const Fmt& a, const Fmt& b) {
  for (const auto order :
       {a.video() <=> b.video(), short_side(a) <=> short_side(b), total(a.fps, b.fps),
        resolve::picture_rank(a.vcodec) <=> resolve::picture_rank(b.vcodec),
        resolve::sound_rank(a.acodec) <=> resolve::sound_rank(b.acodec), total(a.tbr, b.tbr),
        a.audio() <=> b.audio(), a.format_id <=> b.format_id}) {
    if (order != 0) return order < 0;
  }
  return false;
}

// Rates above 31 must agree after rounding, so 59.94 ties with 60 but 50 does not. Rates up to 31
// and unknown ones count as alike, so 24 ties with 30.
bool harmless_tie(const resolve::Format& a, const resolve::Format& b) {
  const auto fast = [](const resolve::Format& f) { return f.fps && *f.fps > 31; };
  const bool rates =
      (fast(a) && fast(b) && std::round(*a.fps) == std::round(*b.fps)) || (!fast(a) && !fast(b));
  return rates && a.has_audio == b.has_audio && a.ext == b.ext;
}

// The largest of a group by size must be interchangeable with each other.
bool top_ties_harmless(const std::vector<const resolve::Format*>& group) {
  std::uint64_t largest = 0;
  for (const auto* f : group)
    largest = std::max(largest, f->size.value_or(0));
  std::vector<const resolve::Format*> top;
  for (const auto* f : group) {
    if (f->size.value_or(0) == largest) top.push_back(f);
  }
  // Comparing neighbours is enough, because being interchangeable carries over from one pair to
  // the next. An empty group or a single format passes.
  for (std::size_t i = 1; i < top.size(); ++i) {
    if (!harmless_tie(*top[i - 1], *top[i])) return false;
  }
  return true;
}

// Checks each height twice, first among formats that carry sound and then among all with video,
// since the largest can differ between the two. Formats with sound alone form one further group.
bool ties_are_harmless(const std::vector<resolve::Format>& formats) {
  for (const bool muxed_only : {true, false}) {
    std::vector<std::uint32_t> heights;
    for (const auto& f : formats) {
      if (f.has_video && f.height && (!muxed_only || f.has_audio)) heights.push_back(*f.height);
    }
    std::ranges::sort(heights);
    // unique drops only neighbouring duplicates, so the sort before it is needed.
    const auto [end, last] = std::ranges::unique(heights);
    heights.erase(end, last);
    for (const auto h : heights) {
      std::vector<const resolve::Format*> group;
      for (const auto& f : formats) {
        if (f.has_video && f.height == h && (!muxed_only || f.has_audio)) group.push_back(&f);
      }
      if (!top_ties_harmless(group)) return false;
    }
  }
  std::vector<const resolve::Format*> sounds;
  for (const auto& f : formats) {
    if (f.has_audio && !f.has_video) sounds.push_back(&f);
  }
  return top_ties_harmless(sounds);
}

}  // namespace

std::optional<Master> Master::parse(std::span<const std::string_view> lines, const url::Url& base,
                                    std::string title) {
  Master master;
  master.title = std::move(title);
  Groups groups;
  // Must finish before the second pass, because a stream tag may name a group that is declared
  // further down.
  if (!media_pass(lines, base, groups, master)) return std::nullopt;
  Attributes pending;
  for (const auto line : lines) {
    if (line.starts_with("#EXT-X-STREAM-INF:")) {
      auto map = attributes(line);
      if (!map) return std::nullopt;
      // A second stream tag before any address replaces the first.
      pending = std::move(*map);
      continue;
    }
    // Other tags and blank lines may stand between a stream tag and its address without breaking
    // the pair.
    if (line.starts_with('#') || kiln_text::trim_unicode(line).empty()) continue;
    // Emptying pending makes a tag serve one address only; a second address in a row is refused by
    // variant for want of a bandwidth.
    const Attributes taken = std::exchange(pending, {});
    auto f = variant(taken, line, base, groups);
    if (!f) return std::nullopt;
    master.formats.push_back(std::move(*f));
    if (master.formats.size() > kMaxFormats) return std::nullopt;
  }
  // The limit is tested again because the first pass adds audio formats too, and the loop may have
  // met no address at all. Exactly 200 formats pass.
  if (master.formats.empty() || master.formats.size() > kMaxFormats) return std::nullopt;
  const Origin home = origin(base);
  for (const auto& f : master.formats) {
    if (f.video() && !f.height) return std::nullopt;
    const auto address = url::Url::parse(f.url);
    // Every address, audio included, must share the playlist's own origin; one that does not
    // refuses the playlist.
    if (!address || origin(*address) != home) return std::nullopt;
  }
  return master;
}

bool master_text(std::string_view body) {
  const auto split = lines(body);
  // The split is tested first because the drm call dereferences it. The header must be the very
  // first text, and the two title markers turn away web pages that merely contain playlist text.
  return split && body.starts_with("#EXTM3U") &&
         body.find("#EXT-X-STREAM-INF:") != std::string_view::npos && !drm(body, *split) &&
         body.find("<title") == std::string_view::npos &&
         body.find("og:title") == std::string_view::npos;
}

std::optional<double> media_duration(std::string_view body) {
  // Without the end tag a playlist may still grow, so its length would not be final.
  const auto split = lines(body);
  if (!split || body.find("#EXT-X-ENDLIST") == std::string_view::npos ||
      body.find("#EXT-X-STREAM-INF:") != std::string_view::npos || drm(body, *split)) {
    return std::nullopt;
  }
  double total = 0;
  for (const auto line : *split) {
    if (!line.starts_with("#EXTINF:")) continue;
    // The tag is 8 characters long, so #EXTINF:9.5,intro leaves 9.5 after the cut at the comma.
    auto rest = line.substr(8);
    rest = rest.substr(0, rest.find(','));
    const auto seconds = py_float(rest);
    if (!seconds || !*seconds || !(**seconds >= 0)) return std::nullopt;
    total += **seconds;
  }
  // The sum is cut once at the end: three segments of 9.5 give 28.5 and so 28, where cutting each
  // would give 27.
  const double whole = std::trunc(total);
  if (!std::isfinite(whole) || whole < 1) return std::nullopt;
  return whole;
}

std::optional<resolve::Video> video_of(const Master& master, double duration) {
  std::vector<Fmt> sorted = master.formats;
  // Stable, so formats that compare equal stay in playlist order and get their numbers below in
  // that order.
  std::ranges::stable_sort(sorted, worse_first);

  static constexpr std::string_view kContainers[] = {"avi", "flv",  "mkv",  "mov",  "mp4",  "webm",
                                                     "3gp", "aiff", "alac", "flac", "m4a",  "mka",
                                                     "mp3", "ogg",  "opus", "wav",  "mhtml"};
  std::map<std::string, int> seen;
  for (const auto& f : sorted)
    ++seen[f.format_id];
  std::map<std::string, int> next;
  std::vector<resolve::Format> formats;
  for (const auto& f : sorted) {
    std::string id = f.format_id;
    // Only repeated ids get a number, counted from the worst: two formats called 720 become 720-0
    // and 720-1.
    if (seen[f.format_id] > 1) id += "-" + std::to_string(next[f.format_id]++);
    // An id that equals a container name other than mp4 gets a leading f, so webm becomes fwebm.
    if (id != "mp4" && std::ranges::find(kContainers, id) != std::end(kContainers)) id = "f" + id;
    resolve::Format out;
    out.format_id = std::move(id);
    out.ext = "mp4";
    out.vcodec = f.vcodec;
    out.acodec = f.acodec;
    out.fps = f.fps;
    out.tbr = f.tbr;
    out.height = f.height;
    if (f.tbr && std::isfinite(*f.tbr) && *f.tbr > 0) {
      // Thousands of bits per second times 125 is bytes per second: 2500 over 60 seconds gives
      // 18750000 bytes. Formats without a bitrate keep no size.
      out.size = resolve::saturated_bytes(125 * duration * *f.tbr);
    }
    out.approx = true;
    out.m3u8 = true;
    out.has_video = f.video();
    out.has_audio = f.audio();
    formats.push_back(std::move(out));
  }
  // Runs after the sizes are filled in, since it compares the largest of each group, and a missing
  // size counts as 0 there. The extension is the same for all formats here, so frame rate and
  // sound decide.
  if (!ties_are_harmless(formats)) return std::nullopt;
  resolve::Video video;
  video.title = master.title;
  video.duration = duration;
  video.formats = std::move(formats);
  video.subtitles = resolve::unnamed_tracks(master.subtitles);
  return video;
}

}  // namespace jvr_tools::manifest
