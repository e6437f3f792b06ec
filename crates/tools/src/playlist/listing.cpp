// The listing's yt-dlp run and its reading thread.
#include <unistd.h>

#include <chrono>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_platform/unique_fd.hpp"
#include "jvr_tools/commands.hpp"
#include "jvr_tools/playlist.hpp"
#include "kiln_tasks/thread.hpp"
#include "playlist/lines.hpp"

namespace jvr_tools::playlist {
namespace {

// The pause between two looks at whether yt-dlp has exited.
constexpr auto kWaitStep = std::chrono::milliseconds(100);

// Waits for yt-dlp to exit and returns its failure text, or none when it ended with 0, could not
// be waited for, or was taken away by cancel(). It polls instead of blocking so that child_lock is
// free during each sleep and cancel() can get at the child.
std::optional<std::string> outcome(Parts& parts) {
  while (true) {
    {
      std::lock_guard hold(parts.child_lock);
      if (!parts.child) return std::nullopt;
      const auto code = parts.child->child().try_wait();
      if (!code) return std::nullopt;
      if (*code) {
        if (**code == 0) return std::nullopt;
        parts.child->settle();
        return parts.child->failure().message();
      }
    }
    std::this_thread::sleep_for(kWaitStep);
  }
}

// The reader thread's whole course: read the lines, wait for the exit, then publish the end. It
// takes the descriptor, cookie file and page by value because they must last as long as the
// thread.
void reading(std::shared_ptr<Parts> parts, jvr_platform::UniqueFd out,
             std::optional<proc::CookieFile> file, std::string page, std::uint64_t from) {
  read_lines(out.get(), *parts, page, from);
  bool capped = false;
  {
    std::lock_guard hold(parts->state_lock);
    capped = parts->state.capped;
  }
  // At the cap yt-dlp may still be writing while nobody reads its output. It could then block on a
  // full pipe and outcome() would wait without end, so it is killed first.
  if (capped) {
    std::lock_guard hold(parts->child_lock);
    if (parts->child) parts->child->kill();
  }
  auto error = outcome(*parts);
  {
    std::lock_guard hold(parts->child_lock);
    parts->child.reset();
  }
  // Held until yt-dlp has ended and been let go, as it may use the cookies during its whole run.
  file.reset();
  std::lock_guard hold(parts->state_lock);
  // After a cap the failure comes from the kill above and is not an error of the listing.
  if (!parts->state.capped) parts->state.error = std::move(error);
  parts->state.done = true;
}

}  // namespace

proc::Result<Listing> Listing::start(const std::filesystem::path& program, std::string_view page,
                                     const proc::FromBrowser& cookies, std::uint64_t from,
                                     std::optional<std::uint64_t> to) {
  // Item numbers start at 1, and an end before the start is raised to it: from 5 to 3 asks for
  // "5:5", and no end asks for "5:". The same start numbers the entries that bring no index.
  from = std::max<std::uint64_t>(from, 1);
  std::string range = std::to_string(from) + ":";
  if (to) range += std::to_string(std::max(*to, from));
  proc::Args args{"--flat-playlist", "--lazy-playlist", "-j", "--playlist-items", range,
                  "--no-warnings"};
  auto identity = cookies.args(page);
  if (!identity) return std::unexpected(identity.error());
  args.insert(args.end(), identity->args.begin(), identity->args.end());
  auto command = proc::ytdlp(program, args, page);
  if (!command) return std::unexpected(command.error());
  auto spawned = proc::spawn(std::move(*command), "yt-dlp");
  if (!spawned) return std::unexpected(spawned.error());
  // Taken before the child moves into the shared parts, so that the reader can block on the output
  // without holding child_lock.
  jvr_platform::UniqueFd out = spawned->child().take_stdout();
  auto parts = std::make_shared<Parts>();
  parts->child.emplace(std::move(*spawned));
  // A reader that throws, or gets no thread, ends the listing failed; nobody reads yt-dlp any
  // more, so it goes too.
  auto failed = [parts](const kiln_tasks::Fault& fault) {
    jvr_crash::logs::log_fault(fault);
    {
      std::lock_guard hold(parts->child_lock);
      if (parts->child) parts->child->kill();
      parts->child.reset();
    }
    std::lock_guard hold(parts->state_lock);
    parts->state.error = fault.text();
    parts->state.done = true;
  };
  std::jthread reader =
      kiln_tasks::start_thread("playlist read", std::move(failed), reading, parts, std::move(out),
                               std::move(identity->file), std::string(page), from);
  return Listing(std::move(parts), std::move(reader));
}

// The old listing must be cancelled and joined before its parts are replaced. The moved-from one
// is left without parts, which cancel() accepts but progress() and entries_from() do not.
Listing& Listing::operator=(Listing&& other) noexcept {
  if (this != &other) {
    cancel();
    if (reader_.joinable()) reader_.join();
    parts_ = std::move(other.parts_);
    reader_ = std::move(other.reader_);
  }
  return *this;
}

Listing::~Listing() {
  // Cancelling first kills yt-dlp, which ends the output the reader may be blocked on; the join
  // would otherwise last as long as the listing.
  cancel();
  if (reader_.joinable()) reader_.join();
}

Progress Listing::progress() const {
  std::lock_guard hold(parts_->state_lock);
  const Shared& s = parts_->state;
  return Progress{s.total, s.title, s.error, s.listed, s.done, s.capped};
}

// Copies the entries from a position on, so a caller can pass the number it already has and get
// just the new ones.
std::vector<Entry> Listing::entries_from(std::size_t first) const {
  std::lock_guard hold(parts_->state_lock);
  const auto& all = parts_->state.entries;
  if (first >= all.size()) return {};
  return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
}

void Listing::cancel() {
  if (!parts_) return;
  std::optional<proc::Spawned> child;
  {
    std::lock_guard hold(parts_->child_lock);
    child = std::move(parts_->child);
    // Moving out of an optional leaves it engaged, so it is reset for the reader to see that the
    // child is gone.
    parts_->child.reset();
  }
  if (child) child->kill();
  std::lock_guard hold(parts_->state_lock);
  parts_->state.done = true;
}

}  // namespace jvr_tools::playlist
