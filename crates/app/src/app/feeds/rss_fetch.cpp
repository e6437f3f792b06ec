// The feed tasks on the runtime: a feed's document fetched and read, and the torrent of a
// taken entry looked up. Each reports one event and touches nothing else.
#include <asio/post.hpp>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_torrent/source.hpp"
#include "jvr_torrent/torrents.hpp"
#include "kiln_tasks/spawn.hpp"
#include "kiln_text/space.hpp"
#include "kiln_text/utf8.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/rss/parse.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/torrents/fetch.hpp"
#include "skerrydownloadmanager/torrents/host.hpp"
#include "skerrydownloadmanager/torrents/look_up.hpp"

namespace skerrydownloadmanager::app {
namespace {

using Outcome = std::expected<rss::Parsed, std::string>;
using Found = std::expected<jvr_torrent::Meta, std::string>;

// Both handlers in this file for a task that threw use this sentence. The fault's own text goes to
// the log, and the user reads only this general one.
std::string feed_task_fault() {
  return std::string(i18n::t("Skerry Download Manager hit an internal error"));
}

// Only web addresses are fetched: a feed names what it likes, and no other scheme may reach
// this computer's own files.
std::expected<jvr_engine::url::Url, std::string> web_address(std::string_view text) {
  // Trimmed first, since text out of a feed can carry blanks and line ends around the address. The
  // trimmed form is also what the refusal below quotes.
  auto address = jvr_engine::url::Url::parse(kiln_text::trim_unicode(text));
  // The parser's error code is turned into a sentence here, so callers handle one kind of failure,
  // a string they can show.
  if (!address) return std::unexpected(jvr_engine::url::message(address.error()));
  if (address->scheme() != "http" && address->scheme() != "https") {
    return std::unexpected("not a web address: " + std::string(kiln_text::trim_unicode(text)));
  }
  return *address;
}

// The parameters are taken by value because the coroutine goes on after rss_fetch has returned,
// and its frame must own them. The paths that don't throw all meet at the single push at the end,
// so success, a refused address and a failed download each give one Fetched event. A throw skips
// that push, and the handler made in rss_fetch sends the event instead.
asio::awaitable<void> fetch_task(std::string url, std::uint64_t feed,
                                 std::shared_ptr<RssEvents> events) {
  // A placeholder with an empty error. Each branch below overwrites it before it is pushed.
  Outcome outcome = std::unexpected(std::string());
  if (auto address = web_address(url); !address) {
    outcome = std::unexpected(address.error());
  } else {
    auto fetching =
        torrents::fetch_small(settings::own_net(), {}, std::move(*address), rss::kFeedCap);
    auto fetched = co_await std::move(fetching);
    // The answer is one of three things: the bytes, TooLarge when rss::kFeedCap is exceeded, or a
    // sentence that says what failed. The last branch takes the string without a test, so a fourth
    // alternative in that variant would need a branch of its own here.
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&fetched)) {
      // A feed with broken byte sequences is still read, as the conversion replaces them instead
      // of refusing the document. The parser then works on valid UTF-8.
      const std::string text = kiln_text::lossy_utf8(
          std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
      outcome = rss::parse(text);
    } else if (std::holds_alternative<torrents::TooLarge>(fetched)) {
      outcome = std::unexpected(std::string(i18n::t("larger than a feed can be")));
    } else {
      outcome = std::unexpected(std::get<std::string>(fetched));
    }
  }
  events->push(RssEvent{RssEvent::Fetched{feed, std::move(outcome)}});
}

// Works in three steps: the address becomes a source, the host gives a session, and the session
// reads the torrent's metadata. The event arrives with rule, feed and title already set, and only
// its result is filled in here. A failure in either of the first two steps pushes the event and
// ends the coroutine at once, while the last step pushes it from the blocking pool.
asio::awaitable<void> look_up_task(RssEvent::LookedUp event, std::string address,
                                   torrents::Host host, torrents::Keep keep,
                                   std::shared_ptr<RssEvents> events) {
  std::expected<jvr_torrent::Source, std::string> source = std::unexpected(std::string());
  // Tried before the web address because web_address accepts only http and https and would refuse
  // a magnet link. Only text that is neither ends with the address error.
  if (auto magnet = jvr_torrent::Source::magnet(address)) {
    source = std::move(*magnet);
  } else if (auto url = web_address(address); !url) {
    source = std::unexpected(url.error());
  } else {
    auto fetching = torrents::fetch_torrent(settings::own_net(), {}, std::move(*url));
    auto fetched = co_await std::move(fetching);
    if (fetched) {
      source = jvr_torrent::Source(jvr_torrent::Source::File{std::move(*fetched)});
    } else {
      source = std::unexpected(fetched.error());
    }
  }
  if (!source) {
    event.result = std::unexpected(source.error());
    events->push(RssEvent{std::move(event)});
    co_return;
  }
  // The session is asked for only once there is a source, so a bad address or a failed download
  // never gets as far as the host.
  auto starting = host.session(std::move(keep));
  auto session = co_await std::move(starting);
  if (!session) {
    event.result = std::unexpected(session.error());
    events->push(RssEvent{std::move(event)});
    co_return;
  }
  // The listing waits for peers: on the blocking pool, never on a runtime worker.
  asio::post(jvr_engine::rt::blocking_pool(),
             [event = std::move(event), events, source = std::move(*source),
              session = std::move(*session)]() mutable {
               // Runs after the coroutine has ended, so the closure owns the source, the session
               // and the event. The wait is bounded by torrents::kLookupLimit, and a failure is
               // put into words by errors::torrent.
               auto meta = session->metadata(source, torrents::kLookupLimit);
               event.result = meta ? Found(std::move(*meta))
                                   : Found(std::unexpected(errors::torrent(meta.error())));
               events->push(RssEvent{std::move(event)});
             });
}

}  // namespace

