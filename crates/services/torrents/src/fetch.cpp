/*
 * Downloads a small file through the download engine into a file with a name of its own and hands
 * back its bytes, a too-large mark or an error sentence. fetch_small takes the name, polls the
 * download against the cap, waits for its end, reads the file back and removes it. fetch_torrent
 * runs that with the cap for a .torrent and folds the three results into bytes or a sentence.
 */
#include "skerrydownloadmanager/torrents/fetch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <asio/this_coro.hpp>
#include <atomic>
#include <chrono>
#include <system_error>

#include "jvr_engine/download/download.hpp"
#include "jvr_engine/naming/destination.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_engine/state/resume_state.hpp"
#include "jvr_torrent/torrent_error.hpp"
#include "kiln_os/regular_file.hpp"
#include "skerrydownloadmanager/errors/errors.hpp"
#include "skerrydownloadmanager/i18n/i18n.hpp"
#include "skerrydownloadmanager/torrents/files.hpp"

namespace skerrydownloadmanager::torrents {

namespace {

namespace dl = jvr_engine::download;

// Two fetches of one moment still get names of their own.
std::atomic<std::uint64_t> fetches{0};

// A name of its own in the folder, taken with O_EXCL; none when none can be made.
std::expected<std::filesystem::path, std::string> fresh_file(const std::filesystem::path& folder) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 counts as 0, so the name never carries a minus sign; the counter still
  // keeps the names of one run apart.
  const auto nanos = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(since).count());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto path = folder / ("fetched-" + std::to_string(nanos) + "-" +
                                std::to_string(fetches.fetch_add(1)) + ".part-of-jvr");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a name already taken is worth another try with the next counter value; any other error
    // ends the attempts at once.
    if (errno != EEXIST) return std::unexpected(std::system_category().message(errno));
  }
  return std::unexpected(std::system_category().message(EEXIST));
}

// Complete, Failed and Stopped are the final states; with any other one the poll in fetch_small
// goes on.
bool running(dl::RunState state) {
  return state != dl::RunState::Complete && state != dl::RunState::Failed &&
         state != dl::RunState::Stopped;
}

Fetched read_back(const std::filesystem::path& path, std::uint64_t cap) {
  // The cap holds for the file as well: the poll looks only about every 100 ms, so a download can
  // pass the cap and complete between two looks.
  auto read = kiln_os::read_regular(path, static_cast<std::size_t>(cap));
  if (!read) {
    if (read.error().is(std::errc::file_too_large)) return TooLarge{};
    return read.error().message;
  }
  return std::vector<std::uint8_t>(read->begin(), read->end());
}

// Takes the engine's resume state and partial file along with the file itself. A removal that
// fails does not change the result of the fetch.
void remove_fetched(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(jvr_engine::state::state_path(file), ignored);
  std::filesystem::remove(jvr_engine::naming::part_path(file), ignored);
}

}  // namespace

asio::awaitable<Fetched> fetch_small(dl::Options options, jvr_engine::http::Headers headers,
                                     jvr_engine::url::Url url, std::uint64_t cap) {
  const auto folder = state_dir();
  std::optional<Fetched> early;
  std::filesystem::path file;
  if (!folder) {
    early = std::string(i18n::t("no data folder"));
  } else {
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    auto made =
        error ? std::expected<std::filesystem::path, std::string>(std::unexpected(error.message()))
              : fresh_file(*folder);
    if (made) {
      file = *made;
    } else {
      early = made.error();
    }
  }
  if (early) co_return std::move(*early);

  // The name is this fetch's alone; the engine then makes the file afresh under it.
  std::error_code placeholder;
  std::filesystem::remove(file, placeholder);
  dl::Request request;
  request.headers = std::move(headers);
  request.dest = file;
  request.names_file = true;
  request.url = std::move(url);
  auto executor = co_await asio::this_coro::executor;
  auto download = dl::Download::start_with(executor, std::move(request), std::move(options));
  bool too_large = false;
  while (true) {
    const auto snapshot = download.snapshot();
    // An announced size ends a too large download early; the received count covers a size that is
    // unknown or understated. Exactly cap bytes still pass.
    if ((snapshot.size && *snapshot.size > cap) || snapshot.downloaded > cap) {
      download.cancel();
      too_large = true;
      break;
    }
    if (!running(snapshot.state)) break;
    auto pause = jvr_engine::rt::sleep_for(std::chrono::milliseconds(100));
    co_await std::move(pause);
  }
  // A cancelled download is waited for too, so that its files are removed only after it has ended.
  auto waiting = std::move(download).wait();
  const auto outcome = co_await std::move(waiting);
  // too_large is asked first, or the cancel made here could be reported as the download's own
  // error.
  Fetched result = too_large ? Fetched(TooLarge{})
                   : outcome ? read_back(file, cap)
                             : Fetched(errors::describe(outcome.error()));
  remove_fetched(file);
  // The engine can report another path than the one asked for; what lies there goes as well.
  if (outcome && outcome->path != file) remove_fetched(outcome->path);
  co_return result;
}

asio::awaitable<std::expected<std::vector<std::uint8_t>, std::string>> fetch_torrent(
    dl::Options options, jvr_engine::http::Headers headers, jvr_engine::url::Url url) {
  auto fetching = fetch_small(std::move(options), std::move(headers), std::move(url), kTorrentCap);
  auto fetched = co_await std::move(fetching);
  std::expected<std::vector<std::uint8_t>, std::string> out = std::unexpected(std::string());
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&fetched)) {
    out = std::move(*bytes);
  } else if (std::holds_alternative<TooLarge>(fetched)) {
    // A file over the cap is told to the user as not being a torrent, with no sentence of its own.
    out = std::unexpected(
        errors::torrent(jvr_torrent::TorrentError(jvr_torrent::TorrentError::NotATorrent{})));
  } else {
    out = std::unexpected(std::get<std::string>(fetched));
  }
  co_return out;
}

}  // namespace skerrydownloadmanager::torrents
