// Downloads driven end to end through the channel of the real headless program: added, listed,
// paused, resumed, completed byte-exact and removed; resumed after a restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <nlohmann/json.hpp>
#include <ranges>

#include "headless_run.hpp"
#include "item_log.hpp"

namespace {

using namespace headless_run;
namespace api = jvr_ipc::api;

// 3 MiB, or 3145728 bytes. The same number sizes the served file, the `downloaded` count expected
// at the end and the pattern that the saved file is compared with, so the three cannot drift
// apart.
constexpr std::uint64_t kSize = 3 * 1024 * 1024;

// Finds the program through the ipc.json in its data folder and waits up to 30 seconds for the
// answer. A failed exchange marks the test as failed but does not end it; the caller then goes on
// with an empty line.
std::string ask(const fs::path& data, const jvr_ipc::Command& command) {
  auto line = jvr_ipc::exchange_at(data / "ipc.json", command, 30s);
  EXPECT_TRUE(line.has_value());
  return line.value_or("");
}

// An answer that cannot be read is recorded together with the raw line and replaced by a default
// ActAnswer, so callers may look at `done` and `skipped` without checking first.
api::ActAnswer act(const fs::path& data, const std::string& action,
                   std::vector<std::uint64_t> ids) {
  jvr_ipc::Command command;
  command.action = action;
  command.ids = std::move(ids);
  const std::string line = ask(data, command);
  auto answer = api::read<api::ActAnswer>(line);
  EXPECT_TRUE(answer.has_value()) << line;
  return answer ? *answer : api::ActAnswer{};
}

// The list once `done` holds for it, within a generous time; none when it never does.
std::optional<api::ListAnswer> list_when(const fs::path& data,
                                         const std::function<bool(const api::ListAnswer&)>& done) {
  // The steady clock keeps a change of the system's time from shortening or stretching the wait.
  // The deadline is looked at between polls only, so a poll begun just before it may still end the
  // wait with a list.
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (std::chrono::steady_clock::now() < deadline) {
    // A poll that gets no list counts as "not yet", and `done` is called only with a real list.
    if (auto list = list_now(data); list && done(*list)) return list;
    std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// False unless the list has exactly one row, so index 0 is read only when it exists. The tests
// rely on this: an empty list during start-up simply keeps list_when polling.
bool status_is(const api::ListAnswer& list, const char* status) {
  return list.downloads.size() == 1 && list.downloads[0].status == status;
}

// Points XDG_DATA_HOME into the test's own folder, so a deleted download lands in a trash the test
// can inspect and not in the user's. Two calls with the same `data` are two runs over one saved
// list.
std::unique_ptr<jvr_test::Child> run(const fs::path& data, const fs::path& downloads,
                                     const fs::path& xdg) {
  return start({"--data", data.string(), "--downloads", downloads.string()},
               clean_env({{"XDG_DATA_HOME", xdg.string()}}));
}

TEST(Downloading, AddedListedPausedResumedCompletedAndDeletedIntoTheTrash) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  SlowFile origin("/files/movie.bin", kSize);
  auto program = run(data, downloads, tmp / "xdg");
  ASSERT_TRUE(switch_api_on(data).has_value());

  add(data, origin.server.url("/files/movie.bin"));
  // Adding does not start anything here: the row waits as "Queued" until the explicit start below.
  auto listed = list_when(data, [](const auto& l) { return status_is(l, "Queued"); });
  ASSERT_TRUE(listed.has_value());
  const std::uint64_t id = listed->downloads[0].id;
  EXPECT_EQ(listed->downloads[0].url, origin.server.url("/files/movie.bin"));

  EXPECT_EQ(act(data, "start", {id}).done, std::vector<std::uint64_t>{id});
  // The status alone could be seen before any byte has arrived. Waiting for a count above 0 makes
  // sure the pause below interrupts a transfer that has something to keep.
  auto moving = list_when(data, [](const auto& l) {
    return status_is(l, "Downloading") && l.downloads[0].downloaded > 0;
  });
  ASSERT_TRUE(moving.has_value());
  EXPECT_EQ(moving->queues.at(0).ids, std::vector<std::uint64_t>{id});

  // An action that cannot apply is no failed exchange: the answer lists the id under `skipped`
  // with a reason. The size is asserted first because the next line reads element 0.
  const auto again = act(data, "start", {id});
  ASSERT_EQ(again.skipped.size(), 1u);
  EXPECT_EQ(again.skipped[0].why, "already running");
  // This has to be tried while the row is still running; after the pause the same delete would no
  // longer meet this reason.
  const auto running_delete = act(data, "delete", {id});
  ASSERT_EQ(running_delete.skipped.size(), 1u);
  EXPECT_EQ(running_delete.skipped[0].why, "running: pause it first");

  EXPECT_EQ(act(data, "pause", {id}).done, std::vector<std::uint64_t>{id});
  // The answer to "pause" is not taken as proof that the run is over, so the status is polled. The
  // saved list is then polled separately, as it is another view of the row and may change at
  // another moment.
  ASSERT_TRUE(list_when(data, [](const auto& l) { return status_is(l, "Stopped"); }));
  auto saved = saved_when(data, [](const store::ListFile& f) {
    return f.items.size() == 1 &&
           f.items[0].status == skerrydownloadmanager::model::Status::Stopped;
  });
  ASSERT_TRUE(saved.has_value());
  // Kept in a variable because the row that holds the path is deleted later, while the file checks
  // still need it.
  const fs::path dest = saved->items[0].dest;
  EXPECT_EQ(dest.parent_path(), downloads);

  // Full speed is allowed only now that the row is stopped. Earlier, the 3 MiB could have arrived
  // in full before the checks that need a running download.
  origin.slow = false;
  EXPECT_EQ(act(data, "start", {id}).done, std::vector<std::uint64_t>{id});
  auto complete = list_when(data, [](const auto& l) { return status_is(l, "Complete"); });
  ASSERT_TRUE(complete.has_value());
  EXPECT_EQ(complete->downloads[0].downloaded, kSize);
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both 3 MiB contents on a mismatch.
  EXPECT_TRUE(jvr_test::read_file(dest) == jvr_test::pattern_bytes(0, kSize));
  // The run after the pause went on from its state rather than from the start.
  EXPECT_TRUE(saved_when(data, [](const store::ListFile& f) {
    return f.items.size() == 1 &&
           f.items[0].status == skerrydownloadmanager::model::Status::Complete &&
           noted(f.items[0], "Resumed");
  }));

  // Deleting a finished row moves its file: the next checks want it gone from `dest` and present,
  // byte for byte, in the trash.
  EXPECT_EQ(act(data, "delete", {id}).done, std::vector<std::uint64_t>{id});
  ASSERT_TRUE(list_when(data, [](const auto& l) { return l.downloads.empty(); }));
  EXPECT_FALSE(fs::exists(dest));
  const fs::path trashed = tmp / "xdg" / "Trash" / "files" / dest.filename();
  EXPECT_TRUE(jvr_test::read_file(trashed) == jvr_test::pattern_bytes(0, kSize));
  // The info file carries the trashed file's whole name plus a suffix, so movie.bin is described
  // by movie.bin.trashinfo.
  const std::string info = jvr_test::read_file(tmp / "xdg" / "Trash" / "info" /
                                               (dest.filename().string() + ".trashinfo"));
  // Only the start is compared since the date differs on each run. The path is expected exactly as
  // written, which holds as long as it has no characters that a trash info file percent-encodes.
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + dest.string() + "\nDeletionDate=")) << info;
  EXPECT_TRUE(saved_when(data, [](const store::ListFile& f) { return f.items.empty(); }));

