/*
 * Holds what the workers of one run share: a wake signal, the gate around a refresh, the current
 * request target and the verdict on whether the server honours ranges. Target and validators are
 * handed out as copies under their locks, so a worker keeps a consistent set while another
 * replaces it. The verdict is an atomic, mirrored into the progress that snapshots show. The
 * functions at the end write the Range header's value and read the Content-Range that answers it.
 */
#include "download/transfer/ctx.hpp"

#include <asio/experimental/concurrent_channel.hpp>
#include <asio/io_context.hpp>
#include <asio/use_awaitable.hpp>
#include <string_view>

#include "jvr_engine/http/answer_headers.hpp"
#include "kiln_text/ascii.hpp"

namespace jvr_engine::download {

namespace {

// One slot (the flag only completes the signature Asio 1.22 accepts): a sent token waits there
// until it is received; further sends while it waits fold into it.
using Slot = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;

// The channels' executor. A waiter resumes on its own coroutine's executor, so the channel's
// executor only counts waiting operations: nothing ever runs here. (The system executor would
// do as well but starts two threads per core on its first use.)
asio::any_io_executor count_only() {
  static asio::io_context never_run;
  return never_run.get_executor();
}

}  // namespace

struct Wake::State {
  explicit State(asio::any_io_executor ex) : slot(std::move(ex), 1) {}
  Slot slot;
};

Wake::Wake() : state_(std::make_shared<State>(count_only())) {}
Wake::~Wake() = default;

void Wake::notify() {
  // A full slot refuses the token, and the result is ignored on purpose: the waiting token already
  // wakes the next receiver.
  state_->slot.try_send(asio::error_code(), true);
}

asio::awaitable<void> Wake::wait() {
  // The coroutine's own share keeps the channel alive while it is suspended, even if the Wake is
  // destroyed meanwhile. A token sent before the wait ends it at once.
  auto state = state_;
  co_await state->slot.async_receive(asio::use_awaitable);
}

asio::awaitable<RefreshGate::Held> RefreshGate::lock() {
  auto guard = co_await mutex_.lock();
  co_return Held(this, std::move(guard));
}

Ctx::Ctx(Options options_, std::optional<DownloadClient> client_, PartFile part_,
         std::shared_ptr<Shared> shared_, std::shared_ptr<AsGet> as_get_, std::uint64_t size_,
         Target target, state::Validators validators)
    : options(std::move(options_)),
      client(std::move(client_)),
      part(std::move(part_)),
      shared(std::move(shared_)),
      as_get(std::move(as_get_)),
      size(size_),
      target_(std::move(target)),
      validators_(std::move(validators)) {
  // Reads the members, as the parameters have been moved from by now. Without a part file there is
  // nothing to set up.
  if (part) page_fill = PageFill::for_file(*part, size, options.connections());
}

Target Ctx::target() const {
  std::lock_guard lock(target_lock_);
  return target_;
}

// Headers, address and body change under one lock, so target() never returns a mix of old and new.
// The higher generation lets the holder of a copy tell that it has been replaced.
void Ctx::replace_target(http::Headers headers, url::Url url,
                         std::optional<std::vector<std::uint8_t>> body) {
  std::lock_guard lock(target_lock_);
  target_.headers = std::move(headers);
  target_.url = std::move(url);
  target_.body = std::move(body);
  ++target_.generation;
}

state::Validators Ctx::validators() const {
  std::lock_guard lock(validators_lock_);
  return validators_;
}

void Ctx::learn_ranges(bool works) {
  Ranges unknown = Ranges::NotKnown;
  // Only the first verdict counts: once ranges are known to work or are refused, a later call
  // changes neither the flag nor the progress.
  if (!ranges.compare_exchange_strong(unknown, works ? Ranges::Work : Ranges::Refused)) return;
  shared->with_progress(
      [works](Snapshot& s) { s.resumable = works ? Resumable::Yes : Resumable::No; });
}

// Unlike learn_ranges, this overrides an earlier verdict, even that ranges work.
void Ctx::refuse_ranges() {
  ranges.store(Ranges::Refused);
  shared->with_progress([](Snapshot& s) { s.resumable = Resumable::No; });
}

// Both ends are inclusive, so the first 1024 bytes are "bytes=0-1023". `n` must be at least 1,
// since 0 - 1 wraps to the largest 64-bit number.
std::string range_value(std::uint64_t n) {
  return "bytes=0-" + std::to_string(n - 1);
}

std::expected<ContentRange, Error> parse_content_range(const http::Headers& headers) {
  std::string text;
  if (auto value = headers.get("Content-Range")) {
    text = std::string(*value);
    for (unsigned char c : text) {
      if (c != '\t' && (c < 32 || c > 126)) {
        // A value with control or non-ASCII characters is emptied: it then fails the length check
        // below, and the error carries none of it.
        text.clear();
        break;
      }
    }
  }
  const auto bad = [&] { return std::unexpected(Error(Error::BadRange{text})); };
  constexpr std::string_view kUnit = "bytes ";
  if (text.size() < 6 || !std::string_view(text).starts_with(kUnit)) return bad();
  std::string_view rest = std::string_view(text).substr(kUnit.size());
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return bad();
  std::string_view span = rest.substr(0, slash);
  const auto dash = span.find('-');
  if (dash == std::string_view::npos) return bad();
  auto start = http::whole_number(kiln_text::trim_ascii(span.substr(0, dash)));
  auto end = http::whole_number(kiln_text::trim_ascii(span.substr(dash + 1)));
  std::string_view total_text = kiln_text::trim_ascii(rest.substr(slash + 1));
  if (!start || !end) return bad();
  ContentRange range{*start, *end, std::nullopt};
  // A star means that the server does not state the full size: the range is accepted with its
  // total left empty.
  if (total_text != "*") {
    auto total = http::whole_number(total_text);
    if (!total) return bad();
    range.total = *total;
  }
  return range;
}

}  // namespace jvr_engine::download
