#pragma once
// The service shared by its handles and its address watch.

#include <asio/any_io_executor.hpp>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "jvr_ipc/server.hpp"
#include "jvr_remote/devices.hpp"
#include "jvr_remote/pairing.hpp"
#include "jvr_remote/remote.hpp"
#include "listener.hpp"

namespace jvr_remote {

struct State {
  Config config;
  std::vector<jvr_engine::net::IpAddr> chosen;  // at the last restart
  std::vector<std::shared_ptr<tls::Listener>> tasks;
  std::optional<std::string> fingerprint;
  std::optional<Status> status;
  std::shared_ptr<std::atomic<bool>> watch;  // set: that address watch ends
  std::uint64_t generation = 0;
};

struct Inner : std::enable_shared_from_this<Inner> {
  Inner(asio::any_io_executor executor, jvr_ipc::Sink sink, std::filesystem::path dir)
      : executor(std::move(executor)),
        sink(std::move(sink)),
        dir(std::move(dir)),
        devices(devices::Devices::load(this->dir / "devices.json", devices::now_seconds())) {}

  // With `state_lock` held: stops what runs and starts it again by `state.config`.
  void restart();
  // With `state_lock` held: stops every listener and the watch.
  void stop_all();

  asio::any_io_executor executor;
  jvr_ipc::Sink sink;
  std::filesystem::path dir;
  TextsProvider texts;  // fixed once the service is made
  mutable std::mutex state_lock;
  State state;
  // No code holds two of these locks at once.
  mutable std::mutex devices_lock;
  devices::Devices devices;
  mutable std::mutex pairing_lock;
  pairing::Pairing pairing;
};

}  // namespace jvr_remote
