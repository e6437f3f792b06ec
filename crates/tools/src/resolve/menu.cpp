#include "jvr_tools/resolve/menu.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>

#include "kiln_text/ascii.hpp"
#include "resolve/sizes.hpp"

namespace jvr_tools::resolve {
namespace {

using kiln_text::ascii_lower;

constexpr std::string_view kDot = " \u00b7 ";

// Positive when a ranks above b.
using Rank = int;
Rank by(std::strong_ordering order) {
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}
Rank higher(std::optional<double> a, std::optional<double> b, double fallback) {
  return by(std::strong_order(a.value_or(fallback), b.value_or(fallback)));
}
Rank higher(std::uint64_t a, std::uint64_t b) {
  return by(a <=> b);
}
Rank higher(bool a, bool b) {
  return by(static_cast<int>(a) <=> static_cast<int>(b));
}
Rank higher(int a, int b) {
  return by(a <=> b);
}

std::uint64_t size_of(const Format& f) {
  return f.size.value_or(0);
}

bool starts_with_any(std::string_view text, std::initializer_list<std::string_view> prefixes) {
  return std::ranges::any_of(prefixes, [&](std::string_view p) { return text.starts_with(p); });
}

int range_rank(const std::optional<std::string>& range) {
  if (!range) return 1;
  const std::string upper = kiln_text::ascii_upper(*range);
  if (upper == "DV") return 2;
  if (upper == "HLG") return 3;
  if (upper == "HDR10") return 4;
  if (upper == "HDR10+") return 5;
  if (upper == "HDR12") return 6;
  return 1;
}

std::optional<std::string> range_name(const std::optional<std::string>& range) {
  if (!range || range->empty() || kiln_text::ascii_upper(*range) == "SDR") return std::nullopt;
  if (kiln_text::ascii_upper(*range) == "DV") return "Dolby Vision";
  return "HDR";
}

std::string family(const std::optional<std::string>& codec) {
  if (!codec) return {};
  const std::string lower = ascii_lower(kiln_text::trim_ascii(*codec));
  return lower.substr(0, lower.find('.'));
}

bool mp4_picture(const Format& f) {
  if (!f.vcodec) return false;
  const auto fam = family(f.vcodec);
  return fam == "av1" || fam == "h264" || fam == "avc1" || fam == "av01" || fam == "hevc";
}

bool mp4_sound(const Format& f) {
  const auto fam = family(f.acodec);
  if (fam.empty() || fam == "none") {
    const auto ext = ascii_lower(f.ext);
    return ext == "m4a" || ext == "mp4" || ext == "m4v" || ext == "aac";
  }
  return fam == "mp4a" || fam == "aacl" || fam == "ac-4" || fam == "ec-3";
}

std::optional<std::uint32_t> whole(std::optional<double> value) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const double r = std::round(*value);
  if (r <= 0) return std::nullopt;
  if (r >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(r);
}

std::uint64_t estimate(double seconds, double kbps) {
  return saturated_bytes(seconds * kbps * 125);
}

std::string fill_height(std::string_view pattern, std::uint32_t h) {
  std::string out;
  const std::string number = std::to_string(h);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.substr(i, 3) == "{0}") {
      out += number;
      i += 2;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Best first.
std::vector<const Format*> sounds(const Video& video, bool ffmpeg) {
  std::vector<const Format*> out;
  for (const auto& f : video.formats) {
    if (f.has_audio && !f.has_video) out.push_back(&f);
  }
  const auto better = [ffmpeg](const Format* a, const Format* b) {
    for (const Rank r :
         {ffmpeg ? 0 : higher(!a->m3u8, !b->m3u8), higher(a->preference, b->preference, 0),
          higher(a->language_preference, b->language_preference, -1),
          higher(a->quality, b->quality, -1), higher(a->audio_channels, b->audio_channels, 0),
          higher(sound_rank(a->acodec), sound_rank(b->acodec)), higher(size_of(*a), size_of(*b)),
          higher(a->tbr, b->tbr, 0), higher(!a->m3u8, !b->m3u8),
          by(b->format_id <=> a->format_id)}) {
      if (r != 0) return r > 0;
    }
    return false;
  };
  std::ranges::stable_sort(out, better);
  return out;
}

struct Line {
  std::optional<std::uint32_t> fps;
  const Format* format;
  std::optional<std::string> codec;
  std::optional<std::string> range;
  std::uint32_t height;
};

bool replaces(const Format& c, const Format& cur, bool ffmpeg) {
  for (const Rank r :
       {ffmpeg ? higher(!c.has_audio, !cur.has_audio) : 0, higher(c.preference, cur.preference, 0),
        higher(!c.m3u8, !cur.m3u8), higher(c.size && !c.approx, cur.size && !cur.approx),
        higher(range_rank(c.dynamic_range), range_rank(cur.dynamic_range)),
        higher(picture_rank(c.vcodec), picture_rank(cur.vcodec)), higher(size_of(c), size_of(cur)),
        higher(c.tbr, cur.tbr, 0), by(c.format_id <=> cur.format_id)}) {
    if (r != 0) return r > 0;
  }
  return false;
}

std::vector<Line> videos(const Video& video, bool ffmpeg) {
  std::vector<Line> lines;
  for (const auto& f : video.formats) {
    if (!f.has_video || !f.height || (!ffmpeg && !f.has_audio)) continue;
    Line key{whole(f.fps), &f, codec_name(f.vcodec), range_name(f.dynamic_range), *f.height};
    const auto same = std::ranges::find_if(lines, [&](const Line& l) {
      return l.height == key.height && l.fps == key.fps && l.codec == key.codec &&
             l.range == key.range && (ffmpeg || l.format->ext == f.ext);
    });
    if (same == lines.end()) {
      lines.push_back(std::move(key));
    } else if (replaces(f, *same->format, ffmpeg)) {
      same->format = &f;
    }
  }
  std::ranges::stable_sort(lines, [](const Line& a, const Line& b) {
    const auto fps = [](const Line& l) { return l.fps ? static_cast<std::int64_t>(*l.fps) : -1; };
    for (const Rank r :
         {higher(static_cast<std::uint64_t>(a.height), b.height), by(fps(a) <=> fps(b)),
          higher(range_rank(a.format->dynamic_range), range_rank(b.format->dynamic_range)),
          higher(picture_rank(a.format->vcodec), picture_rank(b.format->vcodec)),
          higher(size_of(*a.format), size_of(*b.format)),
          by(b.format->format_id <=> a.format->format_id)}) {
      if (r != 0) return r > 0;
    }
    return false;
  });
  return lines;
}

std::string video_label(const Choice& c) {
  std::vector<std::string> parts;
  parts.push_back(std::to_string(*c.height) + "p");
  if (!(c.codec && kiln_text::same_ascii(c.ext, "mp4")))
    parts.push_back(kiln_text::ascii_upper(c.ext));
  if (c.codec) parts.push_back(*c.codec);
  if (c.fps) parts.push_back(std::to_string(*c.fps) + " fps");
  if (c.range) parts.push_back(*c.range);
  std::string out;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += kDot;
    out += part;
  }
  return out;
}

std::vector<Choice> video_choices(const Video& video, bool ffmpeg,
                                  const std::vector<const Format*>& sound) {
  const auto lines = videos(video, ffmpeg);
  std::vector<std::uint32_t> hdr_heights;
  for (const auto& l : lines) {
    if (l.range) hdr_heights.push_back(l.height);
  }
  std::vector<Choice> out;
  for (const auto& line : lines) {
    const Format& f = *line.format;
    const std::uint32_t h = line.height;
    Choice c;
    c.range = line.range;
    if (!c.range && std::ranges::find(hdr_heights, h) != hdr_heights.end()) c.range = "SDR";
    std::optional<std::string> exact;
    std::string fallback;
    if (ffmpeg && !f.has_audio && !sound.empty()) {
      const auto mp4 = std::ranges::find_if(sound, [](const Format* s) { return mp4_sound(*s); });
      const Format& s = **(mp4 != sound.end() ? mp4 : sound.begin());
      if (plain_id(f.format_id) && plain_id(s.format_id)) exact = f.format_id + "+" + s.format_id;
      const bool both_mp4 = mp4_picture(f) && mp4_sound(s);
      fallback = !s.ext.empty() && both_mp4
                     ? fill_height("bv*[height={0}]+ba[ext=", h) + ascii_lower(s.ext) +
                           fill_height("]/bv*[height={0}]+ba/b[height={0}]", h)
                     : fill_height("bv*[height={0}]+ba/b[height={0}]", h);
      c.ext = both_mp4 ? "mp4" : "mkv";
      if (f.size) c.size = *f.size + s.size.value_or(0);
      c.approx = !exact || f.approx || !s.size || s.approx;
    } else {
      if (plain_id(f.format_id)) exact = f.format_id;
      fallback = ffmpeg ? fill_height("bv*[height={0}]+ba/b[height={0}]", h)
                        : fill_height("b[height={0}]", h);
      c.ext = f.ext;
      c.size = f.size;
      c.approx = !exact || f.approx;
    }
    c.format = exact ? *exact + "/" + fallback : fallback;
    c.height = h;
    c.fps = line.fps;
    c.codec = line.codec;
    c.label = video_label(c);
    out.push_back(std::move(c));
  }
  return out;
}

std::vector<Choice> plain_files(const Video& video) {
  std::vector<const Format*> files;
  for (const auto& f : video.formats) {
    if (f.has_video && f.has_audio && !f.height && !audio_container(f.ext)) files.push_back(&f);
  }
  std::ranges::stable_sort(
      files, [](const Format* a, const Format* b) { return higher(a->tbr, b->tbr, 0) > 0; });
  std::vector<Choice> out;
  std::vector<std::string> labels;
  for (const Format* f : files) {
    std::string label = kiln_text::ascii_upper(f->ext);
    if (files.size() >= 2 && f->tbr) {
      label += " " + std::to_string(static_cast<long long>(std::round(*f->tbr))) + " kbps";
    }
    if (std::ranges::find(labels, label) != labels.end()) continue;
    labels.push_back(label);
    Choice c;
    c.label = std::move(label);
    c.format = f->format_id;
    c.ext = f->ext;
    c.size = f->size;
    c.approx = f->approx;
    out.push_back(std::move(c));
  }
  return out;
}

int height_preference(const Choice& c) {
  if (!kiln_text::same_ascii(c.ext, "mp4")) return 4;
  if (c.height.value_or(0) <= 1080) return c.codec == "H.264" ? 0 : c.codec == "AV1" ? 1 : 2;
  return c.codec == "AV1" ? 1 : 3;
}

std::string height_label(const Choice& c) {
  const std::uint32_t h = *c.height;
  std::string label = h == 1440   ? "1440p (2K)"
                      : h == 2160 ? "2160p (4K)"
                      : h == 4320 ? "4320p (8K)"
                                  : std::to_string(h) + "p";
  if (!kiln_text::same_ascii(c.ext, "mp4")) label += std::string(kDot) + "MKV";
  return label;
}

void add_mp3_lines(const Video& video, std::vector<Choice>& out) {
  struct Mp3 {
    std::string_view rate;
    double kbps;
  };
  for (const Mp3 m :
       {Mp3{"0", 245}, Mp3{"320", 320}, Mp3{"256", 256}, Mp3{"192", 192}, Mp3{"128", 128}}) {
    Choice c;
    const bool vbr = m.rate == "0";
    c.label = vbr ? "Audio only MP3 VBR" : "Audio only MP3 " + std::string(m.rate) + " kbps";
    c.format = "mp3:" + std::string(m.rate);
    c.ext = "mp3";
    if (video.duration) c.size = estimate(*video.duration, m.kbps);
    if (!vbr) c.kbps = static_cast<std::uint32_t>(m.kbps);
    c.approx = true;
    out.push_back(std::move(c));
  }
}

void add_original_sounds(const std::vector<const Format*>& sound, std::vector<Choice>& out) {
  const bool any_plain = std::ranges::any_of(sound, [](const Format* f) { return !f->m3u8; });
  const bool any_sized =
      std::ranges::any_of(sound, [](const Format* f) { return f->size.has_value(); });
  std::vector<std::string> used;
  for (const Format* f : sound) {
    if ((any_plain && f->m3u8) || (any_sized && !f->size)) continue;
    const std::string ext = ascii_lower(f->ext);
    if (std::ranges::find(used, ext) != used.end()) continue;
    used.push_back(ext);
    Choice c;
    c.label = "Audio only original " + kiln_text::ascii_upper(f->ext);
    const bool plain = plain_id(f->format_id);
    c.format = plain ? f->format_id + "/ba" : "ba";
    c.ext = f->ext;
    c.size = f->size;
    c.approx = f->approx || !plain;
    if (f->tbr && std::isfinite(*f->tbr) && *f->tbr > 0) {
      const double r = std::round(*f->tbr);
      c.kbps = r >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                 : static_cast<std::uint32_t>(r);
    }
    out.push_back(std::move(c));
  }
}

std::string base_of(std::string_view code) {
  return ascii_lower(code.substr(0, code.find_first_of("-_")));
}

}  // namespace

int picture_rank(const std::optional<std::string>& vcodec) {
  if (!vcodec) return 1;
  const std::string v = ascii_lower(*vcodec);
  if (v == "none") return 0;
  if (starts_with_any(v, {"av01", "av1"})) return 10;
  if (starts_with_any(v, {"vp9.2", "vp09.02", "vp9.02", "vp09.2"})) return 9;
  if (starts_with_any(v, {"vp9", "vp09"})) return 8;
  if (starts_with_any(v, {"h265", "x265", "hv", "hev"})) return 7;
  if (starts_with_any(v, {"h264", "x264", "avc"})) return 6;
  if (starts_with_any(v, {"vp8", "vp08"})) return 5;
  if (starts_with_any(v, {"mp4v", "h263"})) return 4;
  if (starts_with_any(v, {"theora"})) return 3;
  return 2;
}

int sound_rank(const std::optional<std::string>& acodec) {
  if (!acodec) return 1;
  const std::string a = ascii_lower(*acodec);
  if (a == "none") return 0;
  if (starts_with_any(a, {"flac", "alac"})) return 13;
  if (starts_with_any(a, {"wav", "aiff"})) return 12;
  if (starts_with_any(a, {"opus"})) return 11;
  if (starts_with_any(a, {"vorbis", "ogg"})) return 10;
  if (starts_with_any(a, {"aac"})) return 9;
  if (starts_with_any(a, {"m4", "mp4"})) return 8;
  if (starts_with_any(a, {"mp3"})) return 7;
  if (starts_with_any(a, {"ac4", "ac-4"})) return 6;
  if (starts_with_any(a, {"ec3", "eac3", "ec-3", "eac-3", "e-ac-3", "e-ac3"})) return 5;
  if (starts_with_any(a, {"ac3", "ac-3"})) return 4;
  if (starts_with_any(a, {"dts"})) return 3;
  return 2;
}

std::optional<std::string> codec_name(const std::optional<std::string>& vcodec) {
  if (!vcodec) return std::nullopt;
  const std::string v = ascii_lower(kiln_text::trim_ascii(*vcodec));
  if (v.starts_with("dvh")) return "H.265";
  if (v.size() >= 4 && v.starts_with("dav1")) return "AV1";
  if (v.starts_with("dva")) return "H.264";
  switch (picture_rank(v)) {
    case 10:
      return "AV1";
    case 9:
    case 8:
      return "VP9";
    case 7:
      return "H.265";
    case 6:
      return "H.264";
    case 5:
      return "VP8";
    case 4:
      return v.starts_with("mp4v") ? "MPEG-4" : "H.263";
    case 3:
      return "Theora";
    default:
      return std::nullopt;
  }
}

bool audio_container(std::string_view ext) {
  const std::string e = ascii_lower(ext);
  return e == "m4a" || e == "mp3" || e == "aac" || e == "wav" || e == "oga" || e == "mka" ||
         e == "opus" || e == "flac" || e == "weba";
}

bool plain_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '.' || c == '_';
    if (!ok) return false;
  }
  static constexpr std::string_view kReserved[] = {
      "b",    "w",   "best",      "worst",     "b*",         "w*",         "bv",  "ba",
      "wv",   "wa",  "bestvideo", "bestaudio", "worstvideo", "worstaudio", "all", "mergeall",
      "3gp",  "aac", "flv",       "m4a",       "mp3",        "mp4",        "ogg", "wav",
      "webm", "mov", "mkv",       "opus",      "flac",       "m4v"};
  return std::ranges::find(kReserved, ascii_lower(id)) == std::end(kReserved);
}

