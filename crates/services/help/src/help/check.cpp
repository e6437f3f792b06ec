// The background check of the update feed: the fetch on the runtime and the slot it fills.
#include <asio/strand.hpp>
#include <chrono>
#include <exception>

#include "jvr_cli/grammar/grammar.hpp"
#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/update.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/help/help.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/settings/network.hpp"

namespace skerrydownloadmanager::help {
namespace {

// Used three times: as the connect limit, as the read limit and, in `latest`, as the limit on the
// whole fetch, so the two inner limits cannot add up to a longer wait.
constexpr auto kFeedWithin = std::chrono::seconds(20);
constexpr std::string_view kAgent = "SkerryDownloadManager/1.0.10";

asio::awaitable<CheckResult> fetch_and_read(jvr_tools::update::FeedSource source) {
  const auto address = jvr_engine::url::Url::parse(source.address);
  if (!address) co_return std::unexpected(jvr_engine::url::message(address.error()));
  // The feed vouches for the code it offers: it is read over https only.
  if (!jvr_tools::update::safe_scheme(address->scheme(), address->host_name()))
    co_return std::unexpected(source.address + " is not an https address");
  auto options = settings::own_net();
  options.user_agent = std::string(kAgent);
  options.auto_agent = false;
  options.connect_timeout = kFeedWithin;
  options.read_timeout = kFeedWithin;
  auto client = co_await jvr_tools::client(std::move(options), source.address);
  if (!client) co_return std::unexpected(client.error().text());
  auto body = co_await jvr_tools::get_bytes(*client, source.address);
  if (!body) {
    // A 404 gets its own translated message, since the server answered but has no feed there;
    // other failures keep the client's own text.
    const auto* http = body.error().get_if<jvr_tools::Error::Http>();
    if (http && http->error && http->error->status == 404)
      co_return std::unexpected(std::string(i18n::t("the update feed is missing on the server")));
    co_return std::unexpected(body.error().text());
  }
  // The host handed on as trusted comes from the feed source, not from the parsed address, and
  // `read_feed` compares download addresses against it.
  co_return read_feed(*body, source.host, jvr_cli::kVersion);
}

// Two results are nested here: the outer one fails when the time limit runs out, the inner one is
// the check's own answer, error or release, and is passed on unchanged.
asio::awaitable<CheckResult> latest() {
  jvr_tools::update::FeedSource source = jvr_tools::update::feed_source();
  if (source.address.empty())
    co_return std::unexpected(std::string(i18n::t("this build has no update feed")));
  auto read = co_await jvr_engine::rt::with_timeout(fetch_and_read(std::move(source)), kFeedWithin);
  if (!read) co_return std::unexpected(std::string("the update feed did not answer in time"));
  co_return std::move(*read);
}

}  // namespace

// The completion callback holds its own share of the slot, so the caller may drop its pointer
// while the check is still running and the late result is still written to live memory.
std::shared_ptr<Slot> check(jvr_engine::rt::Runtime& runtime, tk::RepaintHandle repaint) {
  auto slot = std::make_shared<Slot>();
  kiln_tasks::spawn_to(
      asio::make_strand(runtime.executor()), latest(),
      [slot, repaint = std::move(repaint)](std::exception_ptr failure, CheckResult result) {
        // After an exception `result` holds no real answer, so it is replaced with an error before
        // it is stored; the slot then gets a result on this path too and the window does not stay
        // in its checking state.
        if (failure) {
          jvr_crash::logs::log_fault(
              {"update check", kiln_tasks::Fault::Kind::Threw, kiln_tasks::what_of(failure)});
          result = std::unexpected(
              std::string(i18n::t("Skerry Download Manager hit an internal error")));
        }
        {
          // The lock ends with this block, before the repaint request, so a UI thread woken by the
          // request finds the result stored and the mutex free for `take`.
          std::lock_guard hold(slot->lock);
          slot->result = std::move(result);
        }
        repaint.request();
      });
  return slot;
}

}  // namespace skerrydownloadmanager::help
