#pragma once
// An App of the test process, over a data folder of its own that each test starts empty.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace skerrydownloadmanager::app {

namespace fs = std::filesystem;
using jvr_ipc::Command;
using jvr_ipc::Incoming;

// The data folder is fixed once per process; each test starts from an empty one.
inline const fs::path& data_folder() {
  static jvr_test::TempDir folder;
  static const bool fixed = [] {
    jvr_platform::set_data_dir(folder.path());
    return true;
  }();
  (void)fixed;
  return folder.path();
}

inline model::Item item(std::uint64_t id, const char* url) {
  return model::Item::make(id, *jvr_engine::url::Url::parse(url), data_folder() / "f.bin",
                           model::Category{});
}

// Polls until the row's run ends, within a generous time.
inline bool run_ends(App& app, std::uint64_t id) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    app.poll();
    auto it = std::ranges::find(app.list.items, id, &model::Item::id);
    if (it == app.list.items.end() || !it->live) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& entry : fs::directory_iterator(data_folder()))
      fs::remove_all(entry.path());
  }
  std::unique_ptr<App> make(store::Loaded loaded = {},
                            std::shared_ptr<jvr_engine::rt::Runtime> runtime = nullptr) {
    auto [sender, receiver] = jvr_ipc::make_channel<Incoming>();
    sender_.emplace(sender);
    return App::make(context_, std::move(runtime), std::move(receiver),
                     jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
  }
  store::ListFile saved() {
    auto parsed = store::parse_bytes(jvr_test::read_file(data_folder() / "downloads.json"));
    EXPECT_TRUE(parsed.has_value());
    return parsed.value_or(store::ListFile{});
  }
  std::shared_ptr<tk::Context> context_ = std::make_shared<tk::Context>();
  std::optional<jvr_ipc::Sender<Incoming>> sender_;
};

}  // namespace skerrydownloadmanager::app
