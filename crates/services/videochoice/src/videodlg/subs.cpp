// The subtitle menu's positions and the subtitle request of a download.
#include <algorithm>

#include "jvr_tools/resolve/look_up.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/videodlg/choice.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using jvr_tools::resolve::SubChoice;
using jvr_tools::video::Subs;

// Translates between menu positions and subtitle requests. subs_at turns a position into a request
// and pick_for finds the position for a remembered one; both take the offset of the first track
// from all_offered, so the two must change together. pick_for falls back to the language without
// its region, where "en-GB" and "EN_us" both become "en".
std::string base_language(std::string_view code) {
  return kiln_text::ascii_lower(code.substr(0, code.find_first_of("-_")));
}

}  // namespace

bool all_offered(const std::vector<SubChoice>& tracks) {
  return std::ranges::count_if(tracks, [](const SubChoice& t) { return !t.automatic; }) >= 2;
}

Subs subs_for_choice(const jvr_tools::resolve::Choice& choice, const Subs& wanted) {
  // A sound-only choice drops the whole request, not just the embedding.
  if (jvr_tools::resolve::sound_only(choice.format, choice.ext)) return Subs{};
  return Subs{wanted.langs, wanted.automatic,
              wanted.embed && jvr_tools::resolve::holds_subtitles(choice.ext)};
}

Subs subs_at(const std::vector<SubChoice>& tracks, std::size_t position, bool embed) {
  const bool all = all_offered(tracks);
  Subs out;
  out.embed = embed;
  if (position == 0) return out;
  if (all && position == 1) {
    out.langs = {"all"};
    return out;
  }
  // With the "all" row, position 4 is track 2; without it, position 2 is track 1. A position past
  // the end leaves the languages empty.
  const std::size_t index = position - (all ? 2 : 1);
  if (index < tracks.size()) {
    out.langs = {tracks[index].code};
    out.automatic = tracks[index].automatic;
  }
  return out;
}

std::size_t pick_for(const std::vector<SubChoice>& tracks, const Subs& remembered) {
  const bool all = all_offered(tracks);
  const std::size_t offset = all ? 2 : 1;
  if (remembered.langs.empty()) return 0;
  const std::string& wanted = remembered.langs.front();
  if (wanted == "all") {
    if (all) return 1;
    // "all" was remembered but this menu lacks the row, so at most one track isn't automatic; it
    // is taken, and the + 1 skips only "none".
    const auto own = std::ranges::find_if(tracks, [](const SubChoice& t) { return !t.automatic; });
    return own == tracks.end() ? 0 : static_cast<std::size_t>(own - tracks.begin()) + 1;
  }
  const auto pass = [&](auto matches) -> std::optional<std::size_t> {
    const auto hit = std::ranges::find_if(tracks, matches);
    if (hit == tracks.end()) return std::nullopt;
    return static_cast<std::size_t>(hit - tracks.begin()) + offset;
  };
  // The passes go from strict to loose: code and kind, then code alone, then base language. The
  // first hit in track order wins within each.
  if (auto hit = pass([&](const SubChoice& t) {
        return t.code == wanted && t.automatic == remembered.automatic;
      })) {
    return *hit;
  }
  if (auto hit = pass([&](const SubChoice& t) { return t.code == wanted; })) return *hit;
  const std::string base = base_language(wanted);
  if (auto hit = pass([&](const SubChoice& t) { return base_language(t.code) == base; })) {
    return *hit;
  }
  return 0;
}

}  // namespace skerrydownloadmanager::videodlg