std::vector<Choice> choices(const Video& video, bool ffmpeg) {
  const auto sound = sounds(video, ffmpeg);
  auto lines = video_choices(video, ffmpeg, sound);
  std::vector<Choice> out;
  if (!ffmpeg) {
    out = std::move(lines);
    for (auto& c : plain_files(video))
      out.push_back(std::move(c));
    add_original_sounds(sound, out);
    return out;
  }
  std::vector<Choice> kept;  // one a height, in the order heights were first met
  for (auto& c : lines) {
    const auto place =
        std::ranges::find_if(kept, [&](const Choice& k) { return k.height == c.height; });
    if (place == kept.end()) {
      kept.push_back(std::move(c));
    } else if (height_preference(c) < height_preference(*place)) {
      *place = std::move(c);
    }
  }
  std::ranges::stable_sort(kept, std::greater{}, [](const Choice& c) { return *c.height; });
  for (auto& c : kept)
    c.label = height_label(c);
  out = kept.empty() ? plain_files(video) : std::move(kept);
  if (std::ranges::any_of(video.formats, &Format::has_audio)) add_mp3_lines(video, out);
  return out;
}

std::vector<SubChoice> sub_choices(const Video& video, std::string_view language) {
  std::vector<SubChoice> out;
  for (const auto& t : video.subtitles)
    out.push_back(SubChoice{t.lang, t.name, false});
  const std::string spoken = video.language ? base_of(*video.language) : std::string();
  const std::string shown = base_of(language);
  for (const auto& t : video.automatic_captions) {
    const std::string base = base_of(t.lang);
    const bool wanted = t.lang.ends_with("-orig") || (video.language && base == spoken) ||
                        base == shown || base == "en";
    const bool own =
        std::ranges::any_of(video.subtitles, [&](const Track& s) { return s.lang == t.lang; });
    if (wanted && !own) out.push_back(SubChoice{t.lang, t.name, true});
  }
  return out;
}

