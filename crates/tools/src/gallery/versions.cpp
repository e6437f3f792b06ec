/*
 * Turns gallery-dl version texts into number triples and uses them to decide which features a copy
 * accepts and which installed copy is used. A text that can't be read as a version is never held
 * against a copy: it counts as neither too old nor lacking a feature. The choice among copies
 * builds on that test.
 */
#include <charconv>

#include "jvr_tools/chosen.hpp"
#include "jvr_tools/gallery.hpp"

namespace jvr_tools::gallery {
namespace {

// "1-dev" gives 1; no leading digit, or a number past 32 bits, gives nothing.
std::optional<std::uint32_t> leading_number(std::string_view part) {
  const auto digits = part.find_first_not_of("0123456789");
  part = part.substr(0, digits);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
    return std::nullopt;
  }
  return value;
}

bool at_least(std::string_view version, const Triple& threshold) {
  const auto triple = release(version);
  return !triple || *triple >= threshold;
}

}  // namespace

// "v1.27.1-dev" gives {1, 27, 1} and "1.27" gives {1, 27, 0}, while "1" gives nothing. Parts after
// the third are ignored.
std::optional<Triple> release(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
  while (text.starts_with('v'))
    text.remove_prefix(1);
  std::optional<std::uint32_t> parts[3];
  for (int i = 0; i < 3; ++i) {
    const auto dot = text.find('.');
    parts[i] = leading_number(text.substr(0, dot));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  if (!parts[0] || !parts[1]) return std::nullopt;
  return Triple{*parts[0], *parts[1], parts[2].value_or(0)};
}

bool too_old(std::string_view version) {
  const auto triple = release(version);
  return triple && *triple < *release(kOldest);
}

Accepts Accepts::of(std::string_view version) {
  // The system copy's marker is no version number, so it gets the default answers.
  if (version == kSystemVersion) return {};
  return {at_least(version, {1, 27, 1}), at_least(version, {1, 24, 0}),
          at_least(version, {1, 32, 0})};
}

std::optional<Installed> own(const std::filesystem::path& tools) {
  return jvr_tools::own(tools, Kind::GalleryDl);
}

std::optional<Installed> installed(const std::filesystem::path& tools) {
  const auto picked = chosen::chosen(tools, Kind::GalleryDl);
  if (picked && !too_old(picked->version)) return picked;
  // Reached with no choice or one too old; the copy from own() serves in both cases.
  if (auto mine = own(tools)) return mine;
  // A choice too old to use is not made up for by the computer's copy.
  if (picked) return std::nullopt;
  return system_copy(Kind::GalleryDl);
}

std::optional<Installed> chosen_too_old(const std::filesystem::path& tools) {
  auto picked = chosen::chosen(tools, Kind::GalleryDl);
  if (picked && too_old(picked->version)) return picked;
  return std::nullopt;
}

}  // namespace jvr_tools::gallery