// Starts one fetch and returns without waiting. The answer comes back through work.rss_events and
// is applied by rss_tick.
void App::rss_fetch(std::uint64_t id) {
  const rss::Feed* feed = work.rss.feed(id);
  if (!feed || !links.runtime) return;
  // The insert is both the test and the mark. If feed 7 is asked for while its fetch still runs,
  // insert finds 7 in the set and the call ends here. rss_tick takes the id out when the Fetched
  // event arrives, so every path of a started fetch has to push one, or the feed would never be
  // fetched again.
  if (!work.rss_fetches.insert(id).second) return;
  // A fetch that throws fails with a sentence like any other, so the feed is not left fetching.
  auto failed = [id, events = work.rss_events](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    events->push(RssEvent{RssEvent::Fetched{id, std::unexpected(feed_task_fault())}});
  };
  kiln_tasks::spawn(links.runtime->executor(), "feed fetch",
                    fetch_task(feed->url, id, work.rss_events), std::move(failed));
}

// Called for each entry a rule picked. The LookedUp event carries the rule, the feed and the title
// through the whole look-up, so rss_add can tell what the torrent was wanted for.
void App::rss_look_up(std::uint64_t rule, std::uint64_t feed, const rss::Article& article) {
  if (!links.runtime || !work.torrents) return;
  RssEvent::LookedUp event{rule, feed, article.title, std::unexpected(std::string())};
  // Captures its own copy of the event, and has to be made before the event is moved into the task
  // below. Otherwise a fault would be reported with an emptied title.
  auto failed = [event, events = work.rss_events](const kiln_tasks::Fault& fault) mutable {
    jvr_crash::logs::log_fault(fault);
    event.result = std::unexpected(feed_task_fault());
    events->push(RssEvent{std::move(event)});
  };
  kiln_tasks::spawn(links.runtime->executor(), "feed look-up",
                    look_up_task(std::move(event), article.torrent, *work.torrents,
                                 session_hashes(), work.rss_events),
                    std::move(failed));
}

}  // namespace skerrydownloadmanager::app
