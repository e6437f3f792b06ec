/*
 * Takes an App through start, requests and shutdown, then checks its state and the list file it
 * leaves. The fixture empties the data folder before each test and builds the App from a Loaded
 * value, not from the disk unless a test loads it. Requests go in through the fixture's sender and
 * wait in the channel until a tick or the shutdown takes them. The file is therefore read only
 * after the shutdown has returned or the awaited answers have come.
 */
#include "skerrydownloadmanager/app/app.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include <filesystem>

#include "app_fixture.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_platform/data_dir.hpp"
#include "jvr_test/temp_dir.hpp"
#include "jvr_toolkit/context.hpp"
#include "skerrydownloadmanager/app/unix_now.hpp"
#include "skerrydownloadmanager/dialogs/file_info.hpp"

namespace skerrydownloadmanager::app {
namespace {

// Starts twice: first from data with a queue missing and settings out of date, then from data that
// is mostly sound, to show what gets repaired and what is left alone.
TEST_F(AppTest, BuildingCompletesWhatTheListFileHeld) {
  store::Loaded one_queue;
  one_queue.queues = {queue::Queue::make("Mine", false)};
  // Index 5 is past the end even after the built-in queue is added, so the view falls back to All.
  // In the second start index 2 exists and is kept.
  one_queue.settings.view = View{View::Queue{5}};
  one_queue.settings.limiter_on_startup = true;
  // Ten seconds ago: a snooze that has run out is dropped at the start, while the one set an hour
  // ahead below survives.
  one_queue.settings.complete_snoozed_until = unix_now() - 10;
  auto a = make(std::move(one_queue));
  // The user's one queue stays, in the main queue's place; the missing built-in one is added.
  ASSERT_EQ(a->list.queues.size(), 2u);
  EXPECT_EQ(a->list.queues[0].name, "Mine");
  EXPECT_EQ(a->list.queues[1].name, queue::kSyncQueue);
  EXPECT_TRUE(a->list.queues[1].sync);
  EXPECT_EQ(a->list.view, View{View::All{}});
  // The limiter was not switched on directly: limiter_on_startup did it.
  EXPECT_TRUE(a->list.settings.speed_limit_on);
  EXPECT_EQ(a->list.complete_snoozed_until, std::nullopt);

  store::Loaded three;
  three.queues = {queue::Queue::make("A", false), queue::Queue::make("B", false),
                  queue::Queue::make("C", false)};
  three.queues[2].schedule.start_on_startup = true;
  three.settings.view = View{View::Queue{2}};
  three.settings.complete_snoozed_until = unix_now() + 3600;
  three.items = {item(1, "https://example.com/a.zip")};
  three.items[0].category = model::Category::custom(4242);  // no such category
  auto b = make(std::move(three));
  // With three queues at hand none is added, although none of them was made as a sync queue here.
  ASSERT_EQ(b->list.queues.size(), 3u);
  EXPECT_EQ(b->list.queues[2].name, "C");
  EXPECT_FALSE(b->list.queues[0].running);
  // Queue C runs because of its start_on_startup schedule; queue A, without one, stays idle.
  EXPECT_TRUE(b->list.queues[2].running);
  EXPECT_EQ(b->list.view, View{View::Queue{2}});
  EXPECT_TRUE(b->list.complete_snoozed_until.has_value());
  EXPECT_EQ(b->list.items[0].category, model::Category{});
}

// Addresses wait in three places when the shutdown comes: an open file window, the list of new
// URLs and the channel. They are expected in the file in just that order.
TEST_F(AppTest, ReleaseKeepsEveryAddressThatArrivedAsADownloadOfTheMainQueue) {
  auto a = make();
  a->windows.file_info = dialogs::FileInfo{};
  a->windows.file_info->url = *jvr_engine::url::Url::parse("https://example.com/dialog.iso");
  a->list.new_urls.emplace_back(
      NewUrl{*jvr_engine::url::Url::parse("https://example.com/waiting.bin"), std::nullopt},
      Command{});

  Command api;
  api.url = "https://example.com/asks.zip";
  // A command with a query asks for something even if it carries an address, so asks.zip is
  // missing from the expected list.
  api.query = "list";
  auto [reply, answer] = jvr_ipc::make_channel<std::string>();
  Command named;
  // The spaces around the address are trimmed before it is stored.
  named.url = "  https://example.com/page?id=3  ";
  named.name = "Named File.zip";
  Command ftp;
  ftp.url = "ftp://example.com/pub/data.tar";
  Command magnet;
  // Neither this link nor the command without an address below becomes an item, which leaves four.
  magnet.url = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  Command no_url;
  no_url.start_queue = true;
  sender_->send(Incoming{api, reply});
  for (const Command& c : {named, ftp, magnet, no_url})
    sender_->send(Incoming{c, std::nullopt});

  EXPECT_EQ(a->shut_down(), std::nullopt);
  EXPECT_FALSE(sender_->send(Incoming{ftp, std::nullopt}));  // the channel is closed now

  const store::ListFile list = saved();
  std::vector<std::string> urls;
  for (const auto& i : list.items)
    urls.push_back(i.url.str());
  EXPECT_EQ(urls, (std::vector<std::string>{
                      "https://example.com/dialog.iso", "https://example.com/waiting.bin",
                      "https://example.com/page?id=3", "ftp://example.com/pub/data.tar"}));
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[2].file_name, "Named File.zip");
  // The name came with the command, so it isn't marked as taken from the URL; the ftp item had no
  // name of its own and is.
  EXPECT_FALSE(list.items[2].name_from_url);
  EXPECT_TRUE(list.items[3].name_from_url);
  for (const auto& i : list.items) {
    EXPECT_EQ(i.status, model::Status::Queued);
    ASSERT_FALSE(i.log.empty());
    EXPECT_EQ(i.log.back().text, "Added from the browser");
  }
  std::vector<std::uint64_t> ids;
  for (const auto& i : list.items)
    ids.push_back(i.id);
  // The first queue holds the same ids in the same order, and the next id is one past the last, so
  // a later download can't take an id in use.
  EXPECT_EQ(list.queues.at(0).items, ids);
  EXPECT_EQ(list.next_id, ids.back() + 1);
}

TEST_F(AppTest, ReleaseTakesTheRenamesThatAnswerAndKeepsTheOthersAsTheyWere) {
  store::Loaded loaded;
  loaded.items = {item(1, "https://example.com/a.bin"), item(2, "https://example.com/b.bin")};
  auto a = make(std::move(loaded));
  // The sending end stays alive until the test ends, so this channel is open but empty. The
  // shutdown has to return without its answer.
  auto [silent, silent_end] = jvr_ipc::make_channel<RenameResult>();
  auto [answered, answered_end] = jvr_ipc::make_channel<RenameResult>();
  // Sent before the shutdown, so the result is already waiting when it looks.
  answered.send({data_folder() / "renamed.bin", std::nullopt});
  a->work.finished_renames.push_back({1, std::move(silent_end)});  // never answers
  a->work.finished_renames.push_back({2, std::move(answered_end)});

  EXPECT_EQ(a->shut_down(), std::nullopt);
  const store::ListFile list = saved();
  ASSERT_EQ(list.items.size(), 2u);
  EXPECT_EQ(list.items[0].dest, data_folder() / "f.bin");
  EXPECT_EQ(list.items[1].dest, data_folder() / "renamed.bin");
  // The shown name follows the new path; changing the path alone would leave the two apart.
  EXPECT_EQ(list.items[1].file_name, "renamed.bin");
}

TEST_F(AppTest, RunOnlySettingsNeverReachTheListFile) {
  auto a = make();
  const auto before = RunOnly::Keys::of(a->list.settings);
  a->list.settings.show_complete = false;
  a->list.settings.language_asked = true;
  a->list.settings.remote_on = true;
  a->list.settings.remote_port = 9000;
  // Holds the settings as they were before and after the run's own overrides. A value still equal
  // to its override goes back to the earlier one in the file, as remote_on does; remote_port moved
  // on from 9000 to 9100 and is saved.
  a->frames.run_only = RunOnly{before, RunOnly::Keys::of(a->list.settings)};
  a->list.settings.automation_api = true;  // real changes of this run
  a->list.settings.remote_port = 9100;
  EXPECT_EQ(a->shut_down(), std::nullopt);
  const store::ListFile list = saved();
  EXPECT_TRUE(list.settings.show_complete);
  EXPECT_FALSE(list.settings.language_asked);
  EXPECT_FALSE(list.settings.remote_on);
  EXPECT_TRUE(list.settings.automation_api);
  EXPECT_EQ(list.settings.remote_port, 9100);
}

// A list file refused at start stays refused for the whole process, and the tests share one:
// this check runs in a process of its own.
TEST_F(AppTest, AListThisVersionMustNotWriteIsLeftAsItWas) {
  // This style starts the test program anew for the child instead of just forking, so the refusal
  // stays within that child and the other tests can still save.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A failed expectation inside the child would not reach the parent, so both checks travel in the
  // exit code: 0 needs the newer-version message and an unchanged file. The App is reset by hand
  // because std::exit doesn't destroy local objects.
  EXPECT_EXIT(
      {
        const fs::path list = data_folder() / "downloads.json";
        const std::string newer = R"({"version": 99, "next_id": 1, "items": [], "later": true})";
        jvr_test::write_file(list, newer);
        auto a = make(store::load());
        a->list.settings.automation_api = true;
        // The run's changes are lost, and the stop says so.
        const std::optional<std::string> stopped = a->shut_down();
        const bool kept = jvr_test::read_file(list) == newer;
        a.reset();
        std::fprintf(stderr, "stop: %s; the file kept: %s\n", stopped.value_or("none").c_str(),
                     kept ? "yes" : "no");
        std::exit(stopped == std::string(store::kNewerVersion) && kept ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A sign-in the save cannot seal stays out of the file, and the user is told which.
TEST_F(AppTest, ASignInThatCannotBeSealedIsToldNotDroppedSilently) {
  jvr_test::TempDir home;
  jvr_test::write_file(home / "file", "");
  // The path leads through a plain file, so no folder can be made there and sealing fails.
  const jvr_test::ScopedEnv broken("JVR_TEST_SEAL_DIR", (home / "file" / "below").c_str());
  auto a = make();
  a->list.settings.proxy_host = "proxy.example";
  a->list.settings.proxy_port = "3128";
  a->list.settings.proxy_user = "anna";
  a->list.settings.proxy_pass = "proxy-Secret-1";
  // The save as a whole still succeeds; the sign-in left out shows up in the notice instead of in
  // the returned failure.
  EXPECT_EQ(a->shut_down(), std::nullopt);
  ASSERT_TRUE(a->windows.notice.has_value());
  EXPECT_TRUE(
      a->windows.notice->message.value_or("").starts_with("These sign-ins couldn't be sealed"))
      << a->windows.notice->message.value_or("");
  // Searches the raw bytes, not the parsed settings, so the password would be found wherever in
  // the file it stood.
  EXPECT_EQ(jvr_test::read_file(data_folder() / "downloads.json").find("proxy-Secret-1"),
            std::string::npos);
}

TEST_F(AppTest, AFailedFinalSaveIsReportedNotSwallowed) {
  // A folder in the list file's place makes the replacement fail.
  fs::create_directories(data_folder() / "downloads.json" / "in-the-way");
  auto a = make();
  const auto failure = a->shut_down();
  ASSERT_TRUE(failure.has_value());
  EXPECT_FALSE(failure->empty());
}

// The requests are all in the channel before the first tick. Their order matters: the same list
// query is refused before the switch goes on and answered after it.
TEST_F(AppTest, TickAnswersABurstOfRequestsInArrivalOrder) {
  auto a = make();
  auto [reply, answers] = jvr_ipc::make_channel<std::string>();
  Command off;
  off.query = "list";
  Command on;
  on.api = true;
  Command unknown;
  unknown.query = "stats \"now\"";
  Command remove;
  remove.action = "remove";
  remove.ids = {1, 99};
  Command exit;
  exit.exit = true;
  for (const Command& c : {off, on, off, unknown, remove})
    sender_->send(Incoming{c, reply});
  // The exit carries no reply channel, so six requests bring five answers.
  sender_->send(Incoming{exit, std::nullopt});
  // Added after the sending but before the first tick, so both the second list query and the
  // removal find download 1.
  a->list.items.push_back(item(1, "https://example.com/one.bin"));
  a->list.queues[0].items.push_back(1);

  // The answers after the first tell of changes: they come once the list is on disk.
  std::vector<std::string> lines;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // One tick isn't enough, as answers may be waiting for a save; the deadline keeps a lost answer
  // from hanging the test.
  while (lines.size() < 5 && std::chrono::steady_clock::now() < deadline) {
    a->tick(*context_);
    while (auto line = answers.try_recv())
      lines.push_back(*line);
    if (lines.size() < 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(lines[0])->code, "api-off");
  EXPECT_EQ(jvr_ipc::api::read<jvr_ipc::api::ApiAnswer>(lines[1])->api, true);
  const auto list = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(lines[2]);
  ASSERT_TRUE(list.has_value()) << lines[2];
  ASSERT_EQ(list->downloads.size(), 1u);
  EXPECT_EQ(list->downloads[0].status, "Queued");
  EXPECT_EQ(list->queues.at(0).ids, std::vector<std::uint64_t>{1});
  // Reading the JSON takes off one level of escaping; the backslashes still in the text belong to
  // the quoted query itself.
  EXPECT_EQ(jvr_ipc::api::read<jvr_ipc::api::ErrorAnswer>(lines[3])->error,
            "unknown query Some(\"stats \\\"now\\\"\")");
  const auto acted = jvr_ipc::api::read<jvr_ipc::api::ActAnswer>(lines[4]);
  ASSERT_TRUE(acted.has_value()) << lines[4];
  // Of the ids 1 and 99 the first is done and the second skipped with a reason, so one unknown id
  // doesn't stop the rest.
  EXPECT_EQ(acted->done, std::vector<std::uint64_t>{1});
  ASSERT_EQ(acted->skipped.size(), 1u);
  EXPECT_EQ(acted->skipped[0].why, "no such download");
  EXPECT_TRUE(a->list.items.empty());
  // The removal takes the id out of its queue too, or the queue would name a download that no
  // longer exists.
  EXPECT_TRUE(a->list.queues[0].items.empty());
  EXPECT_TRUE(a->frames.quitting);
  // Answered once on disk: the file already holds the changes the answers told of.
  const store::ListFile on_disk = saved();
  EXPECT_TRUE(on_disk.settings.automation_api);
  EXPECT_TRUE(on_disk.items.empty());
}

}  // namespace
}  // namespace skerrydownloadmanager::app
