// A list of 20,000 rows in the headless program: thousands of rows leave over the channel in
// one request, answered with what was done, while the program goes on answering others.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>

#include "big_list.hpp"
#include "headless_run.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
namespace api = jvr_ipc::api;
using namespace std::chrono_literals;
using namespace headless_run;

constexpr std::uint64_t kBigListRows = 20'000;
constexpr std::uint64_t kBigListFinished = 5'000;

TEST(HeadlessBigList, FiveThousandRowsLeaveInOneAnswerWhileAListQueryIsAnswered) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(data);
  fs::create_directories(downloads);
  const nlohmann::json list{{"version", 2},
                            {"next_id", kBigListRows + 1},
                            {"settings", {{"automation_api", true}, {"confirm_delete", true}}},
                            {"items", big_list::rows(downloads, kBigListRows, kBigListFinished)}};
  std::ofstream(data / "downloads.json") << list.dump();
  auto program = start({"--data", data.string(), "--downloads", downloads.string()});
  ASSERT_TRUE(switch_api_on(data).has_value()) << program->read_all();
  // The first frames of a long list may keep a request from being taken up in time: asked
  // again until one is.
  std::optional<api::ListAnswer> first;
  for (int asked = 0; asked < 20 && !first; ++asked)
    first = list_now(data);
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(first->downloads.size(), kBigListRows);

  jvr_ipc::Command remove;
  remove.action = "remove";
  for (std::uint64_t id = 1; id <= kBigListFinished; ++id)
    remove.ids.push_back(id);
  remove.ids.push_back(kBigListRows + 7);  // never in the list
  jvr_ipc::Command query;
  query.query = "list";
  // Each waits far longer than the channel does: an answer of "timeout" is the channel's own.
  auto removing = std::async(std::launch::async,
                             [&] { return jvr_ipc::exchange_at(data / "ipc.json", remove, 60s); });
  std::this_thread::sleep_for(50ms);
  auto listing = std::async(std::launch::async,
                            [&] { return jvr_ipc::exchange_at(data / "ipc.json", query, 60s); });
  const auto removed_line = removing.get();
  const auto listed_line = listing.get();

  ASSERT_TRUE(removed_line.has_value());
  const auto removed = api::read<api::ActAnswer>(*removed_line);
  ASSERT_TRUE(removed.has_value()) << *removed_line;
  ASSERT_EQ(removed->done.size(), kBigListFinished);
  for (std::uint64_t i = 0; i < kBigListFinished; ++i)
    ASSERT_EQ(removed->done[i], i + 1);
  ASSERT_EQ(removed->skipped.size(), 1u);
  EXPECT_EQ(removed->skipped[0].id, kBigListRows + 7);
  EXPECT_EQ(removed->skipped[0].why, "no such download");

  ASSERT_TRUE(listed_line.has_value());
  const auto listed = api::read<api::ListAnswer>(*listed_line);
  ASSERT_TRUE(listed.has_value()) << *listed_line;
  // Before the removal or after it, never half way.
  EXPECT_TRUE(listed->downloads.size() == kBigListRows ||
              listed->downloads.size() == kBigListRows - kBigListFinished)
      << listed->downloads.size();

  const auto after = list_now(data);
  ASSERT_TRUE(after.has_value());
  ASSERT_EQ(after->downloads.size(), kBigListRows - kBigListFinished);
  EXPECT_EQ(after->downloads.front().id, kBigListFinished + 1);

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  const auto saved = list_of(data);
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->items.size(), kBigListRows - kBigListFinished);
  for (const auto& item : saved->items)
    ASSERT_GT(item.id, kBigListFinished);
  EXPECT_EQ(jvr_test::read_file(data / "logs" / "jvr.log").find("stopped responding"),
            std::string::npos);
}

}  // namespace