  // SIGTERM is expected to lead to an orderly exit with status 0, not to death by the signal.
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

TEST(Downloading, ARestartInTheMiddleResumesFromTheStateFile) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  SlowFile origin("/big.bin", kSize);
  // Declared outside the block because both must outlive the first program: the second run is
  // addressed by the same id and must finish the same file.
  std::uint64_t id = 0;
  fs::path dest;
  {
    auto program = run(data, downloads, tmp / "xdg");
    ASSERT_TRUE(switch_api_on(data).has_value());
    add(data, origin.server.url("/big.bin"));
    auto listed = list_when(data, [](const auto& l) { return l.downloads.size() == 1; });
    ASSERT_TRUE(listed.has_value());
    id = listed->downloads[0].id;
    dest = listed->downloads[0].path;
    act(data, "start", {id});
    // Stopped once a state to resume from is on disk.
    ASSERT_TRUE(list_when(data, [&](const auto& l) {
      // Bytes on the move do not yet mean that a state has been written, so the file beside the
      // destination is awaited too: for big.bin that is big.bin.jvr.json.
      return status_is(l, "Downloading") && l.downloads[0].downloaded > 0 &&
             fs::exists(dest.string() + ".jvr.json");
    }));
    // No pause comes first: the program is ended in the middle of the transfer. Waiting for its
    // exit keeps two programs from working on the same data folder at once.
    program->kill(SIGTERM);
    ASSERT_EQ(program->wait(kGenerous), 0);
  }
  origin.slow = false;
  auto program = run(data, downloads, tmp / "xdg");
  ASSERT_TRUE(switch_api_on(data).has_value());
  // After the restart the interrupted row is "Stopped" and does not go on by itself; it takes a
  // start with the id from the first run.
  ASSERT_TRUE(list_when(data, [](const auto& l) { return status_is(l, "Stopped"); }));
  EXPECT_EQ(act(data, "start", {id}).done, std::vector<std::uint64_t>{id});
  ASSERT_TRUE(list_when(data, [](const auto& l) { return status_is(l, "Complete"); }));
  EXPECT_TRUE(jvr_test::read_file(dest) == jvr_test::pattern_bytes(0, kSize));
  // Equal bytes would also come from a download begun afresh. The "Resumed" note in the row's log
  // is what tells the two apart.
  EXPECT_TRUE(saved_when(data, [](const store::ListFile& f) {
    return f.items.size() == 1 && noted(f.items[0], "Resumed");
  }));
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// A server that sends only whole files: once the row knows it, the next start asks once, from
// the first byte, instead of trying the parts the stopped run left.
TEST(Downloading, ARowKnownWithoutRangesStartsOverWithOneWholeRequest) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  jvr_test::HttpServer server;
  // Atomic because the server's handler reads it while the test changes it.
  std::atomic<bool> slow{true};
  server.on("/whole.bin", [&slow](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file{.body = jvr_test::Body::pattern(kSize), .accept_ranges = false};
    // At 64 KiB per second the 3 MiB would take 48 seconds, which leaves time to learn about the
    // missing ranges and to pause.
    if (slow) file.delivery.bytes_per_second = 64 * 1024;
    return jvr_test::file_response(file, request);
  });
  auto program = run(data, downloads, tmp / "xdg");
  ASSERT_TRUE(switch_api_on(data).has_value());
  add(data, server.url("/whole.bin"));
  auto listed = list_when(data, [](const auto& l) { return l.downloads.size() == 1; });
  ASSERT_TRUE(listed.has_value());
  const std::uint64_t id = listed->downloads[0].id;
  act(data, "start", {id});
  // Pausing earlier could leave a row that does not yet know the server lacks ranges, and the next
  // start would then be a different case. The count above 0 makes sure there are partial bytes to
  // give up.
  ASSERT_TRUE(saved_when(data, [](const store::ListFile& f) {
    return f.items.size() == 1 && f.items[0].resumable == false && f.items[0].downloaded > 0;
  }));
  EXPECT_EQ(act(data, "pause", {id}).done, std::vector<std::uint64_t>{id});
  auto stopped = saved_when(data, [](const store::ListFile& f) {
    return f.items.size() == 1 &&
           f.items[0].status == skerrydownloadmanager::model::Status::Stopped;
  });
  ASSERT_TRUE(stopped.has_value());
  const fs::path dest = stopped->items[0].dest;
  // Taken after the row has stopped, so the requests of the first run are left out of the
  // comparison below.
  const std::size_t before = server.requests().size();

