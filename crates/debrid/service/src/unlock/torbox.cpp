/*
 * Unlocks a link by way of a TorBox web download: it creates the download, hands its id to `keep`,
 * then polls the item every 5 seconds until it has no working or failed status left. The item must
 * then hold exactly one file, whose direct link is requested and checked. Polling and the one-hour
 * deadline use the Http object's clock. An empty result, meaning the address is not taken, can
 * come from the create request alone; later faults are returned as errors.
 */
#include <chrono>
#include <cmath>

#include "jvr_debrid/torbox.hpp"
#include "jvr_debrid/torbox_items.hpp"
#include "unlock.hpp"

namespace jvr_debrid::unlocking {
namespace {

using namespace std::chrono_literals;

// Rounds down to steps of ten, so 0.37 gives 37 and then 30%. The loop reports a message when it
// differs from the last one, so small advances stay silent. Unknown progress reads as 0%.
std::string fetching(const torrents::Status::Working& working) {
  const float fraction = working.progress.value_or(0.0f);
  const int percent = static_cast<int>(fraction * 100.0f) / 10 * 10;
  return "TorBox is fetching the file: " + working.stage + ", " + std::to_string(percent) + "%";
}

}  // namespace

asio::awaitable<Result> torbox(Session& session, Url address, Progress report,
                               jvr_engine::unlock::Keep keep) {
  auto token = co_await session.token(std::nullopt);
  if (!token) co_return std::unexpected(std::move(token.error()));
  const Http& http = *session.http();
  std::vector<std::pair<std::string, std::string>> form;
  form.emplace_back(std::string("link"), address.str());
  auto id = co_await torbox::create(http, *token, torbox::Kind::WebDownload, std::move(form));
  if (!id) co_return untaken_or(std::move(id.error()));
  // Before the first poll, so the caller knows the id even if the wait fails or is stopped.
  if (keep) keep(jvr_engine::unlock::Kept{session.account().id, *id});
  const auto& clock = http.clock();
  const auto deadline = clock->now() + 3600s;
  std::string reported;
  torbox::Item item;
  while (true) {
    auto read = co_await torbox::item(http, *token, *id, torbox::Kind::WebDownload);
    if (!read) co_return std::unexpected(std::move(read.error()));
    item = std::move(*read);
    const auto status = torbox::state(item);
    if (!status) break;
    if (const auto* failed = status->get_if<torrents::Status::Failed>()) {
      co_return std::unexpected(Fault(failed->fault));
    }
    const auto& working = *status->get_if<torrents::Status::Working>();
    if (std::string message = fetching(working); message != reported) {
      if (report) report(message, working.progress);
      reported = std::move(message);
    }
    // Checked after the status, so an item that is ready at the deadline is still used.
    const auto now = clock->now();
    if (now >= deadline) co_return std::unexpected(Fault(ServiceFault::ServiceDown{}));
    co_await clock->sleep_until(now + 5s);
  }
  if (item.files.size() != 1) co_return std::unexpected(no_file());
  const torbox::File& file = item.files.front();
  auto link = co_await torbox::link(http, *token, *id, file.id, torbox::Kind::WebDownload);
  if (!link) co_return std::unexpected(std::move(link.error()));
  auto url = direct(link->str());
  if (!url) co_return std::unexpected(std::move(url.error()));
  Unlocked out;
  out.url = std::move(*url);
  out.name = usable_name(file.short_name);
  if (!out.name) out.name = usable_name(last_segment(file.name));
  // A size of 0 counts as unknown and stays unset.
  if (file.size != 0) out.size = file.size;
  co_return std::move(out);
}

}  // namespace jvr_debrid::unlocking
