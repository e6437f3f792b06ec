#pragma once
// The controller's answers to automation requests, one compact JSON object per line. The
// channel adds the line break; readers drop keys they do not know.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jvr_ipc::api {

// The failure answer of every request kind.
struct ErrorAnswer {
  std::string error;
  std::string code;  // empty: none

  bool operator==(const ErrorAnswer&) const = default;
};

struct Skipped {
  std::uint64_t id = 0;
  std::string why;

  bool operator==(const Skipped&) const = default;
};

struct ActAnswer {
  std::vector<std::uint64_t> done;
  std::vector<Skipped> skipped;

  bool operator==(const ActAnswer&) const = default;
};

struct AddAnswer {
  std::optional<std::uint64_t> id;
  bool pending = false;

  static AddAnswer added(std::uint64_t id) { return AddAnswer{id, false}; }
  // A magnet link whose file list is still to come from its peers has no download yet.
  static AddAnswer waiting_for_files() { return AddAnswer{std::nullopt, true}; }

  bool operator==(const AddAnswer&) const = default;
};

struct ApiAnswer {
  bool api = false;

  bool operator==(const ApiAnswer&) const = default;
};

struct PairAnswer {
  std::string code;
  std::uint32_t minutes = 10;
  std::vector<std::string> urls;
  std::string qr;

  bool operator==(const PairAnswer&) const = default;
};

struct DownloadInfo {
  std::uint64_t id = 0;
  std::string file;
  std::string url;
  std::string path;
  std::string status;
  std::optional<std::uint64_t> size;
  std::uint64_t downloaded = 0;
  std::uint64_t speed = 0;
  std::optional<std::string> added;
  std::string category;
  // Written only while the status is "Error": a stopped download may keep an old message.
  std::optional<std::string> error;

  bool operator==(const DownloadInfo&) const = default;
};

struct QueueInfo {
  std::string name;
  bool running = false;
  std::vector<std::uint64_t> ids;

  bool operator==(const QueueInfo&) const = default;
};

struct CategoryInfo {
  std::string key;
  std::string name;

  bool operator==(const CategoryInfo&) const = default;
};

// A turn-off of the computer whose countdown runs: "stop_queue" cancels it.
struct TurnOffInfo {
  std::string action;         // "ShutDown", "Sleep" or "Hibernate"
  std::uint64_t seconds = 0;  // left, as the countdown shows them
  bool force = false;

  bool operator==(const TurnOffInfo&) const = default;
};

struct ListAnswer {
  std::vector<DownloadInfo> downloads;
  std::uint64_t speed = 0;  // bytes/s over all downloads
  std::vector<QueueInfo> queues;
  std::vector<CategoryInfo> categories;
  std::optional<std::uint64_t> free;    // none until the disk has been measured
  std::optional<TurnOffInfo> turn_off;  // none while no countdown runs

  bool operator==(const ListAnswer&) const = default;
};

struct VideoChoice {
  std::string label;
  std::string ext;
  std::optional<std::uint64_t> size;
  bool audio = false;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> fps;
  std::optional<std::uint32_t> kbps;
  bool original = false;
  std::optional<std::string> codec;
  std::optional<std::string> range;
  bool approx = false;

  bool operator==(const VideoChoice&) const = default;
};

struct VideoNotice {
  std::string text;
  std::string link;
  std::string url;

  bool operator==(const VideoNotice&) const = default;
};

struct VideoLookupAnswer {
  std::string state;
  std::optional<std::string> token;
  std::optional<std::string> title;
  std::vector<VideoChoice> choices;
  std::optional<std::string> reason;
  std::optional<std::string> message;
  std::optional<VideoNotice> notice;

  static VideoLookupAnswer of(std::string_view state);
  static VideoLookupAnswer pending(std::string token);
  // The message is cut to its first kMaxMessageChars characters: tool output can be huge.
  static VideoLookupAnswer failed(std::string_view reason,
                                  std::optional<std::string> message = std::nullopt);
  static constexpr std::size_t kMaxMessageChars = 2000;

  bool operator==(const VideoLookupAnswer&) const = default;
};

// Compact JSON text of an answer (kiln_json::compact): a text that is not UTF-8 is written in
// its visible form; empty only when the answer could not be built.
std::string line(const ErrorAnswer& answer);
std::string line(const ActAnswer& answer);
std::string line(const AddAnswer& answer);
std::string line(const ApiAnswer& answer);
std::string line(const PairAnswer& answer);
std::string line(const ListAnswer& answer);
std::string line(const VideoLookupAnswer& answer);

// Reads one answer line; the error is the JSON reader's text. Only the answers above can be
// read: any other type does not compile.
template <class T>
std::expected<T, std::string> read(std::string_view line) = delete;
template <>
std::expected<ErrorAnswer, std::string> read<ErrorAnswer>(std::string_view line);
template <>
std::expected<ActAnswer, std::string> read<ActAnswer>(std::string_view line);
template <>
std::expected<AddAnswer, std::string> read<AddAnswer>(std::string_view line);
template <>
std::expected<ApiAnswer, std::string> read<ApiAnswer>(std::string_view line);
template <>
std::expected<PairAnswer, std::string> read<PairAnswer>(std::string_view line);
template <>
std::expected<ListAnswer, std::string> read<ListAnswer>(std::string_view line);
template <>
std::expected<VideoLookupAnswer, std::string> read<VideoLookupAnswer>(std::string_view line);

// The payload drawn as a QR code in text, two module rows a line, light modules filled;
// empty when it cannot be encoded.
std::string qr_text(std::string_view payload);
// The pairing answer: the QR code carries the first address with the code after "#pair=".
PairAnswer pair_answer(std::string code, std::vector<std::string> urls);

// Words of video lookup answers.
namespace state {
inline constexpr char kPending[] = "pending";
inline constexpr char kReady[] = "ready";
inline constexpr char kList[] = "list";
inline constexpr char kFailed[] = "failed";
inline constexpr char kGone[] = "gone";
inline constexpr char kUseWindow[] = "use-window";
inline constexpr char kBusy[] = "busy";
inline constexpr char kStarted[] = "started";
inline constexpr char kQueued[] = "queued";
inline constexpr char kSent[] = "sent";
}  // namespace state

namespace reason {
inline constexpr char kNoChoices[] = "no-choices";
inline constexpr char kError[] = "error";
inline constexpr char kNoYtdlp[] = "no-ytdlp";
}  // namespace reason

// DownloadInfo::status.
namespace status {
inline constexpr char kQueued[] = "Queued";
inline constexpr char kDownloading[] = "Downloading";
inline constexpr char kStopped[] = "Stopped";
inline constexpr char kComplete[] = "Complete";
inline constexpr char kError[] = "Error";
}  // namespace status

// Skipped::why.
namespace why {
inline constexpr char kNoSuchDownload[] = "no such download";
inline constexpr char kNotRunning[] = "not running";
inline constexpr char kAlreadyRunning[] = "already running";
inline constexpr char kComplete[] = "complete";
inline constexpr char kRunningPauseFirst[] = "running: pause it first";
}  // namespace why

ErrorAnswer api_off();
ErrorAnswer remote_off();
ErrorAnswer remote_not_listening();
ErrorAnswer unknown_queue();
// The name stands quoted, escaped so that a stray quote or line break cannot confuse a reader.
ErrorAnswer unknown_query(std::string_view query);
ErrorAnswer unknown_action(std::string_view action);

}  // namespace jvr_ipc::api
