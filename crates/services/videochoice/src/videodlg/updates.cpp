// The daily check of the video helpers and the one refresh of yt-dlp per run. Failures go to
// standard error only: a closed network every day must not fill the log.
#include <asio/strand.hpp>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <functional>

#include "jvr_crash/logs/fault.hpp"
#include "jvr_crash/logs/logs.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_tools/ffmpeg.hpp"
#include "jvr_tools/install.hpp"
#include "jvr_tools/installed.hpp"
#include "kiln_tasks/spawn.hpp"
#include "skerrydownloadmanager/settings/network.hpp"
#include "skerrydownloadmanager/videodlg/helpers.hpp"

namespace skerrydownloadmanager::videodlg {
namespace {

using Install =
    std::function<asio::awaitable<std::expected<jvr_tools::Installed, jvr_tools::Error>>(
        std::filesystem::path, jvr_engine::download::Options)>;

constexpr auto kFirstWait = std::chrono::seconds(30);
constexpr auto kRetryWait = std::chrono::seconds(600);
constexpr auto kRound = std::chrono::hours(24);
constexpr int kAttempts = 3;
constexpr int kReplaceAfterDays = 45;

std::atomic<bool> g_auto_started{false};
std::atomic<bool> g_refresh_started{false};

spdlog::logger& log() {
  return jvr_crash::logs::logger("skerrydownloadmanager::videodlg");
}

void to_stderr(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

// Up to three attempts ten minutes apart; the success line goes to the log.
asio::awaitable<void> attempts(std::filesystem::path tools, std::string name, Install install,
                               std::string done) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    auto result = co_await install(tools, settings::own_net());
    if (result) {
      log().info("video helpers: {} {} {}", name, result->version, done);
      co_return;
    }
    to_stderr(name + " update check (" + std::to_string(attempt) + "/" + std::to_string(kAttempts) +
              "): " + result.error().text());
    if (attempt < kAttempts) co_await jvr_engine::rt::sleep_for(kRetryWait);
  }
}

// The build date in an own ffmpeg's version ("7.1.20250301"); none when it has none.
std::optional<std::chrono::sys_days> build_date(std::string_view version) {
  const std::size_t dot = version.rfind('.');
  const std::string_view tail = dot == std::string_view::npos ? version : version.substr(dot + 1);
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), n);
  if (error != std::errc() || end != tail.data() + tail.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(n / 10000),
                                         std::chrono::month(static_cast<unsigned>((n / 100) % 100)),
                                         std::chrono::day(static_cast<unsigned>(n % 100))};
  if (n < 0 || !date.ok()) return std::nullopt;
  return std::chrono::sys_days(date);
}

bool ffmpeg_due(const jvr_tools::Installed& ffmpeg) {
  // Debian keeps its own packages current, and their version names no date.
  if (ffmpeg.version == jvr_tools::kSystemVersion) return false;
  const auto built = build_date(ffmpeg.version);
  if (!built) return true;
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  return (today - *built).count() >= kReplaceAfterDays;
}

asio::awaitable<std::expected<jvr_tools::Installed, jvr_tools::Error>> ytdlp_latest(
    std::filesystem::path tools, jvr_engine::download::Options options) {
  return jvr_tools::install_latest(std::move(tools), std::move(options));
}

asio::awaitable<std::expected<jvr_tools::Installed, jvr_tools::Error>> ffmpeg_latest(
    std::filesystem::path tools, jvr_engine::download::Options options) {
  return jvr_tools::ffmpeg::install_latest(std::move(tools), std::move(options));
}

asio::awaitable<void> daily() {
  co_await jvr_engine::rt::sleep_for(kFirstWait);
  while (true) {
    const auto tools = jvr_tools::tools_dir();
    if (!tools) co_return;
    if (jvr_tools::refreshable(*tools)) {
      co_await attempts(*tools, "yt-dlp", ytdlp_latest, "checked and current");
    }
    if (const auto ffmpeg = jvr_tools::ffmpeg::installed(*tools); ffmpeg && ffmpeg_due(*ffmpeg)) {
      co_await attempts(*tools, "ffmpeg", ffmpeg_latest, "installed");
    }
    co_await jvr_engine::rt::sleep_for(kRound);
  }
}

asio::awaitable<void> refresh(std::filesystem::path tools) {
  auto result = co_await jvr_tools::install_latest(tools, settings::own_net());
  if (result) {
    log().info("video helpers: yt-dlp {} checked and current", result->version);
  } else {
    to_stderr("yt-dlp update check: " + result.error().text());
  }
}

}  // namespace

// Each task ends with the runtime's stop rather than with an error; one that throws is logged
// and checks no more until the next start.
void auto_update(jvr_engine::rt::Runtime& runtime) {
  if (g_auto_started.exchange(true)) return;
  kiln_tasks::spawn(asio::make_strand(runtime.context()), "video helpers", daily(),
                    jvr_crash::logs::log_fault);
}

void refresh_ytdlp(jvr_engine::rt::Runtime& runtime) {
  const auto tools = jvr_tools::tools_dir();
  if (!tools || !jvr_tools::refreshable(*tools)) return;
  if (g_refresh_started.exchange(true)) return;
  kiln_tasks::spawn(asio::make_strand(runtime.context()), "yt-dlp refresh", refresh(*tools),
                    jvr_crash::logs::log_fault);
}

}  // namespace skerrydownloadmanager::videodlg
