#pragma once
// The Server line of a download: where its server stands (a country, this computer, the local
// network, or unknown), whether a proxy carries it, and how far away it answers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "jvr_toolkit/images.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/whereis/seen.hpp"

namespace skerrydownloadmanager::whereis {

enum class Where : std::uint8_t { unknown, this_computer, local_network, country };
struct Place {
  Where where = Where::unknown;
  std::string code;  // the country's two letters
  bool operator==(const Place&) const = default;
};
// The place of an address text; a country by the built-in table.
Place place_of(std::optional<std::string_view> ip);

enum class Reach : std::uint8_t { near, medium, far };
Reach reach_of(std::uint32_t rtt_ms);

// The place as the line names it.
std::string place_text(const Place& place, bool proxied);
// "about {ms} ms ({reach})", none without a time.
std::optional<std::string> time_text(const Seen& seen);
// The hover text of the line, one line per fact and the table's credit last.
std::string tooltip(const Seen& seen);

// Draws the line from x to `right` with its baseline row at y; `id` keys its hover area. The
// icons come through `images`.
void line(tk::Ui& ui, tk::Images& images, float x, float y, float right,
          const std::optional<Seen>& seen, std::string_view id);

}  // namespace skerrydownloadmanager::whereis
