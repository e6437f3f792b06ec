// The controller's pairing answer over a real service on loopback.
#include <gtest/gtest.h>

#include "jvr_engine/rt/runtime.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_remote/remote.hpp"
#include "jvr_test/ports.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/app/app.hpp"

namespace {

using skerrydownloadmanager::app::App;
namespace api = jvr_ipc::api;

// Takes one service through three states in order, absent, made but not listening, and listening,
// and reads the pairing answer in each. The first two must give the same remote-off text, and the
// third is parsed back and checked field by field. The address in the environment is set before
// the service listens and overridden afterwards, so the steps can't be reordered freely.
TEST(PairAnswer, OffersTheServiceCodeWithTheAdvertisedAddressFirstAndRefusesWithoutOne) {
  const std::string off =
      R"x({"error":"the remote control isn't listening (Options → Remote)","code":"remote-off"})x";
  EXPECT_EQ(App::pair_answer(std::nullopt), off);

  jvr_test::TempDir tmp;
  auto runtime = std::make_shared<jvr_engine::rt::Runtime>(1, 1);
  auto [sender, receiver] = jvr_ipc::make_channel<jvr_ipc::Incoming>();
  std::optional<jvr_remote::Remote> service =
      jvr_remote::Remote::make(tmp / "remote", jvr_ipc::Sink(sender, [] {}), runtime);
  // The spaces around the address are part of the test: the answer below lists it trimmed.
  jvr_test::ScopedEnv advertised("JVR_REMOTE_URL", "  https://jvr.example/  ");
  // Not listening: the advertised address alone does not make an answer.
  EXPECT_EQ(App::pair_answer(service), off);

  const std::uint16_t port = jvr_test::free_loopback_port();
  service->apply(jvr_remote::Config{.on = true, .port = port, .listen = "127.0.0.1", .hosts = {}});
  const auto answer = api::read<api::PairAnswer>(App::pair_answer(service));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->urls,
            (std::vector<std::string>{"https://jvr.example/",
                                      "https://127.0.0.1:" + std::to_string(port) + "/"}));
  EXPECT_EQ(answer->minutes, 10u);
  const auto offered = service->pairing().code;
  ASSERT_TRUE(offered);
  EXPECT_EQ(answer->code, offered->first);
  // Building the answer again from its own code and addresses must give an equal one, the minutes
  // included.
  EXPECT_EQ(*answer, api::pair_answer(answer->code, answer->urls));

  // Only an https address is advertised.
  jvr_test::ScopedEnv plain("JVR_REMOTE_URL", "http://jvr.example/");
  const auto without = api::read<api::PairAnswer>(App::pair_answer(service));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->urls.size(), 1u);
  // Ends the service while both environment overrides, the runtime and the temporary folder still
  // exist.
  service.reset();
}

}  // namespace