bool original_sound(std::string_view format) {
  return format == "ba" || format.ends_with("/ba");
}

std::optional<std::string> mp3_quality(std::string_view format) {
  if (!format.starts_with("mp3:")) return std::nullopt;
  const auto rest = format.substr(4);
  if (rest == "0") return "0";
  if (rest == "320" || rest == "256" || rest == "192" || rest == "128") {
    return std::string(rest) + "K";
  }
  return std::nullopt;
}

std::optional<AudioOut> audio_conversion(std::string_view format) {
  if (auto q = mp3_quality(format)) return AudioOut{std::move(q), "mp3"};
  if (format == "opus:") return AudioOut{std::nullopt, "opus"};
  if (format == "flac:") return AudioOut{std::nullopt, "flac"};
  return std::nullopt;
}

bool sound_only(std::string_view format, std::string_view ext) {
  return original_sound(format) || audio_conversion(format).has_value() || audio_container(ext);
}

std::string without_remuxing(std::string_view format) {
  static constexpr std::string_view kPlain[] = {"b",   "ba",   "bv",        "b*",        "ba*",
                                                "bv*", "best", "bestaudio", "bestvideo", "best*"};
  std::string out;
  std::size_t from = 0;
  while (true) {
    const auto stop = format.find('/', from);
    const auto alt = format.substr(from, stop == std::string_view::npos ? stop : stop - from);
    const auto base = kiln_text::trim_ascii(alt.substr(0, alt.find('[')));
    if (!out.empty() || from > 0) out += '/';
    if (std::ranges::find(kPlain, base) != std::end(kPlain) && alt.find('+') == alt.npos &&
        alt.find("protocol") == alt.npos) {
      out += std::string(alt) + "[protocol!*=m3u8]/" + std::string(alt);
    } else {
      out += alt;
    }
    if (stop == std::string_view::npos) break;
    from = stop + 1;
  }
  return out;
}

}  // namespace jvr_tools::resolve
