// Fresh addresses of a chosen format from yt-dlp: the engine's unlocker of a direct stream and
// the re-listing of a stream in pieces.
#include <cassert>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/list_pieces.hpp"
#include "jvr_tools/stream_fetch.hpp"

namespace jvr_tools::streams {
namespace {

using jvr_engine::unlock::ServiceFault;
using jvr_engine::unlock::UnlockResult;
using Chosen = std::expected<nlohmann::json, std::string>;

std::string no_address(std::string_view format_id) {
  return "yt-dlp gave no address for format " + std::string(format_id);
}

}  // namespace

std::string StreamLink::debug() const {
  return "StreamLink(" + format_id_ + ")";
}

std::string StreamLink::name() const {
  return "yt-dlp";
}

// An address without a host is shown as "?".
std::string StreamLink::noted(const jvr_engine::unlock::Unlocked& unlocked) const {
  const std::string host = unlocked.url.host();
  return "yt-dlp's address for format " + format_id_ + ": from " + (host.empty() ? "?" : host);
}

// The first call hands out the address given at the start; each later one asks yt-dlp for a new
// one. Every failure comes back as a ServiceFault with its message.
asio::awaitable<UnlockResult> StreamLink::unlock(jvr_engine::url::Url /*address*/,
                                                 jvr_engine::unlock::Progress progress) const {
  {
    // The lock ends with this block, before any co_await: the coroutine may go on in another
    // thread, and a mutex must be unlocked by the thread that locked it.
    std::lock_guard guard(lock_);
    if (auto first = std::exchange(pending_, std::nullopt)) co_return std::move(*first);
  }
  if (progress) progress("Asking yt-dlp for a new address for format " + format_id_, std::nullopt);
  std::optional<Chosen> found;
  try {
    // By reference: GCC 12 copies a coroutine's closure of strings bitwise.
    const LookUp& look_up = *look_up_;
    const std::string& id = format_id_;
    // The look-up blocks, so it runs through rt::blocking while this coroutine waits; the
    // references stay good for that time.
    found = co_await jvr_engine::rt::blocking([&look_up, &id] { return look_up(id); });
  } catch (...) {
    found.reset();
  }
  // Empty means that the look-up threw; an error inside means that it ran and gave a reason.
  if (!found) co_return std::unexpected(ServiceFault(ServiceFault::Other{"yt-dlp stopped"}));
  if (!*found) co_return std::unexpected(ServiceFault(ServiceFault::Other{found->error()}));
  const auto stream = stream_of(**found);
  if (!stream) co_return std::unexpected(ServiceFault(ServiceFault::Other{no_address(format_id_)}));
  co_return unlocked(stream->address, stream->headers, size_);
}

// Returns a function that owns all it needs, as it is called after this one has returned. It
// blocks on both the look-up and the listing, so it must not run on the runtime's own thread,
// which would wait for itself.
pieces::Relist relist_pieces(std::shared_ptr<jvr_engine::rt::Runtime> runtime,
                             jvr_engine::download::Options options, std::string format_id,
                             SharedLookUp look_up) {
  return [runtime = std::move(runtime), options = std::move(options),
          format_id = std::move(format_id),
          look_up = std::move(look_up)]() -> std::variant<std::vector<pieces::Piece>, std::string> {
    auto found = (*look_up)(format_id);
    if (!found) return found.error();
    auto stream = stream_of(*found);
    if (!stream) return no_address(format_id);
    assert(
        !runtime->executor().target<asio::io_context::executor_type>()->running_in_this_thread());
    // The options are copied, so the function can be called again.
    auto listed = runtime->block_on(list_pieces(std::move(*stream), options));
    if (auto* list = std::get_if<std::vector<pieces::Piece>>(&listed)) return std::move(*list);
    // No helper can take over at this point, so its reason becomes an error message.
    if (auto* reason = std::get_if<Helper>(&listed)) return reason->english();
    return std::get<std::string>(std::move(listed));
  };
}

}  // namespace jvr_tools::streams
