/*
 * Continues a download from its saved state. It first makes sure the state belongs to its
 * destination, reserves that name and locks the part file; if the part cannot be opened, the
 * destination may already be complete, which ends the run without a transfer. Otherwise it settles
 * the address to fetch from, checks an FTP file against the state, rebuilds the plan from the
 * saved segments and hands over to segmented. When the server turns out not to serve ranges, the
 * run releases its part file and reservation and starts over as a fresh one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <utility>

#include "download/request/classify.hpp"
#include "download/run/run_setup.hpp"
#include "download/run/run_steps.hpp"
#include "download/run/runs.hpp"
#include "download/transfer/ctx.hpp"
#include "download/transfer/segmented.hpp"
#include "download/transfer/worker.hpp"
#include "http/http_date.hpp"
#include "jvr_engine/disk/human.hpp"
#include "jvr_engine/download/client_with.hpp"
#include "jvr_engine/download/events.hpp"
#include "jvr_engine/download/request_building.hpp"
#include "jvr_engine/download/scoping.hpp"
#include "jvr_engine/ftp/address.hpp"
#include "jvr_engine/ftp/site.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/naming/part_lock.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/verify/digest.hpp"

namespace jvr_engine::download {
namespace {

namespace fs = std::filesystem;
using jvr_platform::IoError;

// Works on the text of the path only, so the file need not exist and links are not resolved:
// "/a/./b/../c" becomes "/a/c". If no absolute path can be made, the path is normalised as given.
fs::path normal(const fs::path& path) {
  std::error_code failed;
  fs::path whole = fs::absolute(path, failed);
  if (failed) whole = path;
  return whole.lexically_normal();
}

Error bad_state(const fs::path& state_path, std::string_view what) {
  return Error(Error::BadState{state_path.string() + ": " + std::string(what)});
}

// The part file is gone and the destination has the saved size: an earlier run finished it and
// ended before it removed the state file.
bool finished_before(const fs::path& dest, std::uint64_t size) {
  std::error_code failed;
  const fs::file_status part = fs::status(naming::part_path(dest), failed);
  if (!failed && part.type() != fs::file_type::not_found) return false;
  // file_size sets the code anew and clears it on success, so an error left by looking for a
  // missing part file does not count here.
  const auto length = fs::file_size(dest, failed);
  return !failed && length == size;
}

// Whether the destination itself still has the checksum the download expects.
asio::awaitable<std::expected<void, Error>> check_finished(fs::path dest, verify::Hash expected,
                                                           std::shared_ptr<Shared> shared) {
  shared->verifying();
  // Set back to zero before the hashing starts, so that the count covers this check alone.
  shared->hashed().store(0);
  auto hashing = [dest, expected, shared]() {
    return verify::matches_counted(dest, expected, shared->hashed());
  };
  auto matched = co_await rt::blocking(std::move(hashing));
  // Two results are nested here: the outer one fails when the file could not be hashed, the inner
  // one is false when it was hashed and differs.
  if (!matched) co_return std::unexpected(Error::from(std::move(matched.error())));
  const std::string algo(verify::name(expected.algo));
  if (!*matched) co_return std::unexpected(Error(Error::ChecksumMismatch{algo}));
  shared->event("Already complete: checksum verified (" + algo + ")");
  co_return std::expected<void, Error>();
}

struct OpenedPart {
  std::unique_ptr<disk::File> file;
  std::uint64_t length = 0;
};

// Locked for the run's whole life, so that a second run of the same state refuses at once.
std::expected<OpenedPart, Error> open_part(const disk::FileOpener& files, const fs::path& part,
                                           const fs::path& state_path, const fs::path& dest) {
  // Never written through a link: it could point anywhere.
  auto opened = files.open(part, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (!opened)
    return std::unexpected(bad_state(state_path, "part file: " + opened.error().message));
  std::unique_ptr<disk::File> file = std::move(*opened);
  // The lock comes before fstat, so the length is not taken while another holder of the lock is
  // still at work. InUse is kept apart from the other errors because run_resume ends on it at
  // once. On each early return the unique_ptr closes the file.
  if (!naming::lock_part(file->get())) return std::unexpected(Error(Error::InUse{dest}));
  struct stat info {};
  if (::fstat(file->get(), &info) != 0) {
    return std::unexpected(Error::from(IoError::last_os_error()));
  }
  return OpenedPart{std::move(file), static_cast<std::uint64_t>(info.st_size)};
}

// What the FTP server says of the file must match the saved state; a server that cannot be
// asked right now leaves the check to the transfer.
asio::awaitable<std::expected<void, Error>> check_ftp(std::shared_ptr<ftp::Site> site,
                                                      const state::ResumeState& state,
                                                      bool ignore_modified) {
  using Result = std::expected<void, Error>;
  // The state is held by reference across the wait, so the caller's object must live until this
  // coroutine ends; run_resume awaits it with the state in its own frame.
  auto checking = site->check();
  auto giving_way = or_cancelled(std::move(checking));
  auto facts = co_await std::move(giving_way);
  if (!facts) {
    if (facts.error().transient()) co_return Result();
    co_return Result(std::unexpected(std::move(facts.error())));
  }
  // A date counts only when both sides have one, and ignore_modified switches off this test alone.
  // A saved size of 1000 against a reported 1001 is still FileChanged.
  if (facts->modified && !ignore_modified && state.validators.last_modified &&
      http::http_date_text(*facts->modified) != *state.validators.last_modified) {
    co_return Result(std::unexpected(Error(Error::FileChanged{})));
  }
  if (facts->size && *facts->size != state.size) {
    co_return Result(std::unexpected(Error(Error::FileChanged{})));
  }
  co_return Result();
}

}  // namespace

asio::awaitable<std::expected<Outcome, Error>> run_resume(Options options, http::Headers headers,
                                                          state::ResumeState state,
                                                          std::filesystem::path state_path,
                                                          std::shared_ptr<Shared> shared) {
  using Result = std::expected<Outcome, Error>;
  // The retry agent is used from the first request on. Moving out of an optional leaves it
  // engaged, so the reset is what makes it empty.
  if (state.asked_as_jvr && options.retry_agent) {
    options.user_agent = std::move(*options.retry_agent);
    options.retry_agent.reset();
  }

  // The state file's place follows from its destination, so a state file that was moved or copied
  // elsewhere is refused before anything is opened. Both sides are normalised first, so a relative
  // and an absolute spelling of one path agree.
  if (normal(state::state_path(state.dest)) != normal(state_path)) {
    co_return Result(
        std::unexpected(bad_state(state_path, "does not belong to the file it names")));
  }
  const fs::path dest = state.dest;
  // Held in this frame until the run ends, or until a start-over gives it up by hand.
  auto reservation = naming::reserve(dest);
  if (!reservation) co_return Result(std::unexpected(Error(Error::InUse{dest})));

  const fs::path part_path = naming::part_path(dest);
  auto opening = [files = options.files, part_path, state_path, dest]() {
    return open_part(*files, part_path, state_path, dest);
  };
  auto opened = co_await rt::blocking(std::move(opening));
  // Only InUse ends the run here. Any other failure stays in `opened`, because a missing part file
  // may mean that the download is already complete; it is returned further down if that is not so.
  if (!opened && opened.error().is<Error::InUse>()) {
    co_return Result(std::unexpected(std::move(opened.error())));
  }
  auto looking = [dest, size = state.size]() { return finished_before(dest, size); };
  bool finished = false;
  if (!opened) finished = co_await rt::blocking(std::move(looking));
  if (finished) {
    // A checksum given for this run goes before the saved one, here and for the transfer below.
    const std::optional<verify::Hash> expected =
        options.checksum ? options.checksum : state.checksum;
    if (expected) {
      shared->with_progress([&](Snapshot& progress) { progress.size = state.size; });
      auto checking = check_finished(dest, *expected, shared);
      auto checked = co_await std::move(checking);
      if (!checked) co_return Result(std::unexpected(std::move(checked.error())));
    } else {
      shared->event("Already complete: accepted by its size alone");
    }
    if (options.keep_state_at_end) {
      shared->kept_state(state_path);
    } else {
      // A failure to remove the state file is ignored, since the download itself is complete. A
      // later resume from it would reach this same branch while the destination keeps its size.
      auto removing = [state_path]() {
        std::error_code ignored;
        fs::remove(state_path, ignored);
      };
      co_await rt::blocking(std::move(removing));
    }
    shared->set_state(RunState::Finishing);
    co_return Result(Outcome{dest, state.size});
  }

  auto seen = shared->server_record();
  auto as_get = std::make_shared<AsGet>();
  auto building = client_with(options, state.url, as_get, seen, true);
  auto built = co_await std::move(building);
  if (!built) co_return Result(std::unexpected(std::move(built.error())));
  DownloadClient client = std::move(*built);
  for (const auto& skipped : client.skipped_proxies)
    shared->event(skipped);

  // A login never reaches the state file, so FTP addresses compare without their passwords.
  // Unlockers serve only web addresses.
  const bool is_ftp = ftp::is_ftp(state.final_url);
  const bool moved =
      ftp::without_password(state.url).str() != ftp::without_password(state.final_url).str();
  // The saved address and method are the defaults: they stay in force when no refresh is needed,
  // and also when one is tried and fails.
  url::Url final_url = state.final_url;
  http::Headers final_headers = scoped_headers(headers, state.url, state.final_url);
  bool final_get = state.final_get;
  // A saved final address that differs from the one first asked for came from a redirect and may
  // no longer hold, so the first address is asked again. With equal addresses and no unlocker this
  // step is skipped.
  if (!is_ftp && (moved || options.unlocker)) {
    Origin asked{state.url, headers};
    auto refreshing = refresh_final_url(std::move(asked), client, options.unlocker, options.post,
                                        options.site_agent(), state.size, shared);
    auto refreshed = co_await std::move(refreshing);
    // A cancelled refresh also brings no address and would pass for a failed one, letting the run
    // go on with the saved address. Asking for the cancellation state tells the two apart.
    const asio::cancellation_state stop = co_await asio::this_coro::cancellation_state;
    if (cancelled(stop)) co_return Result(std::unexpected(Error(Error::Cancelled{})));
    if (refreshed) {
      final_url = std::move(refreshed->url);
      final_headers = std::move(refreshed->headers);
      final_get = as_get->contains(final_url);
    }
  }

  std::optional<Origin> origin = origin_of(state.url, headers, final_url, false);
  // Worked out after the refresh, because final_get may have changed with the new address.
  std::optional<std::vector<std::uint8_t>> post = post_for(options, final_get, final_headers);

  if (!opened) co_return Result(std::unexpected(std::move(opened.error())));
  // The length must be equal, not merely large enough for the bytes so far. With a size of 1000
  // and 400 bytes downloaded, the part file still has to be 1000 bytes long; progress is read from
  // the segments, not from the length.
  if (opened->length != state.size) {
    co_return Result(std::unexpected(bad_state(state_path, "part file has the wrong size")));
  }
  PartFile part = std::move(opened->file);

  std::shared_ptr<ftp::Site> site;
  if (ftp::is_ftp(final_url)) {
    auto made = ftp::Site::make(final_url, final_headers, options.ftp());
    if (!made) co_return Result(std::unexpected(std::move(made.error())));
    site = std::move(*made);
    // Done before the plan is set and before any byte is written, so a changed file does not get
    // mixed into the old part.
    auto checking = check_ftp(site, state, options.ignore_modified);
    auto checked = co_await std::move(checking);
    if (!checked) co_return Result(std::unexpected(std::move(checked.error())));
  }

  shared->event("Resuming: " + disk::human(state.downloaded()) + " of " + disk::human(state.size) +
                " on disk, from " + host_or_mark(final_url));

  // Saved segments that the planner rejects are reported as a bad state file. No takeover time is
  // set, as plan_whole does, because no first answer was timed here.
  auto planned = planner::Planner::resume(state.segments, state.size, options.min_piece);
  if (!planned) co_return Result(std::unexpected(bad_state(state_path, planned.error())));
  shared->set_planner(std::move(*planned));
  shared->downloading(dest, state.size, true);

  const std::optional<verify::Hash> checksum = options.checksum ? options.checksum : state.checksum;

  state::Validators validators = state.validators;
  // Dropping the date also leaves file_time empty below, even with keep_server_time.
  if (options.ignore_modified) validators.last_modified.reset();
  std::optional<std::chrono::system_clock::time_point> file_time;
  if (options.keep_server_time && validators.last_modified) {
    file_time = http::parse_http_date(*validators.last_modified);
  }

  // Updated before the transfer, so the state handed to segmented names the address actually used.
  state.final_url = final_url;
  state.final_get = final_get;
  const bool posted = post.has_value() && !is_ftp;
  std::optional<std::string_view> type_view;
  if (state.content_type) type_view = *state.content_type;
  const std::string file_name = dest.filename().string();
  auto ctx = make_ctx({
      .options = options,
      .client = std::move(client),
      .part = part,
      .shared = shared,
      .as_get = as_get,
      .size = state.size,
      .target = Target{final_headers, final_url, post, 0},
      .validators = validators,
      .start =
          {
              .origin = std::move(origin),
              .ftp = site,
              .ranges_advertised = true,
              .posted_whole = posted,
              .expects_page = expects_web_page(file_name, type_view),
              .never_page = never_a_page(type_view, file_name),
          },
      .ranges = Ranges::Work,
  });

  // There is no opening body, so segmented has to request everything still missing. The state is
  // read again after the transfer, to see whether its segments cover the file.
  auto transferring = segmented(std::nullopt, state, ctx);
  auto transferred = co_await std::move(transferring);
  // The context holds its own reference to the part file. It has to go before the part is released
  // for a start-over or passed to verify_and_finish as the last one.
  ctx.reset();
  if (!transferred && transferred.error().is<Error::RangesUnavailable>()) {
    // The same file, but only ever whole: what is on disk cannot be continued, so the run
    // lets go of its part file and fetches the file again into the same name.
    shared->event(std::string(kStartingOver));
    // Both must go before run_fresh works on the same destination, or it would run into this run's
    // own lock and reservation.
    part.reset();
    reservation.reset();
    // Starts from the address first asked for, not the final one, so any redirect is followed
    // anew.
    Request again{std::move(headers), dest, true, state.url, state.login};
    auto starting = run_fresh(std::move(options), std::move(again), std::nullopt, shared);
    co_return co_await std::move(starting);
  }
  // Without a site, NoRanges is not handled here and is returned as an ordinary error below.
  if (!transferred && transferred.error().is<Error::NoRanges>() && site) {
    // An FTP server that refuses REST: the same, and one connection is all it can serve.
    shared->event(std::string(kStartingOver) + " on one connection");
    part.reset();
    reservation.reset();
    // Let go before the new run makes its own site, since the server may accept no second
    // connection beside this one.
    site.reset();
    options.connection_count = 1;
    Request again{std::move(headers), dest, true, state.url, state.login};
    auto starting = run_fresh_ftp(std::move(again), std::move(options), shared);
    co_return co_await std::move(starting);
  }
  if (!transferred) co_return Result(std::unexpected(std::move(transferred.error())));

  // The closing save flushed every byte when its segments cover the whole file.
  const Written written{state.size, state.downloaded() == state.size};
  auto finishing = verify_and_finish(dest, checksum, std::move(part), written, file_time, shared,
                                     options.keep_state_at_end);
  co_return co_await std::move(finishing);
}

}  // namespace jvr_engine::download
