/*
 * Carries posted packages from the receiver's callback to the link grabber. The callback checks
 * room and decisions under the inbox lock, stores the package and asks for a repaint; the UI
 * thread then drains the inbox, turns allowed packages into rows and keeps undecided ones until
 * their site's question is answered. The waiting list and the dialog belong to the UI thread, so
 * the callback sees only copies of the decisions and of the waiting count. Those copies have to be
 * renewed through publish() and count_waiting() whenever the originals change.
 */
#include "skerrydownloadmanager/cnl/cnl.hpp"

#include <algorithm>
#include <iterator>

#include "jvr_crash/logs/logs.hpp"
#include "kiln_i18n/fill.hpp"
#include "kiln_text/space.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"

namespace skerrydownloadmanager::cnl {
namespace {

constexpr auto kRaiseEvery = std::chrono::seconds(60);

spdlog::logger& cnl_log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::cnl");
}

// Decided before the page is told: only a package that will reach the grabber or the question
// is taken.
bool offer_to(Inbox& inbox, const tk::RepaintHandle& repaint, jvr_cnl::Found found) {
  {
    std::lock_guard guard(inbox.lock);
    if (inbox.packages.size() >= kInbox) return false;
    const auto allowed = decided(inbox.sites, found.site);
    // Only an explicit block matches here; an undecided site is an empty optional, which doesn't
    // equal false, and goes on to the room check.
    if (allowed == false) return false;
    if (!allowed) {
      // Undecided packages still in the inbox will join the waiting list, so they use up its room
      // already: 18 waiting and 2 undecided here make 20, and the next is refused.
      std::size_t waiting = inbox.waiting;
      for (const jvr_cnl::Found& early : inbox.packages)
        if (!decided(inbox.sites, early.site)) ++waiting;
      if (waiting >= kWaiting) return false;
    }
    inbox.packages.push_back(std::move(found));
  }
  // Asked for after the lock is released, so the UI thread doesn't wake up just to wait for it.
  repaint.request();
  return true;
}

}  // namespace

std::optional<bool> decided(const Sites& sites, const std::optional<std::string>& site) {
  // A post without a site can't match a decision, so it is asked about each time.
  if (!site) return std::nullopt;
  const auto pair = std::ranges::find(sites, *site, &std::pair<std::string, bool>::first);
  if (pair == sites.end()) return std::nullopt;
  return pair->second;
}

std::vector<transfer::Imported> links(const jvr_cnl::Found& found) {
  std::string name(kiln_text::trim_unicode(found.package.name));
  // A name of nothing but white space counts as none, since it is trimmed first.
  if (name.empty()) name = "Click'n'Load";
  std::optional<std::string> password;
  if (!found.package.passwords.empty()) password = found.package.passwords.front();
  std::vector<transfer::Imported> rows;
  rows.reserve(found.package.links.size());
  for (const std::string& link : found.package.links) {
    transfer::Imported row;
    row.url = link;
    row.package = name;
    row.password = password;
    row.click_n_load = true;
    rows.push_back(std::move(row));
  }
  return rows;
}

Cnl::Cnl(std::shared_ptr<jvr_engine::rt::Runtime> runtime, tk::RepaintHandle repaint,
         std::uint16_t port)
    : runtime_(std::move(runtime)), repaint_(std::move(repaint)), port_(port) {}

std::optional<std::string> Cnl::listen(bool on) {
  if (!on) {
    // Switching off also drops the waiting packages and their question. The shared count must
    // follow, or the old number would keep taking up room after the next start.
    listener_.reset();
    waiting_.clear();
    dialog_.reset();
    count_waiting();
    return std::nullopt;
  }
  // An empty result therefore doesn't prove that the receiver runs; listening() tells.
  if (listener_ || !runtime_) return std::nullopt;
  // The callback holds its own share of the inbox and a copy of the repaint handle instead of this
  // object, so it doesn't depend on the Cnl staying alive or in place.
  auto started = jvr_cnl::Listener::start(
      *runtime_,
      [inbox = inbox_, repaint = repaint_](jvr_cnl::Found found) {
        return offer_to(*inbox, repaint, std::move(found));
      },
      port_);
  if (started) {
    listener_.emplace(std::move(*started));
    return std::nullopt;
  }
  const std::error_code ec = started.error();
  const std::string port = std::to_string(port_);
  cnl_log().warn("Click'n'Load can't listen on 127.0.0.1:{}: {}", port, ec.message());
  if (ec == std::errc::address_in_use) {
    return kiln_i18n::fill(
        i18n::t("Click'n'Load can't start: another program (JDownloader?) is using port {port}. "
                "Close it, then turn Click'n'Load off and on again in Options."),
        {{"port", port}});
  }
  return kiln_i18n::fill(i18n::t("Click'n'Load can't start: {error}"), {{"error", ec.message()}});
}

