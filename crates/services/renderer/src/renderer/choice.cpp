/*
 * Decides which drawing ways to try and in what order, and translates ways and failure reasons to
 * and from text. overridden picks the override text and plan parses one; a usable override settles
 * the order alone, otherwise the setting and the known failures do. read_failure and failure_text
 * are the two directions of one format: a reason word on the first line, the detail after it. The
 * functions keep no state between calls.
 */
#include "skerrydownloadmanager/renderer/choice.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "kiln_text/ascii.hpp"
#include "log.hpp"

namespace skerrydownloadmanager::renderer {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The text as a quoted literal, so that blanks and control characters show in the log.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\u{" + std::to_string(static_cast<int>(c)) + "}";
    } else {
      // Bytes from 0x80 up come here thanks to the unsigned cast above, so UTF-8 text stays as it
      // is.
      out += c;
    }
  }
  return out + "\"";
}

// Both tables are indexed by Why's numeric value, so their order must follow the enum. These words
// are also what failure files hold: change one and files already written no longer match it.
constexpr std::array<std::string_view, 7> kWords = {
    "no-adapter", "no-first-frame",  "ended-early", "lost-twice",
    "too-old",    "froze-in-driver", "other"};
constexpr std::array<std::string_view, 7> kVariants = {
    "NoAdapter", "NoFirstFrame", "EndedEarly", "LostTwice", "TooOld", "FrozeInDriver", "Other"};

bool is_gpu(Way way) {
  return way != Way::opengl;
}

std::optional<Way> parse_plain(std::string_view t) {
  // "opengl3" names the toolkit's OpenGL binding.
  if (t == "gl" || t == "opengl" || t == "opengl3") return Way::opengl;
  if (t == "d3d" || t == "gpu" || t == "dx12" || t == "d3d12" || t == "direct3d")
    return Way::hardware;
  if (t == "warp" || t == "software") return Way::warp;
  return std::nullopt;
}

// hardware and warp are watched only before the first opengl; opengl is watched only if it has not
// failed and a way that may draw in software follows it. {hardware, opengl, warp} gives {hardware,
// opengl}, or just {hardware} once OpenGL has failed. A list without opengl gives nothing.
std::vector<Way> watched_of(const std::vector<Way>& ways, bool gl_failed) {
  std::vector<Way> out;
  const auto first_gl = std::ranges::find(ways, Way::opengl);
  if (first_gl == ways.end()) return out;
  for (auto it = ways.begin(); it != ways.end(); ++it) {
    if ((*it == Way::hardware || *it == Way::warp) && it < first_gl) out.push_back(*it);
    if (*it == Way::opengl && !gl_failed && std::any_of(it + 1, ways.end(), [](Way w) {
          return w == Way::warp || w == Way::hardware_else_warp;
        }))
      out.push_back(*it);
  }
  return out;
}

}  // namespace

std::string_view name(Way way) {
  switch (way) {
    case Way::warp:
      return "OpenGL (software)";
    case Way::opengl:
      return "OpenGL";
    default:
      return "OpenGL (graphics card)";
  }
}

std::string_view name(Marked way) {
  switch (way) {
    case Marked::hardware:
      return name(Way::hardware);
    case Marked::warp:
      return name(Way::warp);
    case Marked::opengl:
      return name(Way::opengl);
  }
  return {};
}

// hardware_else_warp and no_adapter have no marker of their own, so callers must expect none for
// them.
std::optional<Marked> marked(Way way) {
  switch (way) {
    case Way::hardware:
      return Marked::hardware;
    case Way::warp:
      return Marked::warp;
    case Way::opengl:
      return Marked::opengl;
    default:
      return std::nullopt;
  }
}

std::string_view word(Why why) {
  return kWords[static_cast<std::size_t>(why)];
}
std::string_view variant_name(Why why) {
  return kVariants[static_cast<std::size_t>(why)];
}

std::optional<Why> why_of_word(std::string_view w) {
  for (std::size_t i = 0; i < kWords.size(); ++i)
    if (kWords[i] == w) return static_cast<Why>(i);
  return std::nullopt;
}

std::string words(Because because, std::string_view detail) {
  switch (because) {
    case Because::chosen:
      return "chosen in View → Draw with";
    case Because::usual:
      return "the default here";
    case Because::override_:
      return "the testing override (/renderer, JVR_RENDERER)";
    case Because::gpu_failed_before:
      return "OpenGL failed here before: " + std::string(detail);
    case Because::opengl_unfit:
      return "OpenGL can't draw JVR here: " + std::string(detail);
  }
  return {};
}

