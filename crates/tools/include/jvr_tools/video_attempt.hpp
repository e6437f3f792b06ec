#pragma once
// One try of a video job, and the supervisor on the job's thread that repeats tries until the
// video is saved or the job gives up.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "jvr_tools/servers.hpp"
#include "jvr_tools/video.hpp"

namespace jvr_tools::video {

struct Attempted {
  struct Stopped {};
  struct Failed {
    std::string message;
    bool rerouted = false;
    // yt-dlp was ended by its bounds: a second look would end the same.
    bool final = false;
  };
  struct FormatsFailed {
    std::string message;
    std::vector<std::string> formats;
  };
  struct Done {
    std::filesystem::path path;
    std::vector<SubProblem> sub_problems;
    std::optional<std::string> formats;
  };
  std::variant<Stopped, Failed, FormatsFailed, Done> value;
};

// What the supervisor hands every attempt.
struct AttemptInput {
  std::filesystem::path program;
  std::string page;
  proc::Args download;
  proc::Args look_up;
  std::optional<std::uint64_t> expected;
  std::optional<SubsRetry> subs_retry;
  const std::set<std::string>* unreachable = nullptr;
  bool rerouting = true;
  std::optional<ByEngine>* by_engine = nullptr;
};

Attempted attempt(const AttemptInput& input, Locked& progress, Slot& process,
                  std::optional<Preloaded> preloaded, bool& no_cookies, bool& cookie_retry);

std::filesystem::path info_file();
// yt-dlp's information after its choice of formats, from the stored information file.
std::expected<nlohmann::json, std::string> choose(const std::filesystem::path& program,
                                                  const proc::Args& args,
                                                  const std::filesystem::path& info);
// The formats on servers this computer cannot reach moved onto siblings that serve them.
servers::Rerouted moved(nlohmann::json& info, const std::set<std::string>& unreachable,
                        bool enabled);
enum class SubReasonKind : std::uint8_t { TooManyRequests, Other };
struct SubFailure {
  std::string lang;
  SubReasonKind kind = SubReasonKind::Other;
  std::string reason;
  std::string text() const;
};
std::vector<SubFailure> subtitle_failures(const std::vector<std::string>& warnings);
unsigned subs_retry_delay();
// False when the job was stopped while waiting.
bool pause(unsigned seconds, Locked& progress);

// The suffix of YouTube's video servers.
inline constexpr std::string_view kVideoServers = ".googlevideo.com";
std::set<std::string> unreachable_in(std::string_view text);
std::optional<std::string> relaxed(const proc::Args& args);
// "aac" or "ts" when the first bytes say so.
std::optional<std::string> content_ext(std::string_view bytes);

// The job's thread: everything it keeps until the job ends.
struct JobInput {
  std::optional<std::uint64_t> expected;
  std::optional<ByEngine> by_engine;
  std::filesystem::path program;
  std::string page;
  proc::Args main;
  proc::Args cookies;
  std::optional<proc::CookieFile> cookie_file;
  std::optional<SubsRetry> subs_retry;
  std::optional<Preloaded> preloaded;
  std::shared_ptr<Locked> progress;
  std::shared_ptr<Slot> process;
  OnFile on_file;
};
// The attempt the supervisor calls: the real one, or a test's own.
using AttemptFn = std::function<Attempted(const AttemptInput&, Locked&, Slot&,
                                          std::optional<Preloaded>, bool&, bool&)>;
void supervise(JobInput& input, const AttemptFn& try_once = attempt);
// Empties the process slot and kills what was there.
void end(Slot& process);

}  // namespace jvr_tools::video