void Cnl::publish(const Sites& sites) {
  // The UI thread's own copy is compared first, so an unchanged list costs no lock.
  if (sites == published_) return;
  published_ = sites;
  std::lock_guard guard(inbox_->lock);
  inbox_->sites = sites;
}

void Cnl::count_waiting() {
  std::lock_guard guard(inbox_->lock);
  inbox_->waiting = waiting_.size();
}

bool Cnl::offer(jvr_cnl::Found found) {
  return offer_to(*inbox_, repaint_, std::move(found));
}

std::pair<std::vector<transfer::Imported>, bool> Cnl::take(const Sites& sites) {
  return take_at(sites, Clock::now());
}

std::pair<std::vector<transfer::Imported>, bool> Cnl::take_at(const Sites& sites,
                                                              Clock::time_point now) {
  std::vector<jvr_cnl::Found> arrived;
  {
    std::lock_guard guard(inbox_->lock);
    // Swapping keeps the lock short; rows and questions are made without holding up the receiver.
    arrived.swap(inbox_->packages);
  }
  std::vector<transfer::Imported> rows;
  bool raise = false;
  for (jvr_cnl::Found& found : arrived) {
    // Decided again with the caller's list, because the user may have blocked or allowed the site
    // since the package was taken.
    if (const auto allowed = decided(sites, found.site)) {
      if (*allowed) {
        raise |= may_raise(found.site, now);
        std::ranges::move(links(found), std::back_inserter(rows));
      } else {
        cnl_log().info("Click'n'Load: a post from a blocked site, dropped");
      }
    } else if (waiting_.size() >= kWaiting) {
      // The inbox check used a count and decisions that may have changed since, so the limit is
      // enforced here too.
      cnl_log().info("Click'n'Load: too many posts waiting, one dropped");
    } else {
      waiting_.push_back(std::move(found));
    }
  }
  const bool was_open = dialog_.has_value();
  ask_next();
  // Only a question opened by this call may raise the window, not one that was already showing.
  if (!was_open && dialog_) raise |= may_raise(dialog_->site, now);
  count_waiting();
  return {std::move(rows), raise};
}

void Cnl::ask_next() {
  if (dialog_ || waiting_.empty()) return;
  SiteDialog asked{waiting_.front().site, 0};
  // Adds up links, not packages: two packages of 3 and 2 links from one site ask about 5.
  for (const jvr_cnl::Found& found : waiting_)
    if (found.site == asked.site) asked.count += found.package.links.size();
  dialog_ = std::move(asked);
}

bool Cnl::may_raise(const std::optional<std::string>& site, Clock::time_point now) {
  // Entries older than the interval go first, so any that remain mean "too soon". Raised at 0 s, a
  // site is refused at 59 s and allowed at 60 s; a refusal doesn't restart the minute. Posts
  // without a site share one entry.
  std::erase_if(raised_, [&](const auto& entry) { return now - entry.second >= kRaiseEvery; });
  if (raised_.contains(site)) return false;
  raised_[site] = now;
  return true;
}

Answered Cnl::answer(Answer answer) {
  Answered out;
  if (!dialog_) return out;
  const SiteDialog asked = std::move(*dialog_);
  dialog_.reset();
  std::vector<jvr_cnl::Found> others;
  for (jvr_cnl::Found& found : waiting_) {
    // The answer covers all waiting packages of the site, including those that came while the
    // question was open. Block and NotNow both drop them.
    if (found.site != asked.site) {
      others.push_back(std::move(found));
    } else if (answer == Answer::Allow) {
      std::ranges::move(links(found), std::back_inserter(out.rows));
    }
  }
  waiting_ = std::move(others);
  // NotNow records nothing, so the site's next post asks again. An unknown site has no name to
  // record, though Allow still hands over its rows.
  if (asked.site && answer != Answer::NotNow)
    out.decision = std::pair(*asked.site, answer == Answer::Allow);
  // Must follow the new waiting list, or the site just answered would be asked about again.
  ask_next();
  count_waiting();
  return out;
}

}  // namespace skerrydownloadmanager::cnl