  slow = false;
  EXPECT_EQ(act(data, "start", {id}).done, std::vector<std::uint64_t>{id});
  ASSERT_TRUE(list_when(data, [](const auto& l) { return status_is(l, "Complete"); }));
  EXPECT_TRUE(jvr_test::read_file(dest) == jvr_test::pattern_bytes(0, kSize));
  std::vector<std::string> asked;
  for (const auto& request : server.requests() | std::views::drop(before)) {
    // A request without a Range header is noted as "whole", any other by the header's value.
    // Comparing with a single "whole" therefore checks both the number of requests and their form.
    asked.push_back(request.headers.get("Range").value_or("whole"));
  }
  EXPECT_EQ(asked, std::vector<std::string>{"whole"});
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// Downloads the limit stopped wait for it as "Queued", also once their runs have ended.
TEST(Downloading, RowsTheDownloadLimitStoppedStayQueuedAfterTheirRunsEnd) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  fs::create_directories(downloads);
  {
    // This run exists only to have the program write a downloads.json of its own, which is then
    // edited. The edit waits for the exit so that the program cannot write over it.
    auto first = run(data, downloads, tmp / "xdg");
    ASSERT_TRUE(switch_api_on(data).has_value());
    first->kill(SIGTERM);
    ASSERT_EQ(first->wait(kGenerous), 0);
  }
  auto json = nlohmann::json::parse(jvr_test::read_file(data / "downloads.json"));
  json["settings"]["limits_on"] = true;
  json["settings"]["limits_mb"] = 1;
  json["settings"]["limits_hours"] = 1;
  json["settings"]["limits_warn"] = false;
  jvr_test::write_file(data / "downloads.json", json.dump(2));
  // With the old file gone, an ipc.json found from here on comes from the second run.
  fs::remove(data / "ipc.json");

