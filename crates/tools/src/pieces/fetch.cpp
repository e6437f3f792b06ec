// One attempt at one piece: the key, the request, the body paced and written as it arrives
// (decrypted block by block), the file moved into place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <system_error>

#include "guarded.hpp"
#include "jvr_engine/http/answer_headers.hpp"
#include "jvr_engine/limiter/acquire.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "kiln_os/regular_file.hpp"
#include "run.hpp"

namespace jvr_tools::pieces {
namespace {

namespace fs = std::filesystem;
namespace http = jvr_engine::http;
using jvr_engine::url::Url;

// Bytes gathered before they go to the disk on a blocking worker.
constexpr std::size_t kWriteEvery = 256 * 1024;

std::string client_text(http::ClientError error) {
  return jvr_engine::download::Error::from(std::move(error)).text();
}

// Searches the list of causes, not just the first, for an end of file that came too soon. The
// attempt uses it to report a cut-off body as "came short" instead of with the client's own text.
bool ended_early(const http::ClientError& error) {
  for (const auto& cause : error.causes) {
    if (const auto* io = cause.get_if<http::Cause::Io>();
        io != nullptr && io->kind == http::IoKind::UnexpectedEof) {
      return true;
    }
  }
  return false;
}

// The kind given to network errors, short bodies and statuses that dead_or_again doesn't single
// out. A stream that breaks off lands here, not in dead().
PieceError failed(std::string message) {
  return PieceError{PieceError::Failed{std::move(message)}};
}
// The kind given to refused addresses, files that can't be saved, data that can't be decrypted,
// and the statuses 401, 403, 404 and 410.
PieceError dead(std::string message) {
  return PieceError{PieceError::Dead{std::move(message)}};
}

// The folder of `relative` below `top`, opened and made where missing without following a
// symbolic link; -1 when it cannot be.
int folder_below(const fs::path& top, const fs::path& relative) {
  // The top folder is opened without O_NOFOLLOW, so it may itself be a link; the folders below it
  // may not. A `relative` without a parent folder skips the loop and gives the top folder's own
  // descriptor. The caller owns the result and must close it.
  int dir = ::open(top.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
  for (const auto& part : relative.parent_path()) {
    if (dir < 0) return -1;
    // With ".." refused, the walk can't climb out of `top`. The descriptor in hand is closed on
    // this way out, since nobody else knows of it.
    if (part == "." || part == ".." || part.empty()) {
      ::close(dir);
      return -1;
    }
    ::mkdirat(dir, part.c_str(), 0777);
    // The result of mkdirat is ignored because the folder usually exists already; this open
    // decides. It works from the parent's descriptor, so a parent renamed or replaced meanwhile
    // doesn't divert the walk, and a link or a plain file under this name gives -1.
    const int next = ::openat(dir, part.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ::close(dir);
    dir = next;
  }
  return dir;
}

// The temporary file of one piece, closed and removed unless it was moved into place. Below
// an `inside` folder it is opened and renamed relative to its own folder, never through a link.
class PartFile {
 public:
  PartFile(fs::path final_path, std::optional<fs::path> inside)
      : final_(std::move(final_path)),
        path_(final_.native() + ".jvr.part"),
        inside_(std::move(inside)) {}
  // Runs on success and failure alike. The handle is closed before the file is removed, and the
  // folder's descriptor goes last because unlinkat still needs it. If an `inside` folder was asked
  // for but never opened, nothing is removed, as a removal by full path could follow a link.
  ~PartFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!placed_) {
      if (dir_ >= 0) {
        ::unlinkat(dir_, path_.filename().c_str(), 0);
      } else if (!inside_) {
        std::error_code ignored;
        fs::remove(path_, ignored);
      }
    }
    if (dir_ >= 0) ::close(dir_);
  }
  // A copy would close the same handle and remove the same file twice, so the object is shared
  // through a shared_ptr.
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool open() {
    if (inside_) {
      // Worked out from the text of the paths, without reading the disk. With /d/s as the inside
      // folder, /d/s/a/1.ts gives a/1.ts, while /d/x/1.ts gives ../x/1.ts and is refused on the
      // next line.
      const fs::path relative = final_.lexically_normal().lexically_relative(*inside_);
      if (relative.empty() || *relative.begin() == ".." || !relative.has_filename()) return false;
      dir_ = folder_below(*inside_, relative);
      if (dir_ < 0) return false;
      // Not waiting on a FIFO in the file's place, and taking nothing but a file.
      const int fd =
          ::openat(dir_, path_.filename().c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
      if (fd < 0) return false;
      struct stat st {};
      const int flags = ::fcntl(fd, F_GETFL);
      // A FIFO with a reader does open for writing, so the type is checked on the open descriptor
      // rather than on the name. O_NONBLOCK served only the open and is cleared again so that
      // writes behave normally.
      if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
          ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
      }
      file_ = ::fdopen(fd, "wb");
      // fdopen takes the descriptor over only when it succeeds; on failure it is still ours to
      // close.
      if (file_ == nullptr) ::close(fd);
      return file_ != nullptr;
    }
    std::error_code ignored;
    // An error here is ignored because the open that follows fails as well if the folder isn't
    // there.
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ignored);
    auto fd = kiln_os::open_writable(path_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (!fd) return false;
    file_ = ::fdopen(fd->get(), "wb");
    // Released only once the FILE owns the descriptor; otherwise both would close it.
    if (file_ != nullptr) fd->release();
    return file_ != nullptr;
  }
  bool write(const std::string& bytes) {
    // A short count from fwrite means failure. Success may only mean that the bytes reach the
    // stdio buffer, so a full disk can first show up when place() closes the file.
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  }
  // Needs a successful open() and comes after the last write. Closing first flushes the buffer, so
  // a piece whose tail couldn't be written never gets its final name.
  bool place() {
    // The pointer is cleared even when fclose fails, since the handle is gone either way and the
    // destructor must not close it again.
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    if (!closed) return false;
    if (dir_ >= 0) {
      // Both names are taken relative to the same open folder, so the path isn't walked again. An
      // existing file under the final name is replaced.
      placed_ = ::renameat(dir_, path_.filename().c_str(), dir_, final_.filename().c_str()) == 0;
      return placed_;
    }
    std::error_code error;
    fs::rename(path_, final_, error);
    placed_ = !error;
    return placed_;
  }

 private:
  // Must stay declared before path_, whose initialiser reads it: members are initialised in the
  // order of declaration.
  fs::path final_;
  fs::path path_;
  std::optional<fs::path> inside_;
  std::FILE* file_ = nullptr;
  int dir_ = -1;
  bool placed_ = false;
};

// The lambda shares ownership of the part and the bytes, so both live as long as it does, whatever
// becomes of this coroutine. PartFile has no lock of its own, so a caller has to await one write
// before starting the next; that also keeps the bytes in order.
asio::awaitable<bool> write_out(std::shared_ptr<PartFile> part, std::string bytes) {
  auto held = std::make_shared<std::string>(std::move(bytes));
  auto writing = [part, held] { return part->write(*held); };
  co_return co_await jvr_engine::rt::blocking(std::move(writing));
}

// The lock is held across the whole request, so attempts that need the same key at once make one
// request and the others find it in run->keys. The price is that requests for different keys wait
// for each other too. `address` is a reference that must outlive the coroutine; attempt() keeps
// the piece in its own frame while it waits.
asio::awaitable<std::variant<KeyBytes, PieceError>> key_of(std::shared_ptr<Run> run,
                                                           const Url& address) {
  co_await run->keys_lock.lock();
  // Frees the lock at each co_return below and when an await throws.
  struct Unlock {
    Run& run;
    ~Unlock() { run.keys_lock.unlock(); }
  } unlock{*run};
  if (const auto it = run->keys.find(address.str()); it != run->keys.end()) co_return it->second;
  if (!web_address(address))
    co_return dead("the key's address " + address.str() + " is not an http or https address");
  http::Request request;
  request.url = address;
  request.headers = run->headers_for(address);
  auto answer = co_await run->client.client()->fetch(std::move(request), run->rules());
  if (!answer) co_return failed("the key: " + client_text(std::move(answer.error())));
  if (answer->status() < 200 || answer->status() > 299)
    co_return dead_or_again(answer->status(), "the key", pieces::retry_after(answer->headers()));
  std::string body;
  while (true) {
    auto chunk = co_await answer->chunk();
    if (!chunk) co_return failed("the key: " + client_text(std::move(chunk.error())));
    if (chunk->empty()) break;
    // A key is 16 bytes; a long answer is not one, however long it goes on.
    if (body.size() < 64) body.append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
  }
  // Checked after the body has ended. Only a key of the right size is stored, so a failed answer
  // is asked for again by the next attempt.
  if (body.size() != 16)
    co_return failed("the key is " + std::to_string(body.size()) + " bytes, not 16");
  KeyBytes key{};
  std::copy(body.begin(), body.end(), key.begin());
  run->keys.emplace(address.str(), key);
  co_return key;
}

// What one attempt counted, given back when it fails.
struct Counted {
  Run& run;
  std::size_t index;
  std::uint64_t got = 0;
  bool kept = false;
  // Takes back the bytes this attempt added to the shared total; without it a retried piece would
  // be counted twice.
  ~Counted() {
    if (kept) return;
    run.shared->received.fetch_sub(got);
    run.shared->set_piece(index, Shared::Entry{});
  }
};

asio::awaitable<std::optional<PieceError>> attempt(std::shared_ptr<Run> run, std::size_t connection,
                                                   std::size_t index, Piece piece) {
  const std::string label(run->label());
  if (!web_address(piece.address))
    co_return dead(label + "'s address " + piece.address.str() +
                   " is not an http or https address");
  // Made anew for each attempt, because a retry begins at the first byte and so needs the initial
  // vector again.
  std::optional<Decryptor> decryptor;
  if (piece.key) {
    auto key = co_await key_of(run, piece.key->address);
    if (auto* error = std::get_if<PieceError>(&key)) co_return std::move(*error);
    decryptor.emplace(std::get<KeyBytes>(key), piece.key->iv);
  }
  http::Request request;
  request.url = piece.address;
  request.headers = run->headers_for(piece.address);
  // The last byte in a Range header is inclusive: offset 100 and length 50 ask for bytes=100-149.
  // The max keeps a length of 0 from putting the end before the start.
  if (piece.range) {
    const auto [offset, length] = *piece.range;
    request.headers.set("Range",
                        "bytes=" + std::to_string(offset) + "-" +
                            std::to_string(offset + std::max<std::uint64_t>(length, 1) - 1));
  }
  auto answer = co_await run->client.client()->fetch(std::move(request), run->rules());
  if (!answer) co_return failed(client_text(std::move(answer.error())));
  // Settled before the part file is opened, so the body of an error answer never reaches the disk.
  if (answer->status() < 200 || answer->status() > 299)
    co_return dead_or_again(answer->status(), label, pieces::retry_after(answer->headers()));

  const std::optional<std::uint64_t> expected = answer->content_length();
  // Created once the answer is accepted; earlier exits have counted nothing that would need giving
  // back.
  Counted counted{*run, index};
  run->shared->set_piece(index, Shared::Entry{0, expected});
  run->shared->with_row(connection, [](auto& row) {
    row.status.value = jvr_engine::download::ConnStatus::Receiving{};
  });
  const auto start = std::chrono::steady_clock::now();

  const fs::path final_path = run->file(index);
  auto part = std::make_shared<PartFile>(final_path, run->inside);
  auto opening = [part] { return part->open(); };
  const bool opened = co_await jvr_engine::rt::blocking(std::move(opening));
  if (!opened) co_return dead(label + " can't be saved");
  auto pending = std::make_shared<std::string>();
  // Counts bytes as written, after any decryption, while counted.got counts bytes as received. The
  // two can differ for an encrypted piece.
  std::uint64_t stored = 0;

  while (true) {
    auto chunk = co_await answer->chunk();
    if (!chunk) {
      if (expected && counted.got < *expected && ended_early(chunk.error()))
        co_return failed(label + " came short");
      co_return failed(client_text(std::move(chunk.error())));
    }
    if (chunk->empty()) break;
    const std::uint64_t n = chunk->size();
    if (decryptor) {
      if (!decryptor->update(*chunk, *pending)) co_return dead("the piece can't be decrypted");
    } else {
      pending->append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
    }
    // Waiting here delays the next read, which is what slows the transfer. With both limiters set,
    // the chunk has to pass each of them.
    if (run->limiter) co_await jvr_engine::limiter::acquire(*run->limiter, n);
    if (run->engine_limiter) co_await jvr_engine::limiter::acquire(*run->engine_limiter, n);
    counted.got += n;
    run->shared->received.fetch_add(n);
    run->shared->set_piece(index, Shared::Entry{counted.got, expected});
    // The floor of one millisecond avoids a division by zero on the first chunk. The speed is the
    // average since the body began: 1,000,000 bytes after 0.5 s give 2,000,000 a second.
    const double seconds = std::max(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.001);
    const auto speed = static_cast<std::uint64_t>(static_cast<double>(counted.got) / seconds);
    run->shared->with_row(connection, [n, speed](auto& row) {
      row.received += n;
      row.speed = speed;
    });
    if (pending->size() >= kWriteEvery) {
      stored += pending->size();
      if (!co_await write_out(part, std::exchange(*pending, {})))
        co_return dead(label + " can't be saved");
    }
  }
  run->shared->with_row(connection, [](auto& row) { row.speed = 0; });
  // Comes before finish(): a truncated encrypted body may also fail to decrypt, and would then be
  // reported as dead rather than failed.
  if (expected && counted.got != *expected) co_return failed(label + " came short");
  if (decryptor && !decryptor->finish(*pending)) co_return dead("the piece can't be decrypted");
  stored += pending->size();
  // May be an empty string, which write() accepts, so an empty body still ends as an empty file.
  if (!co_await write_out(part, std::exchange(*pending, {})))
    co_return dead(label + " can't be saved");
  auto placing = [part] { return part->place(); };
  const bool placed = co_await jvr_engine::rt::blocking(std::move(placing));
  if (!placed) co_return dead(label + " can't be saved");
  // Set only when the file has its final name; from here the counts stand.
  counted.kept = true;
  // Recorded after the rename, so the store never lists a piece whose file isn't in place yet.
  if (run->store) {
    auto store = run->store;
    auto recording = [store, index, stored] { store->record(index, stored); };
    co_await jvr_engine::rt::blocking(std::move(recording));
  }
  run->shared->saved.fetch_add(stored);
  run->shared->finished.fetch_add(1);
  co_return std::nullopt;
}

}  // namespace

// Waiting suspends the coroutine and leaves its thread free, which is why key_of can hold the lock
// across a network request.
asio::awaitable<void> AsyncLock::lock() {
  co_await slot_.async_receive(asio::use_awaitable);
}

http::Headers Run::headers_for(const Url& address) const {
  return for_origin(headers, home, address);
}

http::RedirectRules Run::rules() const {
  return guarded_rules(client, home);
}

// The wait is passed on only with 429 and 503; a Retry-After on another status, such as 500, is
// dropped and the result is a plain failure.
PieceError dead_or_again(std::uint16_t status, std::string_view what,
                         std::optional<std::chrono::seconds> wait) {
  std::string message = std::string(what) + ": the server answered " + std::to_string(status);
  if (status == 401 || status == 403 || status == 404 || status == 410) return dead(message);
  if (status == 429 || status == 503) return PieceError{PieceError::Again{message, wait}};
  return failed(message);
}

std::optional<std::chrono::seconds> retry_after(const http::Headers& headers) {
  const auto value = http::header_str(headers, "Retry-After");
  if (!value) return std::nullopt;
  std::string_view text = *value;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    text.remove_suffix(1);
  const auto seconds = http::whole_number(text);
  // A value that isn't a whole number, or is above a billion seconds, counts as no header at all.
  if (!seconds || *seconds > 1'000'000'000) return std::nullopt;
  return std::chrono::seconds(*seconds);
}

// An empty inner optional means the piece was saved. A stop requested while the attempt ran takes
// precedence over its result, including success.
asio::awaitable<std::optional<PieceError>> fetch_piece(std::shared_ptr<Run> run,
                                                       std::size_t connection, std::size_t index,
                                                       Piece piece) {
  if (run->stop.stop_requested()) co_return PieceError{PieceError::Stopped{}};
  // The outer optional tells whether the attempt returned at all, the inner one whether it
  // returned an error.
  std::optional<std::optional<PieceError>> result;
  try {
    result.emplace(co_await attempt(run, connection, index, std::move(piece)));
  } catch (const std::system_error&) {
    // Asio reports a cancelled operation as a system_error, so one thrown after a stop is
    // expected; any other goes on to the caller.
    if (!run->stop.stop_requested()) throw;
  }
  if (!result || run->stop.stop_requested()) co_return PieceError{PieceError::Stopped{}};
  co_return std::move(*result);
}

}  // namespace jvr_tools::pieces
