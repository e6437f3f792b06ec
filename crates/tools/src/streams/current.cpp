/*
 * Keeps what a running job shares with whoever steers it: the speed limit, the stop sources of the
 * work under way and the set of finished files, each behind a lock of its own. A run registers its
 * stop source when it starts and clears it with nullopt when it ends, and cancel asks whichever is
 * registered to stop. Beside that state, it filters header pairs down to those fit to send and
 * puts into English why a stream needs a helper.
 */
#include "jvr_tools/streams.hpp"

namespace jvr_tools::streams {
namespace {

// The characters HTTP allows in a header's name, compared by value so that the locale plays no
// part.
bool token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool header_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!token_char(c)) return false;
  return true;
}

// Visible ASCII, spaces and tabs only.
bool header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Carriage return and line feed fall under this too, so a value can't start a header line of
    // its own.
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
  }
  return true;
}

}  // namespace

std::string english(const Helper& reason) {
  switch (reason.kind) {
    case Helper::Kind::Live:
      return "a live stream still being recorded";
    case Helper::Kind::Pieces:
      return "a stream in pieces (" + reason.protocol + ")";
    case Helper::Kind::Protocol:
      return "its protocol (" + reason.protocol + ")";
    case Helper::Kind::Protected:
      return "a protected stream";
    case Helper::Kind::NoAddress:
      return "yt-dlp gave no address for it";
  }
  return {};
}

std::string Helper::english() const {
  return streams::english(*this);
}

std::shared_ptr<Current> Current::make(std::optional<std::uint64_t> limit) {
  auto current = std::make_shared<Current>(std::make_shared<jvr_engine::limiter::Limiter>());
  current->set_limit(limit);
  return current;
}

std::optional<std::uint64_t> Current::limit() const {
  std::lock_guard guard(limit_lock_);
  return limit_;
}

void Current::set_limit(std::optional<std::uint64_t> limit) {
  {
    std::lock_guard guard(limit_lock_);
    limit_ = limit;
  }
  // The limiter is told after the lock is released; limit_ is only the copy that limit() reports.
  limiter_->set(limit);
}

jvr_engine::http::Headers header_map(
    const std::vector<std::pair<std::string, std::string>>& pairs) {
  jvr_engine::http::Headers out;
  for (const auto& [name, value] : pairs) {
    // A pair that fails either check is dropped without a word, and the others still go out.
    if (!header_name(name) || !header_value(value)) continue;
    out.set(name, value);
  }
  return out;
}

void Current::set_fetch(std::optional<std::stop_source> stop) {
  // The flag is shared with set_pieces, so whichever of the two was called last decides it.
  running_.store(stop.has_value(), std::memory_order_release);
  std::lock_guard guard(fetch_lock_);
  fetch_ = std::move(stop);
}

void Current::mark_finished(const std::filesystem::path& path) {
  std::lock_guard guard(finished_lock_);
  finished_.insert(path);
}

bool Current::finished(const std::filesystem::path& path) const {
  std::lock_guard guard(finished_lock_);
  // Paths are compared as spelled: "x/./a.mp4" does not find "x/a.mp4".
  return finished_.contains(path);
}

void Current::set_pieces(std::optional<std::stop_source> stop) {
  running_.store(stop.has_value(), std::memory_order_release);
  std::lock_guard guard(pieces_lock_);
  pieces_ = std::move(stop);
}

void Current::cancel() {
  {
    std::lock_guard guard(fetch_lock_);
    // request_stop runs the registered stop callbacks on this thread with the lock held, so such a
    // callback must not call set_fetch.
    if (fetch_) fetch_->request_stop();
  }
  std::lock_guard guard(pieces_lock_);
  if (pieces_) pieces_->request_stop();
}

}  // namespace jvr_tools::streams
