/*
 * Downloads a file over FTP or FTPS from its start. The first contact yields both the server's
 * facts and an already open transfer, and that transfer becomes the opening body, so its bytes are
 * not asked for twice. The size then decides the path: without one, the body is streamed whole and
 * no resume state is built; with one, a resume state and a run context go to transfer_known_size.
 * Both paths end in verify_and_finish, which needs the part file's last reference.
 */
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <utility>

#include "download/run/run_setup.hpp"
#include "download/run/run_steps.hpp"
#include "download/run/runs.hpp"
#include "download/transfer/ctx.hpp"
#include "http/http_date.hpp"
#include "jvr_engine/disk/human.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/naming/derive.hpp"
#include "jvr_engine/state/resume_state.hpp"

namespace jvr_engine::download {
namespace {

// The whole file once more from its first byte, for a server that refuses to resume after all.
asio::awaitable<std::expected<Body, Error>> whole_again(std::shared_ptr<ftp::Site> site) {
  auto reopening = site->open_at(0, std::nullopt);
  auto giving_way = or_cancelled(std::move(reopening));
  auto reopened = co_await std::move(giving_way);
  if (!reopened) co_return std::unexpected(std::move(reopened.error()));
  co_return Body(std::move(*reopened));
}

}  // namespace

asio::awaitable<std::expected<Outcome, Error>> run_fresh_ftp(Request request, Options options,
                                                             std::shared_ptr<Shared> shared) {
  using Result = std::expected<Outcome, Error>;
  shared->conn(0, [](ConnView&) {});

  auto made = ftp::Site::make(request.url, request.headers, options.ftp());
  if (!made) co_return Result(std::unexpected(std::move(made.error())));
  // One site is shared by the first attempt, the run context and the whole-file fallback, so
  // whichever of them outlives the others still has it.
  std::shared_ptr<ftp::Site> site = std::move(*made);

  // An awaitable can be awaited only once, so first_try gets a callable that makes a new one at
  // each call. The captured pointer keeps the site alive meanwhile.
  std::function<asio::awaitable<std::expected<FtpStart, Error>>()> attempt = [site]() {
    return site->start();
  };
  auto trying = first_try<FtpStart>(options, *shared, std::move(attempt));
  auto contact = co_await std::move(trying);
  if (!contact) co_return Result(std::unexpected(std::move(contact.error())));
  const ftp::Facts facts = contact->value.first;
  ftp::Transfer first = std::move(contact->value.second);

  const auto takeover = takeover_after(contact->took);
  const std::optional<std::uint64_t> size = facts.size;
  const std::string kind = request.url.scheme() == "ftp" ? "FTP" : "FTPS";
  shared->event("Connected to " + host_or_mark(request.url) + " (" + kind + "), size " +
                (size ? disk::human(*size) : "unknown"));
  const bool ranges = facts.rest_stream;

  state::Validators validators;
  // Kept as HTTP date text because check_ftp compares the server's later answer with it as text,
  // in this same form.
  if (facts.modified) validators.last_modified = http::http_date_text(*facts.modified);
  std::optional<std::chrono::system_clock::time_point> file_time;
  if (options.keep_server_time && facts.modified) file_time = *facts.modified;

  const std::string name = naming::answer_name(request.url, naming::NameHints{});
  auto opening = open_destination(request, name, size, ranges, options, *shared);
  auto opened = co_await std::move(opening);
  if (!opened) co_return Result(std::unexpected(std::move(opened.error())));
  const std::filesystem::path path = opened->path;

  // Segments need a known end, so a file of unknown size can only go as one stream. It is handed
  // on as not flushed, since no state save has run.
  if (!size) {
    auto streaming =
        stream_whole(Body(std::move(first)), opened->part, path, shared, options.limiter);
    auto written = co_await std::move(streaming);
    if (!written) co_return Result(std::unexpected(std::move(written.error())));
    auto finishing =
        verify_and_finish(path, options.checksum, std::move(opened->part), Written{*written, false},
                          file_time, shared, options.keep_state_at_end);
    co_return co_await std::move(finishing);
  }

  // The password stays in the site; what is written or shown carries the user only.
  const url::Url shown = ftp::without_password(request.url);
  state::ResumeState state;
  state.version = 1;
  state.url = shown;
  state.final_url = shown;
  state.dest = path;
  state.size = *size;
  state.validators = validators;
  state.checksum = options.checksum;

  // No client is set, as the site makes the connections. The target gets the address without its
  // password, since the site was made from the full one.
  auto ctx = make_ctx({
      .options = options,
      .part = opened->part,
      .shared = shared,
      .size = *size,
      .target = Target{request.headers, shown, std::nullopt, 0},
      .validators = validators,
      .start =
          {
              .ftp = site,
              .ranges_advertised = true,
              .posted_whole = false,
              .expects_page = true,
              .never_page = false,
          },
      .ranges = ranges ? Ranges::Work : Ranges::NotKnown,
  });

  // Called only after the segmented transfer ends with NoRanges; by then the first body has been
  // handed over, so a new one is opened at offset 0.
  AskAgain again = [site](const Ctx&) { return whole_again(site); };
  std::optional<Body> opening_body(Body(std::move(first)));
  // The context is moved, not copied: a copy left in this frame would still hold the part file
  // when verify_and_finish runs.
  auto transferring = transfer_known_size(std::move(opening_body), std::move(state), std::move(ctx),
                                          takeover, std::move(again));
  auto transferred = co_await std::move(transferring);
  if (!transferred) co_return Result(std::unexpected(std::move(transferred.error())));
  const Written written = *transferred;

  auto finishing = verify_and_finish(path, options.checksum, std::move(opened->part), written,
                                     file_time, shared, options.keep_state_at_end);
  co_return co_await std::move(finishing);
}

}  // namespace jvr_engine::download
