/*
 * Holds an encoding as pieces that view shared strings, so bytes are gathered and passed on
 * without copying. A follower can be split off to read while the lead is still appending; the two
 * meet only in a shared, locked flow. The lead has to end the flow; if it is destroyed, assigned
 * over or given a new follower first, the flow is abandoned. Whole-content reads on a follower
 * block until either happens, while the step function delivers pieces as they come.
 */
#include "skerrydownloadmanager/store/encoded.hpp"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace skerrydownloadmanager::store {

namespace {

// Large enough that a save's few dozen hand-overs cost nothing beside its encoding (a MiB
// takes about a millisecond to encode), small enough that the writer starts early.
constexpr std::size_t kHandStep = std::size_t{1} << 20;

}  // namespace

// Shared by lead and follower, with every field guarded by the lock. Pieces are only appended, and
// at most one of ended and abandoned is ever set.
struct Encoded::Flow {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Piece> pieces;
  bool ended = false;
  bool abandoned = false;
  bool waiting = false;

  void stop(bool whole) {
    {
      std::lock_guard guard(lock);
      if (ended || abandoned) return;
      (whole ? ended : abandoned) = true;
    }
    changed.notify_all();
  }
};

// A copy shares the pieces and any flow being followed, but not the lead: only the original goes
// on feeding its follower.
Encoded::Encoded(const Encoded& other)
    : pieces_(other.pieces_), size_(other.size_), follows_(other.follows_) {}

Encoded& Encoded::operator=(const Encoded& other) {
  if (this != &other) *this = Encoded(other);
  return *this;
}

Encoded& Encoded::operator=(Encoded&& other) noexcept {
  if (this == &other) return *this;
  // Without this, a follower of the old contents would wait forever.
  if (lead_) lead_->stop(false);
  pieces_ = std::move(other.pieces_);
  size_ = other.size_;
  // The move leaves the other lead null, so destroying the source does not abandon the flow.
  lead_ = std::move(other.lead_);
  handed_piece_ = other.handed_piece_;
  handed_length_ = other.handed_length_;
  made_ = other.made_;
  follows_ = std::move(other.follows_);
  return *this;
}

Encoded::~Encoded() {
  if (lead_) lead_->stop(false);
}

void Encoded::add(std::string bytes) {
  if (bytes.empty()) return;
  // The string gets its shared home before it is viewed, so the view stays valid when this object
  // moves.
  const auto owner = std::make_shared<const std::string>(std::move(bytes));
  append(owner, *owner, true);
}

void Encoded::add(const std::shared_ptr<const std::string>& owner, std::string_view bytes) {
  append(owner, bytes, false);
}

void Encoded::add_made(const std::shared_ptr<const std::string>& owner, std::string_view bytes) {
  append(owner, bytes, true);
}

void Encoded::append(const std::shared_ptr<const std::string>& owner, std::string_view bytes,
                     bool made) {
  if (bytes.empty()) return;
  size_ += bytes.size();
  if (made) made_ += bytes.size();
  Piece* last = pieces_.empty() ? nullptr : &pieces_.back();
  // Bytes that directly continue the last piece extend it: 0 to 9 and then 10 to 29 of one string
  // become a single piece.
  if (last != nullptr && last->owner == owner &&
      last->bytes.data() + last->bytes.size() == bytes.data()) {
    last->bytes = std::string_view(last->bytes.data(), last->bytes.size() + bytes.size());
  } else {
    pieces_.push_back({owner, bytes});
  }
  // Only bytes marked as made count towards the step; others wait and go along with the next
  // hand-over.
  if (lead_ && made_ >= kHandStep) hand_on();
}

Encoded Encoded::handed_on() {
  // Only one writer follows: an earlier one gets no more.
  if (lead_) lead_->stop(false);
  lead_ = std::make_shared<Flow>();
  handed_piece_ = 0;
  handed_length_ = 0;
  Encoded follower;
  follower.follows_ = lead_;
  if (size_ > 0) hand_on();
  return follower;
}

