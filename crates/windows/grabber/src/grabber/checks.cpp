// Which links are looked up or read next, within the bounds, and what their answers change.
#include <algorithm>
#include <set>

#include "jvr_engine/naming/sanitize.hpp"
#include "kiln_text/ascii.hpp"
#include "skerrydownloadmanager/grabber/grabber.hpp"

namespace skerrydownloadmanager::grabber {
namespace {

std::string host_of(const Link& link) {
  return kiln_text::ascii_lower(link.url.host());
}

// A read counts as running from the moment to_read() gives the link its slot until a value is put
// there. Once pages_read() has swapped the value out the slot is empty again, and `taken` alone
// keeps it from looking like a running read.
bool reading(const Link& link) {
  if (!link.read) return false;
  std::lock_guard guard(link.read->lock);
  return !link.read->value.has_value() && !link.read->taken;
}

}  // namespace

bool Grabber::checking() const {
  return std::ranges::any_of(links,
                             [](const Link& link) { return link.state.is<LinkState::Checking>(); });
}

std::vector<Due> Grabber::to_check() {
  std::vector<std::string> hosts;
  for (const Link& link : links)
    if (link.state.is<LinkState::Checking>()) hosts.push_back(host_of(link));
  std::vector<Due> due;
  // `hosts` holds one entry for each running check, repeats included, so its size is the total and
  // the count of one name is that host's share. With 6 checks running, at most 2 more start here.
  for (std::size_t i = 0; i < links.size() && hosts.size() < kChecks; ++i) {
    Link& link = links[i];
    if (!link.state.is<LinkState::NotLookedUp>() || link.listed || link.row.click_n_load ||
        link.magnet || link.guarded) {
      continue;
    }
    const std::string host = host_of(link);
    // A full host skips this link alone; links to other hosts further down can still use the free
    // places.
    if (std::ranges::count(hosts, host) >= static_cast<std::ptrdiff_t>(kChecksPerHost)) continue;
    hosts.push_back(host);
    link.check = std::make_shared<CheckSlot>();
    link.state = LinkState{LinkState::Checking{}};
    due.push_back({i, link.url, link.row});
  }
  return due;
}

void Grabber::take_answers() {
  std::set<std::size_t> renamed;
  for (Link& link : links) {
    if (!link.check) continue;
    std::optional<std::variant<Answer, LinkState>> result;
    {
      std::lock_guard guard(link.check->lock);
      // The value is swapped out under the lock and handled after it is released, so a background
      // task never waits for the work below.
      result.swap(link.check->value);
    }
    if (!result) continue;
    link.check.reset();
    if (auto* state = std::get_if<LinkState>(&*result)) {
      // Only an offline link loses its tick; one that is busy, failed or needs a login stays as
      // the user left it.
      if (state->is<LinkState::Offline>()) link.picked = false;
      link.state = std::move(*state);
      continue;
    }
    const Answer& answer = std::get<Answer>(*result);
    link.size = answer.size;
    link.state = LinkState{LinkState::Online{}};
    link.page = answer.page;
    const std::string name = jvr_engine::naming::sanitize(answer.name);
    // An answer whose name is empty after cleaning leaves the earlier name in place.
    if (!name.empty() && name != link.name) {
      link.name = name;
      link.category = link.magnet ? model::Category(model::Category::Tag::Torrents)
                                  : model::Category::of(link.name);
      renamed.insert(link.package);
    }
  }
  // A new name can change the category, so the packages concerned get their folder and extract
  // setting worked out again, once each, after all answers are in.
  settle({renamed.begin(), renamed.end()});
}

std::vector<Due> Grabber::to_read() {
  const auto running = static_cast<std::size_t>(std::ranges::count_if(links, reading));
  std::vector<Due> due;
  for (std::size_t i = 0; i < links.size() && running + due.size() < kReads; ++i) {
    Link& link = links[i];
    // A row that came with a referer is not read, and a slot from an earlier read, even an emptied
    // one, rules the link out too.
    if (!link.page || !link.state.is<LinkState::Online>() || link.row.referer ||
        link.row.click_n_load || link.read || link.listed || link.guarded) {
      continue;
    }
    link.read = std::make_shared<ReadSlot>();
    due.push_back({i, link.url, link.row});
  }
  return due;
}

std::vector<std::vector<transfer::Imported>> Grabber::pages_read() {
  std::vector<std::vector<transfer::Imported>> found;
  for (Link& link : links) {
    if (!link.read) continue;
    std::optional<std::vector<transfer::Imported>> rows;
    {
      std::lock_guard guard(link.read->lock);
      rows.swap(link.read->value);
      if (rows) link.read->taken = true;
    }
    // The slot stays, empty: the page is never read again.
    if (!rows || rows->empty()) continue;
    // Reached only when the page gave rows; a page that gave none keeps its tick.
    link.picked = false;
    found.push_back(std::move(*rows));
  }
  return found;
}

}  // namespace skerrydownloadmanager::grabber
