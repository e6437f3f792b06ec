#pragma once
// The program's side of Click'n'Load: the receiver it owns, the packages it takes, the
// question about sites not decided yet, and the rows it hands to the link grabber.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "jvr_cnl/cnl.hpp"
#include "jvr_toolkit/repaint.hpp"
#include "jvr_toolkit/ui.hpp"
#include "skerrydownloadmanager/dialogs/outcome.hpp"
#include "skerrydownloadmanager/transfer/transfer.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::cnl {

using Clock = std::chrono::steady_clock;
// The user's decisions: (site, allowed), in the order made, one pair a site.
using Sites = std::vector<std::pair<std::string, bool>>;

// The most packages the inbox holds between two frames, and the most waiting for a decision.
inline constexpr std::size_t kInbox = 20;
inline constexpr std::size_t kWaiting = 20;

enum class Answer : std::uint8_t { Allow, Block, NotNow };

// The question open about one site; `count` adds up the links of its waiting packages.
struct SiteDialog {
  std::optional<std::string> site;
  std::size_t count = 0;
  bool operator==(const SiteDialog&) const = default;

  // The question in its own window: done with the answer, or closed.
  dialogs::Outcome<Answer> show(tk::Ui& main) const;
};

// What the receiver's callback shares with the UI thread.
struct Inbox {
  std::mutex lock;
  std::vector<jvr_cnl::Found> packages;
  // The UI thread's copies: the decisions and how many packages wait for one.
  Sites sites;
  std::size_t waiting = 0;
};

// A decision to record in the settings, and the rows for the link grabber.
struct Answered {
  std::optional<std::pair<std::string, bool>> decision;
  std::vector<transfer::Imported> rows;
};

class Cnl {
 public:
  // Without a runtime nothing ever listens.
  Cnl() = default;
  Cnl(std::shared_ptr<jvr_engine::rt::Runtime> runtime, tk::RepaintHandle repaint,
      std::uint16_t port = jvr_cnl::kPort);

  // Starts or stops the receiver; the user's sentence when it could not start.
  std::optional<std::string> listen(bool on);
  bool listening() const { return listener_.has_value(); }
  // Hands the receiver's callback the decisions in force, when they changed.
  void publish(const Sites& sites);
  // The receiver's callback: whether the package was taken. Decided before the page is told:
  // a blocked site's package, or one with no room left, is refused.
  bool offer(jvr_cnl::Found found);

  // Drains the inbox: the rows of allowed packages, and whether the window comes forward.
  std::pair<std::vector<transfer::Imported>, bool> take(const Sites& sites);
  std::pair<std::vector<transfer::Imported>, bool> take_at(const Sites& sites,
                                                           Clock::time_point now);
  // Opens the question for the next waiting site when none is open.
  void ask_next();
  // Whether a package of the site may bring the window forward now: once a minute a site.
  bool may_raise(const std::optional<std::string>& site, Clock::time_point now);
  // Applies the user's answer to the open question.
  Answered answer(Answer answer);

  const std::optional<SiteDialog>& dialog() const { return dialog_; }
  const std::vector<jvr_cnl::Found>& waiting() const { return waiting_; }

 private:
  void count_waiting();

  std::shared_ptr<jvr_engine::rt::Runtime> runtime_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  tk::RepaintHandle repaint_;
  std::uint16_t port_ = jvr_cnl::kPort;
  std::optional<jvr_cnl::Listener> listener_;
  std::vector<jvr_cnl::Found> waiting_;
  std::optional<SiteDialog> dialog_;
  std::map<std::optional<std::string>, Clock::time_point> raised_;
  Sites published_;
};

// One import row a link: under the package's name ("Click'n'Load" when it has none), with its
// first password, never looked up online.
std::vector<transfer::Imported> links(const jvr_cnl::Found& found);

// A decision found for the site: allowed or blocked; none when the site is not decided.
std::optional<bool> decided(const Sites& sites, const std::optional<std::string>& site);

}  // namespace skerrydownloadmanager::cnl