// The first argument named renderer, after any number of leading slashes or dashes, ends the
// search. Followed by a value it beats the environment, even when that value is blank and the
// result is none; as the last argument it leaves the environment's value in force.
std::optional<std::string> overridden(std::span<const std::string> args,
                                      std::optional<std::string_view> env) {
  std::optional<std::string> value;
  bool switch_found = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    while (!a.empty() && (a.front() == '/' || a.front() == '-'))
      a.remove_prefix(1);
    if (lower(a) != "renderer") continue;
    if (i + 1 < args.size()) {
      switch_found = true;
      value = args[i + 1];
    }
    break;
  }
  if (!switch_found && env) value = std::string(*env);
  if (!value || kiln_text::trim_ascii(*value).empty()) return std::nullopt;
  return value;
}

std::optional<Way> parse(std::string_view text, bool test_mode) {
  const std::string t = lower(kiln_text::trim_ascii(text));
  if (auto way = parse_plain(t)) return way;
  constexpr std::string_view kNone = "-none";
  // In test mode "gpu-none" and "warp-none" give no_adapter, while "gl-none" is unknown because
  // is_gpu excludes opengl.
  if (test_mode && t.ends_with(kNone)) {
    const auto before = parse_plain(std::string_view(t).substr(0, t.size() - kNone.size()));
    if (before && is_gpu(*before)) return Way::no_adapter;
  }
  return std::nullopt;
}

Plan plan(std::optional<Api> setting, std::optional<std::string_view> override_text, Known known,
          bool test_mode) {
  if (override_text) {
    if (const auto way = parse(*override_text, test_mode)) {
      Plan p;
      p.ways = *way == Way::opengl ? std::vector{Way::opengl, Way::hardware_else_warp}
                                   : std::vector{*way, Way::opengl};
      p.from_settings = false;
      p.because = Because::override_;
      return p;
    }
    // No return here: after an unknown override the setting and the known failures decide as
    // usual.
    log().warn("unknown renderer {} (here: opengl, direct3d, software): not used",
               quoted(*override_text));
  }
  // True when OpenGL failed but software drawing has not, so there is still something to put
  // before OpenGL. With both failed, the orders below are the same as if OpenGL had never failed.
  const bool unfit = known.opengl && !known.warp;
  Plan p;
  if (setting == Api::OpenGl) {
    if (unfit) {
      // With the graphics card failed too, hardware_else_warp could land on it again, so warp is
      // named outright.
      p.ways = known.hardware ? std::vector{Way::warp, Way::opengl}
                              : std::vector{Way::hardware_else_warp, Way::opengl};
      p.because = Because::opengl_unfit;
    } else {
      p.ways = {Way::opengl, Way::hardware_else_warp};
      p.because = Because::chosen;
    }
  } else if (known.hardware) {
    if (unfit) {
      p.ways = {Way::warp, Way::opengl};
      p.because = Because::opengl_unfit;
    } else {
      p.ways = {Way::opengl, Way::hardware_else_warp};
      p.because = Because::gpu_failed_before;
    }
  } else {
    p.ways = unfit ? std::vector{Way::hardware, Way::warp, Way::opengl}
                   : std::vector{Way::hardware, Way::opengl, Way::warp};
    p.because = setting == Api::Direct3D ? Because::chosen : Because::usual;
  }
  p.from_settings = true;
  p.watched = watched_of(p.ways, known.opengl);
  return p;
}

// "ended-early" followed by a line "text" gives EndedEarly with the detail "text". If the first
// line is no known word, the whole text becomes the detail and the reason falls back to TooOld for
// opengl and Other for the rest.
Failure read_failure(Marked way, std::string_view text) {
  const std::string_view all = kiln_text::trim_ascii(text);
  const auto cut = all.find('\n');
  const std::string_view first = cut == std::string_view::npos ? all : all.substr(0, cut);
  const std::string_view rest =
      cut == std::string_view::npos ? std::string_view{} : all.substr(cut + 1);
  if (const auto why = why_of_word(kiln_text::trim_ascii(first)))
    return {*why, std::string(kiln_text::trim_ascii(rest))};
  return {way == Marked::opengl ? Why::TooOld : Why::Other, std::string(all)};
}

std::string failure_text(Why why, std::string_view detail) {
  return std::string(word(why)) + "\n" + std::string(detail);
}

}  // namespace skerrydownloadmanager::renderer
