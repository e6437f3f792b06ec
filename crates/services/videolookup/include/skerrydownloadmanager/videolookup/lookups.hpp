#pragma once
// The browser's quality-menu look-ups: each on a thread of its own, racing the HLS master
// reader against yt-dlp so that the first usable menu wins, kept under tokens for the polls.
// The UI thread owns `Lookups`; the threads share only the found slot, the information slot
// and the running count.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "jvr_ipc/api.hpp"
#include "jvr_ipc/command.hpp"
#include "jvr_tools/cookies.hpp"
#include "jvr_tools/info_slot.hpp"
#include "jvr_tools/preloaded.hpp"
#include "jvr_tools/resolve/info.hpp"
#include "jvr_tools/resolve/look_up.hpp"
#include "jvr_tools/resolve/menu.hpp"
#include "skerrydownloadmanager/videodlg/video_add.hpp"

namespace jvr_engine::rt {
class Runtime;
}

namespace skerrydownloadmanager::videolookup {

using Clock = std::chrono::steady_clock;

inline constexpr auto kKeep = std::chrono::seconds(600);
inline constexpr auto kShareRunning = std::chrono::seconds(190);
inline constexpr std::size_t kMaxSearches = 20;
inline constexpr int kMaxRunning = 2;
inline constexpr std::size_t kMaxChoices = 64;

struct Found {
  struct Looking {};
  struct Ready {
    jvr_tools::resolve::Video video;
    std::vector<jvr_tools::resolve::Choice> choices;
  };
  struct List {};
  struct Failed {
    std::string text;
  };
  std::variant<Looking, Ready, List, Failed> value;

  static Found of(const jvr_tools::proc::Result<jvr_tools::resolve::Looked>& result, bool ffmpeg);
  bool looking() const { return std::holds_alternative<Looking>(value); }
};

struct FoundSlot {
  std::mutex lock;
  Found found;
};
using SharedFound = std::shared_ptr<FoundSlot>;
// A holder that failed while holding it leaves the record as it was.
std::unique_lock<std::mutex> lock(const SharedFound& slot);

struct Key {
  bool is_private = false;
  bool ffmpeg = false;
  std::string address;
  std::optional<std::string> store_id;
  std::optional<std::string> cookies;
  std::vector<jvr_ipc::BrowserCookie> cookie_jar;
  std::optional<std::string> referer;
  std::optional<std::string> origin;
  std::optional<std::string> user_agent;

  static Key of(const jvr_ipc::Command& context, const std::optional<std::string>& store_id,
                bool ffmpeg);
  static bool eq(const Key& a, const Key& b) { return a == b; }
  bool operator==(const Key&) const = default;
};

struct Search {
  jvr_ipc::Command context;
  std::string address;
  std::optional<std::string> title;
  Clock::time_point started;
  SharedFound found;
  jvr_tools::video::InfoSlot info;
  std::optional<std::string> store_id;
  bool ffmpeg = false;
};

// A menu line the browser's user picked, with the look-up it came from; its token is spent.
struct Picked {
  jvr_tools::resolve::Video video;
  jvr_tools::resolve::Choice choice;
  jvr_ipc::Command context;
  std::string address;
  std::optional<std::string> title;
  jvr_tools::video::InfoSlot info;
  bool ffmpeg = false;
};

struct Recent {
  Key key;
  Clock::time_point made;
  SharedFound found;
  jvr_tools::video::InfoSlot info;
};

// What a new look-up runs with.
struct Tools {
  std::filesystem::path ytdlp;
  bool ffmpeg = false;
  std::shared_ptr<jvr_engine::rt::Runtime> runtime;
};

class Lookups {
 public:
  // A look-up request (`video_lookup`): a shared look-up answered by its poll, a new one
  // "pending", or "busy".
  jvr_ipc::api::VideoLookupAnswer start(const jvr_ipc::Command& request, Clock::time_point now,
                                        const Tools& tools);
  jvr_ipc::api::VideoLookupAnswer poll(std::string_view token, Clock::time_point now);
  // The pick request (`video_pick`) of a finished look-up of this browser window's kind and
  // cookie store; none sends the browser its ordinary way.
  std::optional<Picked> pick(const jvr_ipc::Command& request, Clock::time_point now);
  void prune(Clock::time_point now);
  void make_room();
  int running() const { return running_->load(); }

  std::vector<Recent> recent;
  std::unordered_map<std::string, Search> searches;

 private:
  std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

jvr_ipc::Command context_of(const jvr_ipc::VideoLookup& request, const jvr_ipc::Command& command);
std::optional<std::string> store(const std::optional<std::string>& text);
// Where picked videos go: the Video category's folder, and the Music one unless it was deleted.
struct PickFolders {
  std::filesystem::path video;
  std::optional<std::filesystem::path> music;
};
// The video a pick adds, with the subtitles remembered for its kind of line; none when its
// address is not http or https.
std::optional<videodlg::VideoAdd> video_add(Picked picked, const PickFolders& folders,
                                            const jvr_tools::video::Subs& remembered,
                                            bool only_add_to_queue);
// A look-up's answer still worth starting a download from.
bool fresh(const jvr_tools::video::Preloaded& preloaded, Clock::time_point now);
std::optional<jvr_ipc::api::VideoNotice> notice(bool js_runtime_needed);

}  // namespace skerrydownloadmanager::videolookup
