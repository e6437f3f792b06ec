// The texts and the browser context of a video download.
#include <algorithm>
#include <array>
#include <utility>

#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/naming/sanitize.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "kiln_i18n/bidi.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/ascii.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

// Small conversions with no shared state: page_title and file_name work on titles, choice_label on
// menu texts, from_browser on the request and browser_label on the setting's key. page_title
// cleans its candidate with without_media_extension before it looks at the other title, and
// choice_label leaves the audio rows to audio_label. The table's keys are compared exactly, so
// "firefox" gives "Firefox" while "Firefox" gives "?".
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kBrowsers = {{
    {"chrome", "Chrome"},
    {"chromium", "Chromium"},
    {"edge", "Edge"},
    {"firefox", "Firefox"},
    {"brave", "Brave"},
    {"opera", "Opera"},
    {"vivaldi", "Vivaldi"},
    {"whale", "Whale"},
    {"safari", "Safari"},
}};

// `source` is the text looked up for translation and must hold {type}; trimming drops the space
// that cutting off the prefix leaves, so " m4a" fills in as "m4a".
std::string audio_label(std::string_view source, std::string_view rest) {
  const std::string type = kiln_i18n::wrap(kiln_i18n::kLri, kiln_text::trim_unicode(rest));
  return kiln_i18n::fill(i18n::t(source), {{"type", type}});
}

}  // namespace

std::string without_media_extension(std::string_view title) {
  const std::string_view trimmed = kiln_text::trim_unicode(title);
  const std::size_t dot = trimmed.rfind('.');
  if (dot == std::string_view::npos) return std::string(trimmed);
  const std::string_view ext = trimmed.substr(dot + 1);
  const std::string_view stem = trimmed.substr(0, dot);
  const auto media = jvr_engine::naming::media_extensions();
  const bool is_media = std::ranges::any_of(
      media, [&](std::string_view known) { return kiln_text::same_ascii(known, ext); });
  // Both the known extension and a non-blank stem are needed to cut: "Clip.MP4" gives "Clip",
  // while ".mp4" and "notes.txt" stay whole.
  if (!is_media || kiln_text::trim_unicode(stem).empty()) return std::string(trimmed);
  return std::string(kiln_text::trim_unicode_end(stem));
}

std::optional<std::string> page_title(const jvr_ipc::Command& request, std::string_view title,
                                      std::string_view page) {
  if (!request.video_title) return std::nullopt;
  std::string cleaned = without_media_extension(*request.video_title);
  if (cleaned.empty()) return std::nullopt;
  // A title that says more than the address's file name wins over the page's own.
  if (!jvr_tools::resolve::named_after_address(title, page)) return std::nullopt;
  return cleaned;
}

std::string choice_label(std::string_view label) {
  constexpr std::string_view kOriginal = "Audio only original";
  constexpr std::string_view kAudio = "Audio only";
  // The longer prefix goes first: "Audio only original m4a" also starts with "Audio only" and
  // would otherwise get "original m4a" as its type.
  if (label.starts_with(kOriginal)) {
    return audio_label("Audio only, original {type}", label.substr(kOriginal.size()));
  }
  if (label.starts_with(kAudio))
    return audio_label("Audio only {type}", label.substr(kAudio.size()));
  return kiln_i18n::wrap(kiln_i18n::kLri, label);
}

jvr_tools::proc::FromBrowser from_browser(const jvr_ipc::Command& request) {
  jvr_tools::proc::FromBrowser out;
  // The names cross here: the jar goes to `cookies`, and the request's `cookies` string goes to
  // `cookie_header`.
  out.cookies = request.cookie_jar;
  out.referrer = request.referer;
  out.origin = request.origin;
  out.user_agent = request.user_agent;
  out.cookie_header = request.cookies;
  return out;
}

std::string_view browser_label(std::string_view key) {
  for (const auto& [name, label] : kBrowsers) {
    if (name == key) return label;
  }
  return "?";
}

std::string file_name(std::string_view title, const jvr_tools::resolve::Choice& choice) {
  return jvr_engine::naming::sanitize(title) + "." + choice.ext;
}

}  // namespace skerrydownloadmanager::videodlg
