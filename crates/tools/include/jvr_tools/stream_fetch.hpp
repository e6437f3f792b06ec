#pragma once
// The chosen formats of yt-dlp's information described as streams, and their fetch by the
// transfer engine before yt-dlp only merges them. Brings Asio with it.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_engine/unlock/unlocker.hpp"
#include "jvr_tools/piece_download.hpp"
#include "jvr_tools/pieces.hpp"
#include "jvr_tools/streams.hpp"

namespace jvr_tools::streams {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A format's JSON object freshly chosen by yt-dlp, or the error text; callable from any thread.
using LookUp = std::function<std::expected<nlohmann::json, std::string>(const std::string&)>;
using SharedLookUp = std::shared_ptr<const LookUp>;

// A non-empty string member.
std::optional<std::string> text(const nlohmann::json& value, std::string_view key);
// A positive number member, cut to a whole number.
std::optional<std::uint64_t> number(const nlohmann::json& value, std::string_view key);
std::string protocol_of(const nlohmann::json& format);
// Its "http_headers" strings without any Cookie, then a Cookie made of its "cookies".
Headers headers_of(const nlohmann::json& format);
std::optional<std::string> cookie_header(std::string_view cookies);

std::variant<Stream, Helper> stream(const nlohmann::json& format, std::filesystem::path path);
std::optional<Stream> stream_of(const nlohmann::json& format);
jvr_engine::unlock::Unlocked unlocked(const jvr_engine::url::Url& address, const Headers& headers,
                                      std::optional<std::uint64_t> size);

// The streams of a chosen video, each to be written where yt-dlp looks for it.
struct Plan {
  std::filesystem::path name;  // the file yt-dlp writes
  std::vector<Stream> streams;
};
// Only files directly in `folder` are planned; a name from the site that would leave it, or
// that is no plain file name, leaves the video to yt-dlp.
std::variant<Plan, Helper> plan(const nlohmann::json& chosen, const std::filesystem::path& folder);
// ("clip", ".mp4") of "clip.mp4"; a name of dots only, or without one, has no extension.
std::pair<std::string, std::string> splitext(std::string_view name);

// The engine's unlocker of one direct stream: the first answer is the chosen stream's own,
// every later one asks yt-dlp for the format again.
class StreamLink final : public jvr_engine::unlock::Unlocker {
 public:
  StreamLink(std::optional<std::uint64_t> size, std::string format_id, SharedLookUp look_up,
             jvr_engine::unlock::Unlocked first)
      : size_(size),
        format_id_(std::move(format_id)),
        look_up_(std::move(look_up)),
        pending_(std::move(first)) {}

  std::string debug() const override;
  std::string name() const override;
  asio::awaitable<jvr_engine::unlock::UnlockResult> unlock(
      jvr_engine::url::Url address, jvr_engine::unlock::Progress progress) const override;
  std::string noted(const jvr_engine::unlock::Unlocked& unlocked) const override;

 private:
  std::optional<std::uint64_t> size_;
  std::string format_id_;
  SharedLookUp look_up_;
  mutable std::mutex lock_;
  mutable std::optional<jvr_engine::unlock::Unlocked> pending_;
};

// The piece re-listing callback of a stream in pieces: asks yt-dlp for the format again and
// lists its pieces on the runtime, blocking the caller, which is never a runtime worker.
pieces::Relist relist_pieces(std::shared_ptr<jvr_engine::rt::Runtime> runtime,
                             jvr_engine::download::Options options, std::string format_id,
                             SharedLookUp look_up);

// How a fetch reports to its job.
class Report {
 public:
  virtual ~Report() = default;
  virtual void progress(std::uint64_t done, std::optional<std::uint64_t> total, double speed,
                        View view) = 0;
  virtual bool stopped() const = 0;
  // A note of the job, as it is.
  virtual void note(std::string text) = 0;
};

struct Fetched {
  struct Done {};
  struct Stopped {};
  struct Failed {
    std::string message;
  };
  std::variant<Done, Stopped, Failed, Helper> value;
};

// Fetches every stream in order on the calling thread, which must not be a runtime worker.
Fetched fetch(std::vector<Stream> streams, const Engine& engine, const jvr_engine::url::Url& page,
              const SharedLookUp& look_up, Current& current, Report& report);

// Each stream's size: found during the fetch, else its own.
std::vector<std::optional<std::uint64_t>> sizes(
    const std::vector<Stream>& streams, const std::vector<std::optional<std::uint64_t>>& found);
// The streams laid end to end, the one at `index` with its own segments.
std::vector<jvr_engine::download::SegmentView> segments(
    const std::vector<std::optional<std::uint64_t>>& sizes, std::size_t index,
    const std::vector<jvr_engine::download::SegmentView>& own);

}  // namespace jvr_tools::streams
