#pragma once
// The stand-in service, a runtime and a client of the services on the test's clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/fake_clock.hpp"
#include "jvr_debrid/http.hpp"
#include "jvr_debrid/services.hpp"
#include "jvr_engine/rt/runtime.hpp"
#include "jvr_test/debrid_stand_in.hpp"
#include "jvr_test/temp_dir.hpp"

namespace jvr_debrid::testing {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!jvr_test::DebridStandIn::available()) GTEST_SKIP() << "needs nginx";
    ASSERT_TRUE(stand_in.up());
    services = *Services::below(stand_in.base(), "*.test");
    http = make_http(services);
  }

  std::shared_ptr<Http> make_http(const Services& with) {
    jvr_engine::download::Options options;
    options.roots = {stand_in.root_der()};
    auto made = runtime.block_on(Http::create(options, with, clock));
    EXPECT_TRUE(made) << (made ? "" : made.error());
    return made ? *made : nullptr;
  }

  template <class T>
  T run(asio::awaitable<T> task) {
    return runtime.block_on(std::move(task));
  }

  jvr_engine::rt::Runtime runtime{2, 1};
  jvr_test::DebridStandIn stand_in;
  std::shared_ptr<jvr_engine::fakes::FakeClock> clock =
      std::make_shared<jvr_engine::fakes::FakeClock>();
  Services services;
  std::shared_ptr<Http> http;
};

// The path of a request to a service's base, as the stand-in logs it.
inline std::string path_of(const jvr_engine::url::Url& url) {
  return url.path();
}

}  // namespace jvr_debrid::testing
