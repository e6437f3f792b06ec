#pragma once
// Stand-ins for the running app on its command channel, for tests of the programs that ask it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jvr_ipc/command.hpp"
#include "jvr_ipc/server.hpp"

namespace jvr_test {

// The channel's real server with ipc.json in the data folder; each request that waits for an
// answer gets the scripted line, or none (the requester then runs out of time).
class ChannelApp {
 public:
  using Script = std::function<std::optional<std::string>(const jvr_ipc::Command&)>;

  ChannelApp(const std::filesystem::path& data_dir, Script script);
  ~ChannelApp();
  ChannelApp(const ChannelApp&) = delete;
  ChannelApp& operator=(const ChannelApp&) = delete;

  // Every command that reached the app, in order of arrival.
  std::vector<jvr_ipc::Command> received() const;
  // Waits until at least `count` commands have arrived; false after the time-out.
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // The app stops taking requests, as when it closes: the channel answers "gone".
  void stop_listening();
  // Rewrites ipc.json with another token, as a file left from an earlier start.
  void spoil_token();

 private:
  struct Shared {
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<jvr_ipc::Command> received;
  };

  std::filesystem::path endpoint_file_;
  Script script_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::unique_ptr<jvr_ipc::Server> server_;
  std::jthread loop_;
};

// A listener that writes ipc.json and answers every request line with one fixed line (or, with
// none, reads the request and keeps the connection open without answering).
class FixedAnswer {
 public:
  FixedAnswer(const std::filesystem::path& data_dir, std::optional<std::string> line);
  ~FixedAnswer();
  FixedAnswer(const FixedAnswer&) = delete;
  FixedAnswer& operator=(const FixedAnswer&) = delete;

 private:
  int listener_ = -1;
  std::optional<std::string> line_;
  std::jthread loop_;
};

}  // namespace jvr_test
