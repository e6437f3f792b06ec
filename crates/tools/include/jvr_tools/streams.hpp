#pragma once
// A chosen stream of a video job, the request headers it is fetched with, and what a job shares
// with the window that may stop it. list_pieces.hpp turns a stream into its pieces.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "jvr_engine/download/options.hpp"
#include "jvr_engine/download/snapshot.hpp"
#include "jvr_engine/http/headers.hpp"
#include "jvr_engine/limiter/limiter.hpp"
#include "jvr_engine/server/seen.hpp"
#include "jvr_engine/url/url.hpp"
#include "jvr_tools/pieces.hpp"

namespace jvr_engine::rt {
class Runtime;
}  // namespace jvr_engine::rt

namespace jvr_tools::streams {

// What tools code needs for requests of its own: the runtime to run them on and the options.
struct Engine {
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
  jvr_engine::download::Options options;
};

struct Kind {
  // One file; yt-dlp's "http_chunk_size" when it gave one.
  struct Plain {
    std::optional<std::uint64_t> chunk;
    bool operator==(const Plain&) const = default;
  };
  // yt-dlp's extra queries for segment and key addresses.
  struct Hls {
    std::optional<std::string> segment_query;
    std::optional<std::string> key_query;
    bool operator==(const Hls&) const = default;
  };
  struct Dash {
    std::vector<pieces::Piece> pieces;
    bool operator==(const Dash&) const = default;
  };
  std::variant<Plain, Hls, Dash> value;
  bool operator==(const Kind&) const = default;
};

struct Stream {
  jvr_engine::url::Url address;
  std::vector<std::pair<std::string, std::string>> headers;  // as yt-dlp gave them
  Kind kind;
  std::optional<std::uint64_t> size;
  std::string format_id = "0";
  std::filesystem::path path;  // where it is written
  bool size_exact = false;     // the size is yt-dlp's "filesize", not its estimate
};

// Why a job leaves a stream to yt-dlp.
struct Helper {
  enum class Kind : std::uint8_t { Live, Pieces, Protocol, Protected, NoAddress };
  Kind kind = Kind::NoAddress;
  std::string protocol;  // of Pieces and Protocol

  static const Helper Live;
  static const Helper Protected;
  static const Helper NoAddress;
  static Helper pieces(std::string protocol) { return {Kind::Pieces, std::move(protocol)}; }
  static Helper of_protocol(std::string protocol) { return {Kind::Protocol, std::move(protocol)}; }
  // The words of the job's note.
  std::string english() const;
  bool operator==(const Helper&) const = default;
};
inline const Helper Helper::Live{Helper::Kind::Live, {}};
inline const Helper Helper::Protected{Helper::Kind::Protected, {}};
inline const Helper Helper::NoAddress{Helper::Kind::NoAddress, {}};
std::string english(const Helper& reason);

// What the progress window shows of a job's engine fetch.
struct View {
  std::vector<jvr_engine::download::SegmentView> segments;
  std::vector<jvr_engine::download::ConnView> conns;
  jvr_engine::url::Url address;
  std::optional<jvr_engine::server::Server> server;
};

// The pairs that are valid HTTP headers; a later name replaces an earlier one.
jvr_engine::http::Headers header_map(const std::vector<std::pair<std::string, std::string>>& pairs);

// What a video or gallery job shares with the window that may stop it.
class Current {
 public:
  explicit Current(std::shared_ptr<jvr_engine::limiter::Limiter> limiter =
                       std::make_shared<jvr_engine::limiter::Limiter>())
      : limiter_(std::move(limiter)) {}

  // A job's own, starting with its limit.
  static std::shared_ptr<Current> make(std::optional<std::uint64_t> limit);

  const std::shared_ptr<jvr_engine::limiter::Limiter>& limiter() const { return limiter_; }
  // Bytes per second; none: unlimited.
  std::optional<std::uint64_t> limit() const;
  void set_limit(std::optional<std::uint64_t> limit);
  // The running engine run's stop; none when none runs.
  void set_fetch(std::optional<std::stop_source> stop);
  // A stream file this job saw the engine finish, so that a later attempt takes it as done.
  void mark_finished(const std::filesystem::path& path);
  bool finished(const std::filesystem::path& path) const;
  // The running piece download's stop; none once it ended.
  void set_pieces(std::optional<std::stop_source> stop);
  bool pieces_running() const { return running_.load(std::memory_order_acquire); }
  // Stops the engine fetch and the piece download that run now.
  void cancel();

 private:
  std::shared_ptr<jvr_engine::limiter::Limiter> limiter_;
  mutable std::mutex limit_lock_;
  std::optional<std::uint64_t> limit_;
  std::mutex fetch_lock_;
  std::optional<std::stop_source> fetch_;
  std::atomic<bool> running_{false};
  std::mutex pieces_lock_;
  std::optional<std::stop_source> pieces_;
  mutable std::mutex finished_lock_;
  std::set<std::filesystem::path> finished_;
};

}  // namespace jvr_tools::streams
