/*
 * Finds out the name, size and server facts of a download, and keeps the open answer for reuse
 * where it can. probe_kept passes ftp addresses to probe_ftp; for others it unlocks the address,
 * builds a client, calls get and reads the facts from the answer. The body is moved into each
 * check and comes back with the looked-at bytes still in it, so each step must take over the body
 * of the step before. probe does the same work and drops the kept answer.
 */
#include "jvr_engine/download/probe.hpp"

#include <string_view>
#include <utility>

#include "download/request/body_reads.hpp"
#include "download/request/classify.hpp"
#include "download/request/derive.hpp"
#include "download/request/not_a_page.hpp"
#include "download/request/range_total.hpp"
#include "download/request/unlocking.hpp"
#include "jvr_engine/download/first_request.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/naming/derive.hpp"

namespace jvr_engine::download {
namespace {

// Asks the FTP site for the file's facts and keeps no answer for reuse. With no answer headers to
// give hints, the name comes from the address alone.
asio::awaitable<std::expected<Probed, Error>> probe_ftp(url::Url address, http::Headers headers,
                                                        Options options) {
  auto site = ftp::Site::make(address, headers, options.ftp());
  if (!site) co_return std::unexpected(std::move(site.error()));
  std::shared_ptr<ftp::Site> open = std::move(*site);
  auto asking = open->check();
  auto facts = co_await std::move(asking);
  if (!facts) co_return std::unexpected(std::move(facts.error()));
  ProbeInfo info;
  info.size = facts->size;
  info.url = address;
  info.name = naming::answer_name(address, naming::NameHints{});
  co_return Probed{std::move(info), std::nullopt};
}

}  // namespace

asio::awaitable<std::expected<Probed, Error>> probe_kept(url::Url address, http::Headers headers,
                                                         Options options) {
  using Result = std::expected<Probed, Error>;
  if (ftp::is_ftp(address)) {
    auto asking = probe_ftp(std::move(address), std::move(headers), std::move(options));
    co_return co_await std::move(asking);
  }

  auto limits = std::make_shared<HostTable>();

  // Unlocking may replace address below, so the one the caller named is set aside for the kept
  // answer.
  const url::Url given = address;
  std::optional<unlock::Unlocked> unlocked;
  auto unlocking = unlock_origin(options, address, nullptr);
  auto found = co_await std::move(unlocking);
  if (!found) co_return Result(std::unexpected(std::move(found.error())));
  if (*found) {
    unlocked = std::move(**found);
    // The request's headers belong to the address it named.
    address = unlocked->url;
    headers = http::Headers();
  }

  auto as_get = std::make_shared<AsGet>();
  server::ServerSeen seen;
  auto building = client_with(options, address, as_get, seen, true);
  auto built = co_await std::move(building);
  if (!built) co_return Result(std::unexpected(std::move(built.error())));
  DownloadClient client = std::move(*built);
  // Judged after unlocking, so that it is the address really asked that counts. No destination
  // name is known here, so the name is taken from that address.
  const bool expects_file =
      expects_other_file(options.expected_type, options.expected_size, std::nullopt, address);

  auto asking = get(client, address, headers, options.post, options.site_agent(), expects_file);
  auto got = co_await std::move(asking);
  if (!got) {
    const Error::Status* refused = got.error().get_if<Error::Status>();
    // A 403 gets one more try when a spare agent is set. The switch is made on a copy, so options
    // itself stays as it came; as_get and seen go to both clients.
    if (!refused || refused->code != 403 || !options.retry_agent) {
      co_return Result(std::unexpected(std::move(got.error())));
    }
    Options own = options;
    own.user_agent = *own.retry_agent;
    own.retry_agent.reset();
    auto rebuilding = client_with(own, address, as_get, seen, true);
    auto rebuilt = co_await std::move(rebuilding);
    if (!rebuilt) co_return Result(std::unexpected(std::move(rebuilt.error())));
    client = std::move(*rebuilt);
    auto again = get(client, address, headers, own.post, own.site_agent(), expects_file);
    got = co_await std::move(again);
    if (!got) co_return Result(std::unexpected(std::move(got.error())));
  }
  FirstAnswer first = std::move(*got);

  // Taken before whole_body moves the answer away; from here on the status, headers and length are
  // read from head.
  http::Head head = http::Head::of(first.answer);
  seen.answered(head);

  ProbeInfo info;
  // A 206 carries a part, so its own length is not the file's: with "bytes 0-99/5000" the size is
  // 5000, not 100.
  if (head.status == 206) {
    auto total = range_total(head.headers);
    if (!total) co_return Result(std::unexpected(std::move(total.error())));
    info.size = *total;
  } else {
    info.size = head.len;
  }
  // The size the unlocking service reported is a fallback; one from the answer wins.
  if (!info.size && unlocked) info.size = unlocked->size;

  Body body = whole_body(first);
  // A first name, made without the body's bytes, that helps to judge whether a web page would be
  // wrong here. The final name is made after the sniffing.
  const std::string guessed = name_for(head, std::nullopt, unlocked, options);
  if (never_a_page(head.headers.get("Content-Type"), guessed)) {
    auto looking = not_a_page(std::move(body));
    auto looked = co_await std::move(looking);
    if (!looked) co_return Result(std::unexpected(std::move(looked.error())));
    body = std::move(*looked);
  }

  std::optional<std::string> sniffed;
  // Skipped when the service, the headers or the address already settle the name, as the bytes
  // could add nothing.
  if (head.status == 200 && names_by_bytes(head, unlocked)) {
    auto sniffing = sniff_front(std::move(body));
    auto front = co_await std::move(sniffing);
    if (!front) co_return Result(std::unexpected(std::move(front.error())));
    sniffed = std::move(front->extension);
    body = std::move(front->body);
  }

  info.name = name_for(head, sniffed, unlocked, options);
  info.url = head.url;
  info.server = seen.get();
  info.page = is_web_page(head.headers) && !head.headers.contains("Content-Disposition");

  std::optional<KeptAnswer> kept;
  // Only a 200 is kept, with its client, body and scoped headers. After a 206 the caller gets the
  // facts alone.
  if (head.status == 200) {
    kept.emplace(KeptAnswer{given, std::move(client), seen, as_get, limits, std::move(head),
                            std::move(body), std::move(first.headers), first.took,
                            std::chrono::steady_clock::now(), std::move(unlocked)});
  }
  co_return Result(Probed{std::move(info), std::move(kept)});
}

asio::awaitable<std::expected<ProbeInfo, Error>> probe(url::Url address, http::Headers headers,
                                                       Options options) {
  auto asking = probe_kept(std::move(address), std::move(headers), std::move(options));
  auto probed = co_await std::move(asking);
  if (!probed) co_return std::unexpected(std::move(probed.error()));
  co_return std::move(probed->info);
}

}  // namespace jvr_engine::download
