// What the window shows of the grabber: which links, the rows in order, each package's
// summary, and the example rows of the window shown by name.
#include <algorithm>
#include <array>

#include "skerrydownloadmanager/grabber/grabber.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::grabber {

// The counts, the rows and the window's counter use this one test, so they agree on what is
// visible. A page is hidden only while hide_pages is on.
bool Grabber::shown(const Link& link) const {
  return !(hide_pages && link.is_page());
}

std::vector<Summary> Grabber::shown() const {
  std::vector<Summary> out(packages.size());
  // One shown link without a size makes the package's total unknown. Sizes of 5, none and 7 add up
  // to 12 in the loop, so the flag has to clear the total afterwards.
  std::vector<bool> unknown(packages.size(), false);
  for (const Link& link : links) {
    // The range test comes before the package number is used as an index.
    if (link.package >= out.size() || !shown(link)) continue;
    Summary& s = out[link.package];
    ++s.shown;
    if (link.picked) ++s.picked;
    if (!link.size) unknown[link.package] = true;
    s.size = s.size.value_or(0) + link.size.value_or(0);
  }
  for (std::size_t i = 0; i < out.size(); ++i)
    if (unknown[i]) out[i].size.reset();
  return out;
}

View Grabber::view() const {
  View v{.summaries = shown()};
  for (std::size_t p = 0; p < packages.size(); ++p) {
    // Summaries and packages share their index. A package whose links are all hidden gets no
    // heading row either.
    if (v.summaries[p].shown == 0) continue;
    v.rows.push_back({true, p});
    if (!packages[p].open) continue;
    // The number in a row is an index into links when its flag is false, and into packages when it
    // is true.
    for (std::size_t i = 0; i < links.size(); ++i)
      if (links[i].package == p && shown(links[i])) v.rows.push_back({false, i});
  }
  return v;
}

void Grabber::sample() {
  const std::string page = "https://www.example.com/files/";
  struct Row {
    std::string_view url;
    std::optional<std::uint64_t> size;
  };
  static constexpr std::array<Row, 6> kRows{{
      {"https://dl.example.net/holiday.part1.rar", 1'610'612'736},
      {"https://dl.example.net/holiday.part2.rar", 1'610'612'736},
      {"https://dl.example.net/holiday.part3.rar", std::nullopt},
      {"https://www.example.com/files/manual.pdf", 2'516'582},
      {"https://www.example.com/files/setup.exe", 48'234'496},
      {"https://www.example.com/files/index.html", 18'432},
  }};
  std::vector<transfer::Imported> rows;
  for (const Row& r : kRows)
    rows.push_back({.url = std::string(r.url), .referer = page});
  // Links from here on are the ones this call added, so links already in the list keep their
  // state.
  const std::size_t first = links.size();
  add(rows, {}, i18n::t("Links from the browser"));
  for (std::size_t i = first; i < links.size(); ++i) {
    // Matched by address, because a new link's place in the list need not equal its row's place in
    // the table.
    const auto it = std::ranges::find(kRows, links[i].url.str(),
                                      [](const Row& r) { return std::string(r.url); });
    if (it == kRows.end()) continue;
    links[i].size = it->size;
    if (it->size) {
      links[i].state = LinkState{LinkState::Online{}};
    } else {
      // The row without a size, part3, plays the missing file: offline with 404 and unticked.
      links[i].state = LinkState{LinkState::Offline{404}};
      links[i].picked = false;
    }
  }
}

}  // namespace skerrydownloadmanager::grabber