// The pieces only grow at their end: what went is never changed, and the last piece may go on
// past the part that went.
void Encoded::hand_on() {
  bool wake = false;
  {
    std::lock_guard guard(lead_->lock);
    while (handed_piece_ < pieces_.size()) {
      const Piece& piece = pieces_[handed_piece_];
      if (handed_length_ < piece.bytes.size()) {
        // If 10 bytes of the last piece went earlier and it has grown to 30, only the 20 new ones
        // are sent.
        lead_->pieces.push_back({piece.owner, piece.bytes.substr(handed_length_)});
      }
      // The index stays on the last piece, since that one may still grow.
      if (handed_piece_ + 1 == pieces_.size()) {
        handed_length_ = piece.bytes.size();
        break;
      }
      ++handed_piece_;
      handed_length_ = 0;
    }
    made_ = 0;
    // Read under the lock, so a reader is either seen waiting here or finds the new pieces before
    // it sleeps.
    wake = lead_->waiting;
  }
  if (wake) lead_->changed.notify_all();
}

void Encoded::end() {
  if (!lead_) return;
  // The remainder must go before the flow is marked ended, or the reader could stop short of it.
  hand_on();
  lead_->stop(true);
  lead_.reset();
}

bool Encoded::abandoned() const {
  if (!follows_) return false;
  std::lock_guard guard(follows_->lock);
  return follows_->abandoned;
}

const std::vector<Encoded::Piece>& Encoded::settled() const {
  if (!follows_) return pieces_;
  std::unique_lock guard(follows_->lock);
  follows_->changed.wait(guard, [&] { return follows_->ended || follows_->abandoned; });
  // An abandoned flow has no bytes to give.
  if (follows_->abandoned) {
    static const std::vector<Piece> none;
    return none;
  }
  // The reference outlives the lock because an ended flow gets no more pieces.
  return follows_->pieces;
}

std::size_t Encoded::size() const {
  if (!follows_) return size_;
  std::size_t size = 0;
  for (const auto& piece : settled())
    size += piece.bytes.size();
  return size;
}

std::string_view Encoded::view(std::string& scratch) const {
  const auto& pieces = settled();
  if (pieces.empty()) return {};
  // A single piece is returned without a copy and scratch stays untouched; otherwise the view
  // points into scratch and lasts only as long as its contents.
  if (pieces.size() == 1) return pieces.front().bytes;
  scratch = joined();
  return scratch;
}

std::vector<std::string_view> Encoded::views() const {
  const auto& pieces = settled();
  std::vector<std::string_view> out;
  out.reserve(pieces.size());
  for (const auto& piece : pieces)
    out.push_back(piece.bytes);
  return out;
}

std::string Encoded::joined() const {
  const auto& pieces = settled();
  std::string out;
  out.reserve(size());
  for (const auto& piece : pieces)
    out.append(piece.bytes);
  return out;
}

// Each call gives the next batch, and an empty span means the end. A batch lives in the closure
// and is valid until the next call. Without a flow the closure holds bare views, so this object
// must outlive it; with one, the captured flow keeps the strings alive.
kiln_atomic::NextPieces Encoded::steps() const {
  using Step = kiln_os::IoResult<std::span<const std::string_view>>;
  if (!follows_) {
    return [all = views(), given = false]() mutable -> Step {
      if (given) return std::span<const std::string_view>();
      given = true;
      return std::span<const std::string_view>(all);
    };
  }
  return [flow = follows_, taken = std::size_t{0},
          step = std::vector<std::string_view>()]() mutable -> Step {
    std::unique_lock guard(flow->lock);
    flow->waiting = true;
    flow->changed.wait(
        guard, [&] { return flow->pieces.size() > taken || flow->ended || flow->abandoned; });
    flow->waiting = false;
    // Checked before the pieces, so an abandoned encoding reports an error even when some are
    // still untaken.
    if (flow->abandoned) {
      return std::unexpected(
          kiln_os::IoError::with(std::make_error_code(std::errc::operation_canceled),
                                 "the encoding stopped before its end"));
    }
    step.clear();
    for (; taken < flow->pieces.size(); ++taken)
      step.push_back(flow->pieces[taken].bytes);
    return std::span<const std::string_view>(step);
  };
}

}  // namespace skerrydownloadmanager::store
