// The piece download: the store opened, the connections started and collected, the pieces
// joined into the destination.

#include <fcntl.h>
#include <unistd.h>
#include <asio/bind_cancellation_slot.hpp>
#include <asio/cancellation_signal.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <limits>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_os/io_error.hpp"
#include "kiln_os/regular_file.hpp"
#include "kiln_tasks/spawn.hpp"
#include "run.hpp"

namespace jvr_tools::pieces {
namespace {

namespace fs = std::filesystem;
namespace dl = jvr_engine::download;

constexpr std::uint32_t kMostConnections = 128;
// Applies on top of the general limit when each piece is a file of its own.
constexpr std::uint32_t kMostFileConnections = 4;
constexpr std::uint32_t kMostRelists = 5;
// After a failed request for a new list, further requests are turned down for this long.
constexpr auto kRelistPause = std::chrono::seconds(10);
constexpr auto kLongestFailedWait = std::chrono::seconds(30);
constexpr auto kLongestAgainWait = std::chrono::seconds(60);

Ended ended_failed(std::string message) {
  return Ended{Ended::Failed{std::move(message)}};
}

std::string numbered(std::string_view head, std::size_t n, std::string_view text,
                     std::string_view tail = {}) {
  return std::string(head) + " " + std::to_string(n) + ": " + std::string(text) + std::string(tail);
}

// A stopped connection has no message and gives an empty string.
std::string message_of(const PieceError& error) {
  if (const auto* d = std::get_if<PieceError::Dead>(&error.value)) return d->message;
  if (const auto* f = std::get_if<PieceError::Failed>(&error.value)) return f->message;
  if (const auto* a = std::get_if<PieceError::Again>(&error.value)) return a->message;
  return {};
}

// retry base × 2^(attempts − 1), the factor saturating at the largest 32-bit value.
std::chrono::milliseconds backoff(std::chrono::milliseconds base, std::uint32_t attempts) {
  // The largest shift is 31, done in 64 bits, so it cannot overflow. With a base of 500 ms,
  // attempt 1 waits 500 ms and attempt 3 waits 2000 ms; from attempt 33 on the factor stays at its
  // limit.
  constexpr std::int64_t kMostFactor = std::numeric_limits<std::uint32_t>::max();
  const std::int64_t factor =
      attempts <= 1
          ? 1
          : (attempts - 1 >= 32
                 ? kMostFactor
                 : std::min<std::int64_t>(std::int64_t{1} << (attempts - 1), kMostFactor));
  // Dividing the limit by the factor tests for overflow without performing the multiplication that
  // would overflow.
  if (base.count() > std::chrono::milliseconds::max().count() / factor)
    return std::chrono::milliseconds::max();
  return base * factor;
}

// Pieces handed back by a connection that gave way come before new ones. The counter is not
// bounded here and runs past the end of the list, so the caller must compare the index with the
// count.
std::size_t take_index(Run& run) {
  {
    std::lock_guard guard(run.returned_lock);
    if (!run.returned.empty()) {
      const std::size_t index = run.returned.back();
      run.returned.pop_back();
      return index;
    }
  }
  return run.next.fetch_add(1);
}

void finish_row(Run& run, std::size_t connection) {
  run.shared->with_row(connection, [](dl::ConnView& row) {
    row.status.value = dl::ConnStatus::Done{};
    row.speed = 0;
  });
}

// Waits on the download's clock; false when the download was stopped meanwhile.
asio::awaitable<bool> pause(Run& run, std::chrono::milliseconds wait) {
  try {
    co_await run.clock->sleep_until(run.clock->now() + wait);
  } catch (const std::system_error&) {
    // Cancelling the sleep surfaces as a system_error. It is swallowed only if a stop was
    // requested; otherwise it is a real fault and goes on to the caller.
    if (!run.stop.stop_requested()) throw;
  }
  co_return !run.stop.stop_requested();
}

// Asks for fresh addresses once the ones seen stopped working; true when the list is fresh.
asio::awaitable<bool> relist(std::shared_ptr<Run> run, std::uint64_t seen) {
  // One connection at a time may ask for a list. The rest wait here and usually find the work done
  // once they get the lock.
  co_await run->relist_lock.lock();
  struct Unlock {
    Run& run;
    ~Unlock() { run.relist_lock.unlock(); }
  } unlock{*run};
  // The generation moved on since the caller took its address, so there is already a newer one to
  // try. If three connections fail at generation 4 and the first raises it to 5, the other two
  // return here without asking again.
  if (run->generation.load() != seen) co_return true;
  RelistState& state = run->relist_state;
  if (!run->relist || state.made >= kMostRelists) co_return false;
  const auto now = run->clock->now();
  if (state.last_failed && now - *state.last_failed < kRelistPause) co_return false;
  // Counted before the outcome is known, so failed requests use up the allowance as well.
  ++state.made;
  run->shared->note("Asking yt-dlp for the pieces' new addresses");
  using Fresh = std::optional<std::variant<std::vector<Piece>, std::string>>;
  auto relisting = run->relist;
  // The request runs as blocking work away from this coroutine. An exception there is turned into
  // an empty result, which ends below as a failed attempt.
  auto asking = [relisting]() -> Fresh {
    try {
      return relisting();
    } catch (...) {
      return std::nullopt;
    }
  };
  Fresh fresh = co_await jvr_engine::rt::blocking(std::move(asking));
  if (fresh) {
    if (auto* list = std::get_if<std::vector<Piece>>(&*fresh)) {
      std::lock_guard guard(run->list_lock);
      // A piece is known by its index alone, in the list and among the files already on disk. A
      // list of another length could pair an index with different content, so it is not taken.
      if (list->size() == run->list.size()) {
        run->list = std::move(*list);
        // Raised while the list lock is held, so the new number appears together with the new
        // addresses.
        run->generation.fetch_add(1);
        state.last_failed.reset();
        co_return true;
      }
      run->shared->note("The new list has " + std::to_string(list->size()) + " pieces instead of " +
                        std::to_string(run->list.size()));
    } else {
      run->shared->note(std::get<std::string>(*fresh));
    }
  }
  // Reached by an exception, an error text and a list of the wrong length alike; it starts the
  // pause before the next request.
  state.last_failed = run->clock->now();
  co_return false;
}

// One connection: pieces taken one after the other until none is left.
asio::awaitable<std::optional<PieceError>> pieces_one_by_one(std::shared_ptr<Run> run,
                                                             std::size_t c) {
  Run& r = *run;
  while (true) {
    const std::size_t index = take_index(r);
    if (index >= r.count()) {
      finish_row(r, c);
      // The count of active connections decides below whether one may give way, so a connection
      // that runs out of work must leave it.
      r.active.fetch_sub(1);
      co_return std::nullopt;
    }
    std::error_code missing;
    // A piece already on disk from an earlier run is skipped. The error code keeps a failing check
    // from throwing; the piece is then fetched.
    if (fs::exists(r.file(index), missing)) continue;
    // Counts the tries for this piece alone and starts again at zero with the next one.
    std::uint32_t attempts = 0;
    while (true) {
      if (r.stop.stop_requested()) co_return PieceError{PieceError::Stopped{}};
      // Read before the piece is copied. If the list is replaced in between, the older number
      // merely makes relist answer at once; the opposite order could tie an old address to the new
      // generation and cause a needless request.
      const std::uint64_t seen = r.generation.load();
      Piece piece;
      {
        std::lock_guard guard(r.list_lock);
        // Copied under the lock, because another connection may replace the list while this fetch
        // is running.
        piece = r.list[index];
      }
      // A connection that receives goes on to its next piece over the same link: it says so
      // until it has to connect again.
      r.shared->with_row(c, [](dl::ConnView& row) {
        if (!row.status.is<dl::ConnStatus::Receiving>())
          row.status.value = dl::ConnStatus::Connecting{};
      });
      auto error = co_await fetch_piece(run, c, index, std::move(piece));
      if (!error) break;
      // Whatever comes next starts over with a new link.
      r.shared->with_row(c, [](dl::ConnView& row) {
        row.status.value = dl::ConnStatus::Connecting{};
        row.speed = 0;
      });
      const std::string message = message_of(*error);
      if (std::holds_alternative<PieceError::Stopped>(error->value)) co_return error;
      // A dead address is not retried as it stands. A file is skipped, while a joined piece needs
      // a fresh list, since the result cannot do without it. Fresh addresses cost no attempt; the
      // limit on relists keeps this from going on forever.
      if (std::holds_alternative<PieceError::Dead>(error->value)) {
        if (r.files_mode()) {
          r.shared->note(numbered("File", index + 1, message, "; left for gallery-dl"));
          break;
        }
        r.shared->note(numbered("Piece", index + 1, message));
        if (co_await relist(run, seen)) continue;
        co_return error;
      }
      if (std::holds_alternative<PieceError::Failed>(error->value)) {
        // Both modes allow the same number of tries: with 3 retries the fourth failure is final. A
        // file is then skipped and the connection moves on, whereas a joined piece ends the
        // connection with an error, on which the download stops the others.
        if (r.files_mode() && attempts >= r.retries) {
          r.shared->note(numbered("File", index + 1, message, "; left for gallery-dl"));
          break;
        }
        ++attempts;
        if (attempts > r.retries)
          co_return PieceError{PieceError::Failed{numbered("piece", index + 1, message)}};
        r.shared->note(numbered("Connection", c + 1, message, "; retrying"));
        // With a base of one second the waits run 1, 2, 4, 8, 16 and then 30 seconds.
        const auto wait = std::min<std::chrono::milliseconds>(backoff(r.retry_base, attempts),
                                                              kLongestFailedWait);
        if (!co_await pause(r, wait)) co_return PieceError{PieceError::Stopped{}};
        continue;
      }
      const auto& again = std::get<PieceError::Again>(error->value);
      std::uint32_t active = r.active.load();
      bool gave_way = false;
      // The exchange lowers the count only while another connection is still counted, so they
      // cannot all leave. If two are active and both are told to come back later, one takes the
      // count from 2 to 1, and the other sees 1 and stays to wait. A failed exchange reloads the
      // count for the next round.
      while (active >= 2) {
        if (r.active.compare_exchange_weak(active, active - 1)) {
          gave_way = true;
          break;
        }
      }
      if (gave_way) {
        {
          std::lock_guard guard(r.returned_lock);
          // The piece goes back for another connection to take. Ending without an error keeps
          // download from treating this as a failure.
          r.returned.push_back(index);
        }
        r.shared->note(numbered("Connection", c + 1, message, "; closed, the others go on"));
        finish_row(r, c);
        co_return std::nullopt;
      }
      ++attempts;
      if (attempts > r.retries) {
        if (r.files_mode()) {
          r.shared->note(numbered("File", index + 1, message, "; left for gallery-dl"));
          break;
        }
        co_return PieceError{PieceError::Failed{numbered("piece", index + 1, message)}};
      }
      const auto back = backoff(r.retry_base, attempts);
      // The server's wait is used when it names one, but never below the backoff nor above the
      // limit. With a backoff of 1 s, a requested 20 s is kept and a requested 300 s becomes 60 s.
      const std::chrono::milliseconds server =
          again.wait ? std::chrono::milliseconds(*again.wait) : back;
      const auto wait =
          std::min<std::chrono::milliseconds>(std::max(server, back), kLongestAgainWait);
      // Whole seconds for the message only, at least 1, so that a wait of 500 ms does not read as
      // "0 s".
      const auto whole =
          std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count(), 1);
      r.shared->note(
          numbered("Connection", c + 1, message, "; again in " + std::to_string(whole) + " s"));
      if (!co_await pause(r, wait)) co_return PieceError{PieceError::Stopped{}};
    }
  }
}

// A wait that a stop cut short ends the connection as stopped.
asio::awaitable<std::optional<PieceError>> connection(std::shared_ptr<Run> run, std::size_t c) {
  // Two layers of optional: the outer one is empty when an exception cut the work short, the inner
  // one when it ended without an error.
  std::optional<std::optional<PieceError>> result;
  try {
    result.emplace(co_await pieces_one_by_one(run, c));
  } catch (const std::system_error&) {
    if (!run->stop.stop_requested()) throw;
  }
  if (!result) co_return PieceError{PieceError::Stopped{}};
  co_return std::move(*result);
}

// The piece files in order into the part file, which then becomes the destination.
std::variant<std::uint64_t, std::string> join(const fs::path& folder, std::size_t count,
                                              const fs::path& destination) {
  const fs::path part = jvr_engine::naming::part_path(destination);
  std::uint64_t total = 0;
  {
    // The inner scope closes the file before the rename, and truncation discards what an earlier
    // attempt left. An error return leaves the piece folder in place, as it is removed only after
    // the rename has succeeded.
    auto out = kiln_os::open_writable(part, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!out) return "Cannot join the pieces: " + out.error().message;
    std::vector<char> buffer(8192);
    for (std::size_t index = 0; index < count; ++index) {
      // The store is the program's own folder: what stands there in a piece's place is no piece.
      auto in = kiln_os::open_regular(piece_file(folder, index));
      if (!in) return "Cannot join the pieces: piece " + std::to_string(index + 1) + " is missing";
      while (true) {
        const ssize_t n = ::read(in->fd.get(), buffer.data(), buffer.size());
        // A signal interrupted the read before data came; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "Cannot join the pieces: " + kiln_os::os_error_text(errno);
        if (n == 0) break;
        if (auto put = kiln_os::write_all(out->get(), {buffer.data(), static_cast<std::size_t>(n)});
            !put)
          return "Cannot join the pieces: " + put.error().message;
        total += static_cast<std::uint64_t>(n);
      }
    }
    // Forced to disk before the rename, so that a crash never leaves a short destination.
    if (::fsync(out->get()) != 0) return "Cannot join the pieces: " + kiln_os::os_error_text(errno);
  }
  std::error_code error;
  fs::rename(part, destination, error);
  if (error) return "Cannot join the pieces: " + kiln_os::os_error_text(error.value());
  // The destination is complete by now, so a folder that cannot be removed does not turn success
  // into failure.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return total;
}

}  // namespace

