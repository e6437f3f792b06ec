/*
 * Gives each view test a fresh App filled with the settings, items, queues and next id parsed from
 * downloads.json. Tests name the rows by the ids in that file, and can make a row count as running
 * by giving it a live job with a fixed speed. The App is made without a runtime.
 */
#pragma once
// One controller built from the list file in tests/data, for the view queries' tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "jvr_ipc/api.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/app.hpp"
#include "skerrydownloadmanager/model/job.hpp"

namespace skerrydownloadmanager::app {

class ViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    static jvr_test::TempDir data;
    // The static runs its lambda once per process, so the tests here share one data folder.
    static const bool fixed = [] {
      jvr_platform::set_data_dir(data.path());
      return true;
    }();
    (void)fixed;
    auto parsed = store::parse_bytes(
        jvr_test::read_file(std::filesystem::path(JVR_APP_TEST_DATA) / "downloads.json"));
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    store::Loaded loaded;
    loaded.settings = parsed->settings;
    loaded.items = std::move(parsed->items);
    loaded.queues = std::move(parsed->queues);
    loaded.next_id = parsed->next_id;
    auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
    app = App::make(std::make_shared<tk::Context>(), nullptr, std::move(receiver),
                    jvr_ipc::Sink(sender, [] {}), std::move(loaded), 0);
    ASSERT_EQ(app->list.items.size(), 12u);
  }

  // The id must be in the list, because the looked-up pointer is dereferenced unchecked.
  model::Item& item(std::uint64_t id) { return *app->item(id); }
  // A running job measured at `speed` bytes per second.
  void run(std::uint64_t id, double speed) {
    item(id).live = std::make_shared<model::Live>(model::Job(model::Job::Remote{}), 0);
    item(id).live->speed = speed;
  }

  std::unique_ptr<App> app;
};

}  // namespace skerrydownloadmanager::app