  // At 64 MiB the file is far larger than the limit of 1 set above, so the limit is reached long
  // before the download could complete.
  SlowFile origin("/files/big.bin", 64 * 1024 * 1024, 256 * 1024);
  auto program = run(data, downloads, tmp / "xdg");
  ASSERT_TRUE(switch_api_on(data).has_value());
  add(data, origin.server.url("/files/big.bin"));
  auto listed = list_when(data, [](const auto& l) { return l.downloads.size() == 1; });
  ASSERT_TRUE(listed.has_value());
  const std::uint64_t id = listed->downloads[0].id;
  EXPECT_EQ(act(data, "start", {id}).done, std::vector<std::uint64_t>{id});

  // The run's end is noted in the row's log; the row still waits for the limit then.
  auto ended = saved_when(data, [](const store::ListFile& f) {
    // This looks for the word in the row's log, not for its status: the log says "Stopped" while
    // the status checked next is Queued.
    return f.items.size() == 1 && noted(f.items[0], "Stopped");
  });
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->items[0].status, skerrydownloadmanager::model::Status::Queued);
  // At least 1048576 bytes, the 1 of `limits_mb` counted as 1 MiB. More is accepted, since bytes
  // may still arrive before the run has ended.
  EXPECT_GE(ended->items[0].downloaded, 1024u * 1024u);
  EXPECT_TRUE(list_when(data, [](const auto& l) { return status_is(l, "Queued"); }));

  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

}  // namespace
