#pragma once
// Running the real program headless against a data folder of its own, and talking to it.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace headless_run {

namespace fs = std::filesystem;
namespace store = skerrydownloadmanager::store;
using namespace std::chrono_literals;

inline constexpr auto kGenerous = 120s;

inline jvr_test::Child::Options clean_env(std::map<std::string, std::string> env = {}) {
  jvr_test::Child::Options options;
  options.env = std::move(env);
  for (const char* name :
       {"JVR_DATA_DIR", "JVR_LOG", "JVR_REMOTE", "JVR_REMOTE_PORT", "JVR_REMOTE_LISTEN",
        "JVR_REMOTE_HOSTS", "JVR_REMOTE_URL", "JVR_DOWNLOADS"}) {
    if (!options.env.contains(name)) options.unset_env.push_back(name);
  }
  return options;
}

// A home and XDG folders for the program beside its data folder, so that its downloads and
// whatever it keeps for the user stay inside the test's folder.
inline void home_beside(const fs::path& data, std::map<std::string, std::string>& env) {
  const fs::path home = data.parent_path() / "home";
  env.try_emplace("HOME", home.string());
  env.try_emplace("XDG_CONFIG_HOME", (home / ".config").string());
  env.try_emplace("XDG_DATA_HOME", (home / ".local/share").string());
  env.try_emplace("XDG_CACHE_HOME", (home / ".cache").string());
}

// The program with its standard error joined to its output.
inline std::unique_ptr<jvr_test::Child> start(
    const std::vector<std::string>& args, const jvr_test::Child::Options& options = clean_env()) {
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_APP_PROGRAM, "--headless"};
  shell.insert(shell.end(), args.begin(), args.end());
  return std::make_unique<jvr_test::Child>("/bin/sh", shell, options);
}

// A file of `size` pattern bytes served slowly (`rate` bytes a second to each connection) until
// the test lets it go at full speed.
struct SlowFile {
  jvr_test::HttpServer server;
  std::atomic<bool> slow{true};

  SlowFile(const std::string& path, std::uint64_t size, std::uint64_t rate = 16 * 1024) {
    server.on(path, [this, size, rate](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file;
      file.body = jvr_test::Body::pattern(size);
      file.etag = "\"v1\"";
      if (slow) file.delivery.bytes_per_second = rate;
      return jvr_test::file_response(file, request);
    });
  }
};

inline bool appears(const fs::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Waits until the loop answers a request: then the program is fully up.
inline std::optional<jvr_ipc::api::ApiAnswer> switch_api_on(const fs::path& data) {
  jvr_ipc::Command on;
  on.api = true;
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    auto line = jvr_ipc::exchange_at(data / "ipc.json", on, 10s);
    if (line) {
      if (auto answer = jvr_ipc::api::read<jvr_ipc::api::ApiAnswer>(*line)) return *answer;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Queued in the first queue, not started.
inline void add(const fs::path& data, const std::string& url) {
  jvr_ipc::Command command;
  command.url = url;
  command.later = true;
  ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", command).has_value());
}

// The list answer now; none when the program does not answer or the line does not read.
inline std::optional<jvr_ipc::api::ListAnswer> list_now(const fs::path& data) {
  jvr_ipc::Command query;
  query.query = "list";
  const auto line = jvr_ipc::exchange_at(data / "ipc.json", query, 30s);
  if (!line) return std::nullopt;
  auto list = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(*line);
  if (!list) return std::nullopt;
  return std::move(*list);
}

inline std::optional<store::ListFile> list_of(const fs::path& data) {
  auto parsed = store::parse_bytes(jvr_test::read_file(data / "downloads.json"));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The list file once `done` holds for it, within a generous time; none when it never does.
inline std::optional<store::ListFile> saved_when(
    const fs::path& data, const std::function<bool(const store::ListFile&)>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(data / "downloads.json")) {
      if (auto list = list_of(data); list && done(*list)) return list;
    }
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

}  // namespace headless_run