// Checks the job, prepares the folder or store, fills the shared Run and starts the connections,
// each on its own strand. It then collects one result per connection before it returns, and joins
// the pieces unless they are separate files. Expected failures come back as an Ended value with a
// message.
asio::awaitable<Ended> download(Job job) {
  const bool files_mode = std::holds_alternative<Target::Files>(job.target.value);
  fs::path store_folder;
  if (const auto* joined = std::get_if<Target::Joined>(&job.target.value)) {
    store_folder = folder(joined->destination);
  } else {
    const auto& paths = std::get<Target::Files>(job.target.value).paths;
    if (!paths.empty()) store_folder = paths.front().parent_path();
  }
  // Paths and pieces are paired by index, so the two lists must be equally long.
  if (files_mode && std::get<Target::Files>(job.target.value).paths.size() != job.pieces.size())
    co_return ended_failed("a file for each piece");
  if (job.pieces.empty()) co_return ended_failed("no pieces");
  // Every list passes here, however it was made: refused before a file is written.
  if (auto beyond = beyond_bounds(job.pieces.size(), planned_bytes(job.pieces)))
    co_return ended_failed(std::move(*beyond));

  std::shared_ptr<Store> store;
  if (const auto* joined = std::get_if<Target::Joined>(&job.target.value)) {
    const std::size_t count = job.pieces.size();
    const std::string stream = joined->stream;
    // Captures copies, so the blocking work does not depend on this coroutine's variables.
    auto opening = [store_folder, stream, count] {
      return Store::open(store_folder, stream, count);
    };
    auto opened = co_await jvr_engine::rt::blocking(std::move(opening));
    if (!opened) co_return ended_failed("Cannot make the pieces' folder: " + opened.error());
    store = std::move(*opened);
  } else if (!store_folder.empty() && !std::get<Target::Files>(job.target.value).inside) {
    std::error_code error;
    fs::create_directories(store_folder, error);
    if (error)
      co_return ended_failed("Cannot make the pieces' folder: " +
                             kiln_os::os_error_text(error.value()));
  }

  auto executor = co_await asio::this_coro::executor;
  auto client = co_await dl::http_client(job.options, job.pieces.front().address);
  if (!client) co_return ended_failed(client.error().text());

  auto run = std::make_shared<Run>(executor, std::move(*client));
  run->headers = std::move(job.headers);
  // Must be read before the pieces are moved into the run further down; the same holds for the
  // count and the host name. The checks above guarantee a first piece.
  run->home = job.home.value_or(job.pieces.front().address);
  run->folder = store_folder;
  if (files_mode) {
    run->files = std::get<Target::Files>(job.target.value).paths;
    run->inside = std::get<Target::Files>(job.target.value).inside;
  }
  run->store = store;
  run->limiter = job.limiter;
  run->engine_limiter = job.options.limiter;
  run->clock = job.options.clock ? job.options.clock : jvr_engine::rt::steady_clock();
  run->shared = job.shared;
  run->relist = std::move(job.relist);
  run->retries = job.options.retries;
  run->retry_base = job.options.retry_base;
  const std::size_t count = job.pieces.size();
  const std::string host(job.pieces.front().address.host_name());
  run->list = std::move(job.pieces);

  Shared& shared = *run->shared;
  shared.reset_pieces(count);
  if (store) {
    // Stored pieces count as received, saved and finished from the start, so progress resumes
    // where it stood. This has to follow reset_pieces, which prepares the entries.
    for (const auto& [index, size] : store->stored()) {
      shared.set_piece(index, Shared::Entry{size, size});
      shared.received.fetch_add(size);
      shared.saved.fetch_add(size);
      shared.finished.fetch_add(1);
    }
    if (shared.finished.load() > 0) {
      shared.note("Resuming: " + std::to_string(shared.finished.load()) + " of " +
                  std::to_string(count) + " pieces on disk");
    }
  }

  // The limits apply in turn: 200 asked for 50 joined pieces gives 128 and then 50, while 16 asked
  // for 10 files gives 4. Zero counts as one.
  std::uint32_t connections = job.options.connection_count == 0 ? 1 : job.options.connection_count;
  connections = std::min(connections, kMostConnections);
  if (files_mode) connections = std::min(connections, kMostFileConnections);
  connections = static_cast<std::uint32_t>(std::min<std::size_t>(connections, count));
  connections = std::max<std::uint32_t>(connections, 1);
  shared.note(std::to_string(count) + (files_mode ? " files" : " pieces") + ", " +
              std::to_string(connections) + " at once, from " + (host.empty() ? "?" : host));
  std::vector<dl::ConnView> rows(connections);
  for (std::uint32_t i = 0; i < connections; ++i)
    rows[i].id = i;
  shared.set_connections(std::move(rows));
  // Set before the connections start, because they read and lower it as they run.
  run->active.store(connections);

  // The caller's stop reaches the download's own, which a failing connection also pulls.
  std::stop_callback from_caller(job.cancel, [run] { run->stop.request_stop(); });

  using Result = std::variant<std::optional<PieceError>, std::exception_ptr>;
  // Room for one result per connection, and each sends just one, so try_send never finds the
  // channel full. The handlers hold the channel by reference, so it has to outlive them; the loop
  // below waits for each result.
  asio::experimental::concurrent_channel<void(asio::error_code, Result)> results(executor,
                                                                                 connections);
  // A cancellation signal may not be used from several threads at once. Giving each connection a
  // strand and posting the emit to it keeps the signal and the coroutine it cancels in sequence.
  struct Task {
    explicit Task(const asio::any_io_executor& on) : strand(asio::make_strand(on)) {}
    asio::strand<asio::any_io_executor> strand;
    // Shared with the emits posted to the strand, which may run after the download ended.
    std::shared_ptr<asio::cancellation_signal> signal =
        std::make_shared<asio::cancellation_signal>();
  };
  std::vector<std::unique_ptr<Task>> tasks;
  for (std::uint32_t c = 0; c < connections; ++c) {
    auto task = std::make_unique<Task>(executor);
    // A connection that throws ends the download failed, its fault logged.
    kiln_tasks::spawn_to(
        task->strand, connection(run, c),
        asio::bind_cancellation_slot(
            task->signal->slot(), [&results, signal = task->signal](
                                      std::exception_ptr fault, std::optional<PieceError> outcome) {
              // The task's cancellation state ends with it.
              signal->slot().clear();
              if (fault) {
                jvr_crash::logs::log_fault(
                    {"piece conn", kiln_tasks::Fault::Kind::Threw, kiln_tasks::what_of(fault)});
                results.try_send(asio::error_code(), Result(fault));
              } else {
                results.try_send(asio::error_code(), Result(std::move(outcome)));
              }
            }));
    tasks.push_back(std::move(task));
  }
  // Registered once the task list is complete, so the callback never walks a vector that is still
  // growing. If the stop came earlier, the callback runs right here and the connections still hear
  // of it. Being declared after tasks, it is destroyed first, and its destructor waits for a
  // callback running on another thread.
  std::stop_callback stopping(run->stop.get_token(), [&tasks] {
    for (auto& task : tasks) {
      asio::post(task->strand,
                 [signal = task->signal] { signal->emit(asio::cancellation_type::terminal); });
    }
  });

  std::optional<PieceError> remembered;
  for (std::uint32_t ended = 0; ended < connections; ++ended) {
    Result result = co_await results.async_receive(asio::use_awaitable);
    if (std::holds_alternative<std::exception_ptr>(result)) {
      // The fault's own text went to the log; the caller gets this general message.
      remembered = PieceError{PieceError::Failed{"a connection stopped"}};
      continue;
    }
    auto& outcome = std::get<std::optional<PieceError>>(result);
    // The first error is kept. The stop it triggers makes the other connections end as stopped,
    // and those results must not hide the cause.
    if (outcome && !remembered) {
      remembered = std::move(outcome);
      run->stop.request_stop();
    }
  }

  if (remembered) {
    if (std::holds_alternative<PieceError::Stopped>(remembered->value))
      co_return Ended{Ended::Stopped{}};
    co_return ended_failed(message_of(*remembered));
  }
  // The connections may all have ended without an error although a stop was requested; the
  // download still counts as stopped and nothing is joined.
  if (run->stop.stop_requested()) co_return Ended{Ended::Stopped{}};
  // Separate files are already where they belong, so there is nothing to join and the bytes
  // received are the result.
  if (files_mode) co_return Ended{Ended::Done{shared.received.load()}};

  const fs::path destination = std::get<Target::Joined>(job.target.value).destination;
  using Joined = std::optional<std::variant<std::uint64_t, std::string>>;
  // Joining reads and writes whole files, so it runs as blocking work. An exception becomes an
  // empty result; otherwise the variant holds the byte total or an error text.
  auto joining = [store_folder, count, destination]() -> Joined {
    try {
      return join(store_folder, count, destination);
    } catch (...) {
      return std::nullopt;
    }
  };
  Joined joined = co_await jvr_engine::rt::blocking(std::move(joining));
  if (!joined) co_return ended_failed("Cannot join the pieces");
  if (auto* message = std::get_if<std::string>(&*joined)) co_return ended_failed(*message);
  co_return Ended{Ended::Done{std::get<std::uint64_t>(*joined)}};
}

}  // namespace jvr_tools::pieces
