// Headless mode, run as the real program against a data folder of its own.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <thread>

#include "headless_run.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/child.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace {

namespace fs = std::filesystem;
namespace store = skerrydownloadmanager::store;
using namespace std::chrono_literals;

using namespace headless_run;

// The four ways to end the program go through the same checks: exit status, printed sentence,
// saved list and log. A temporary folder made inside the loop gives each case its own list and
// ipc.json, so nothing left by one case can satisfy the next.
TEST(Headless, AnswersOnTheChannelAndStopsInOrderOnEachStopSignal) {
  struct Case {
    const char* what;
    int signal;  // 0: the outside exit command
  };
  const Case cases[] = {{"Ctrl+C", SIGINT},
                        {"service manager", SIGTERM},
                        {"closed terminal", SIGHUP},
                        {"exit command", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jvr_test::TempDir tmp;
    const fs::path data = tmp / "data";
    auto program = start({"--data", data.string()});
    // The program writes ipc.json some time after it is started, so its mode can be read only once
    // the file has appeared.
    ASSERT_TRUE(appears(data / "ipc.json"));
    // The mask leaves the nine permission bits, and the comparison is an equality: 0600 passes,
    // while 0640 or 0644 would fail.
    EXPECT_EQ(fs::status(data / "ipc.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    const auto api = switch_api_on(data);
    ASSERT_TRUE(api.has_value());
    EXPECT_TRUE(api->api);
    add(data, "https://example.com/files/report.pdf");

    // 0 is free to mark the command case, since signal 0 delivers nothing to a process.
    if (c.signal) {
      program->kill(c.signal);
    } else {
      jvr_ipc::Command exit;
      exit.exit = true;
      ASSERT_TRUE(jvr_ipc::send_at(data / "ipc.json", exit).has_value());
    }
    // The list and the log are read after the process has ended, so they show what the stop itself
    // wrote and no save can still be under way.
    EXPECT_EQ(program->wait(kGenerous), 0);
    EXPECT_NE(program->read_all().find("Stopping: the list is saved.\n"), std::string::npos);

    const auto list = list_of(data);
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->items.size(), 1u);
    EXPECT_EQ(list->items[0].url.str(), "https://example.com/files/report.pdf");
    // A queue refers to its downloads by id. Comparing the whole vector also catches an id listed
    // twice or a stray one.
    EXPECT_EQ(list->queues.at(0).items, std::vector<std::uint64_t>{list->items[0].id});
    EXPECT_TRUE(list->settings.automation_api);
    // What headless mode turns off for itself stays the user's choice on disk.
    EXPECT_TRUE(list->settings.show_complete);
    EXPECT_TRUE(list->settings.show_start_dialog);
    EXPECT_FALSE(list->settings.language_asked);

    const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
    EXPECT_TRUE(std::regex_search(
        log, std::regex(" INFO +main skerrydownloadmanager::headless: Skerry Download Manager ")))
        << log;
    EXPECT_NE(log.find("stopping: the list is saved\n"), std::string::npos) << log;
  }
}

// A list file the program could not use is told at the start; one it must keep as it was (a
// newer program's) makes the stop say that the list was not saved.
TEST(Headless, AListItCannotUseIsToldAndItsRefusedSaveFailsTheStop) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data);
  // The text breaks off after "next_id":, so it is not valid JSON, while the copy beside it is
  // whole. The start has to notice the damage and fall back to the copy.
  jvr_test::write_file(data / "downloads.json", R"({"version": 2, "next_id": )");
  jvr_test::write_file(data / "downloads.json.bak", R"({"version": 2, "next_id": 9, "items": []})");
  auto recovered = start({"--data", data.string()});
  // An answer on the channel shows that the start is over. A signal sent earlier could arrive
  // before the list was loaded and the message printed.
  ASSERT_TRUE(switch_api_on(data).has_value());
  recovered->kill(SIGINT);
  EXPECT_EQ(recovered->wait(kGenerous), 0);
  const std::string told = recovered->read_all();
  EXPECT_NE(told.find("downloads.json was damaged ("), std::string::npos) << told;
  // The message is checked in two pieces, so the reason given between the parentheses may change
  // its wording.
  EXPECT_NE(told.find("; the list was loaded from its copy downloads.json.bak.\n"),
            std::string::npos)
      << told;
  const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
  // The thread column widens to the longest name logged so far.
  EXPECT_TRUE(std::regex_search(
      log,
      std::regex(" WARN +main skerrydownloadmanager::headless: list: downloads.json was damaged")))
      << log;

  // This text is valid JSON, so it is the version, 3 instead of the 2 used above, that the program
  // turns down. The "later" field stands for data it doesn't know and would lose by writing the
  // list anew.
  const std::string newer = R"({"version": 3, "next_id": 4, "items": [], "later": true})";
  // The first program was waited for above, so it can't write over this file any more.
  jvr_test::write_file(data / "downloads.json", newer);
  auto kept = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  kept->kill(SIGINT);
  EXPECT_EQ(kept->wait(kGenerous), 1);
  const std::string stop = kept->read_all();
  EXPECT_NE(stop.find("Stopping: the download list could not be saved: the download list was "
                      "saved by a newer version"),
            std::string::npos)
      << stop;
  // A failed save must not be followed by the sentence of a good one, which a caller searching the
  // output would take for success.
  EXPECT_EQ(stop.find("the list is saved"), std::string::npos) << stop;
  // Byte for byte, so even a rewrite with the same meaning but other spacing or field order fails.
  EXPECT_EQ(jvr_test::read_file(data / "downloads.json"), newer);
}

// The list answer tells the free space of the downloads' disk once it has been measured; the
// first answer starts the measurement and has none yet.
TEST(Headless, TheListAnswerTellsTheDownloadFoldersFreeSpace) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "downloads";
  auto program = start({"--data", data.string(), "--downloads", downloads.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  jvr_ipc::Command list;
  list.query = "list";
  std::optional<std::uint64_t> free;
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  // The measurement may finish between any two questions, so the question is repeated until an
  // answer carries a value. Only the first answer (asked == 0) has to come without one; a later
  // one may have it or not.
  for (int asked = 0; !free && std::chrono::steady_clock::now() < deadline; ++asked) {
    const auto line = jvr_ipc::exchange_at(data / "ipc.json", list, 30s);
    ASSERT_TRUE(line.has_value());
    const auto answer = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(*line);
    ASSERT_TRUE(answer.has_value()) << *line;
    if (asked == 0) {
      EXPECT_FALSE(answer->free) << "measured before it was asked for";
    }
    free = answer->free;
    if (!free) std::this_thread::sleep_for(100ms);
  }
  // The loop also ends at the deadline; this tells the two ends apart before the value is read.
  ASSERT_TRUE(free.has_value());
  EXPECT_GT(*free, 0u);
  program->kill(SIGINT);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// An add answered with its id is in the list file when the answer arrives, so that a crash
// right after it loses nothing the caller was told of.
TEST(Headless, AnAnsweredAddIsOnDiskWhenTheAnswerArrives) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto program = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    jvr_ipc::Command add;
    add.action = "add";
    add.url = "http://127.0.0.1:9/file" + std::to_string(i) + ".bin";
    add.later = true;
    const auto line = jvr_ipc::exchange_at(data / "ipc.json", add, 30s);
    ASSERT_TRUE(line.has_value());
    const auto answer = jvr_ipc::api::read<jvr_ipc::api::AddAnswer>(*line);
    ASSERT_TRUE(answer.has_value() && answer->id) << *line;
    // The file is read once, with no waiting or second try: polling here would let a save that
    // comes after the answer pass unnoticed.
    const auto list = list_of(data);
    ASSERT_TRUE(list.has_value());
    EXPECT_NE(std::ranges::find(list->items, *answer->id, &skerrydownloadmanager::model::Item::id),
              list->items.end());
  }
  program->kill(SIGKILL);
  program->wait(kGenerous);
}

// The first program must have answered before the second starts. Otherwise the two would race for
// the folder and the refused one could be the first.
TEST(Headless, ASecondStartOnTheSameDataFolderIsRefused) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto first = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());

  // The folder is given as --data=PATH here and as two arguments above, so both spellings have to
  // lead to the same folder.
  auto second = start({"--data=" + data.string()});
  EXPECT_EQ(second->wait(kGenerous), 1);
  EXPECT_EQ(second->read_all(),
            "Another Skerry Download Manager uses the data folder " + data.string() + ".\n");

  // The first one is unharmed.
  EXPECT_TRUE(switch_api_on(data).has_value());
  first->kill(SIGINT);
  EXPECT_EQ(first->wait(kGenerous), 0);
}

TEST(Headless, RefusesToStartWithUnusableSettings) {
  jvr_test::TempDir tmp;
  // A regular file in the middle of a path makes a folder below it impossible, even for root, whom
  // permission bits would not stop.
  jvr_test::write_file(tmp / "a-file", "x");
  // `says` is the beginning of the output; where it ends in "can't be used: ", the system's reason
  // may follow in any wording.
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string says;
  };
  const std::string data = (tmp / "data").string();
  // 70000 is above 65535, the highest port. In the second case the environment holds a usable
  // 8000, yet the message must name 0: the option is taken first, and a bad option does not fall
  // back to the environment.
  const Case cases[] = {
      {{"--data", data, "--port", "70000"}, {}, "Not a port: 70000\n"},
      {{"--data", data, "--port=0"}, {{"JVR_REMOTE_PORT", "8000"}}, "Not a port: 0\n"},
      {{"--data", data}, {{"JVR_REMOTE_PORT", "http"}}, "Not a port: http\n"},
      {{"--data", data, "--downloads", (tmp / "a-file" / "sub").string()},
       {},
       "The downloads folder " + (tmp / "a-file" / "sub").string() + " can't be used: "},
      {{"--data", (tmp / "a-file" / "data").string()},
       {},
       "The data folder " + (tmp / "a-file" / "data").string() + " can't be used: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto program = start(c.args, clean_env(c.env));
    EXPECT_EQ(program->wait(kGenerous), 1);
    EXPECT_TRUE(program->read_all().starts_with(c.says));
  }
}

TEST(Headless, DataFolderFromTheOptionBeforeTheEnvironment) {
  jvr_test::TempDir tmp;
  auto program = start({"--data", (tmp / "given").string()},
                       clean_env({{"JVR_DATA_DIR", (tmp / "env").string()}}));
  ASSERT_TRUE(switch_api_on(tmp / "given").has_value());
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  // This has to come before the second start, which uses that folder. Its absence shows that the
  // environment's folder was not even created while the option was given.
  EXPECT_FALSE(fs::exists(tmp / "env"));

  auto from_env = start({}, clean_env({{"JVR_DATA_DIR", (tmp / "env").string()}}));
  ASSERT_TRUE(switch_api_on(tmp / "env").has_value());
  from_env->kill(SIGTERM);
  EXPECT_EQ(from_env->wait(kGenerous), 0);
}

TEST(Headless, AKillAtAnyMomentNeverLeavesAnUnreadableList) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  // A fixed seed gives the same burst sizes in every run with the same standard library, so a
  // failing round can be repeated.
  std::mt19937 random(20261216);
  int added = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // SIGKILL gives the program no chance to clean up, so its ipc.json may remain and be mistaken
    // for that of the next start. In the first round there is nothing to remove, which is not an
    // error.
    fs::remove(data / "ipc.json");
    auto program = start({"--data", data.string()});
    ASSERT_TRUE(switch_api_on(data).has_value());
    // Both ends are included: with 0 the kill comes right after the start, with no add at all.
    const int burst = std::uniform_int_distribution<int>(0, 40)(random);
    // The pause follows every tenth add: a burst of 25 sleeps twice, 0.6 s in all, and one of 40
    // four times, 1.2 s, which is longer than the spacing of the saves.
    for (int i = 0; i < burst; ++i) {
      add(data, "https://example.com/r" + std::to_string(round) + "/f" + std::to_string(i));
      ++added;
      // Some rounds also cross the one-second spacing of the background saves.
      if (i % 10 == 9) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    program->kill(SIGKILL);
    program->wait(kGenerous);
    // A kill before the first save may leave no list, and that is allowed. A list that is there
    // must be readable.
    if (fs::exists(data / "downloads.json")) {
      ASSERT_TRUE(list_of(data).has_value());
    }
  }
  // No start found a broken list to set aside.
  for (const auto& entry : fs::directory_iterator(data)) {
    EXPECT_EQ(entry.path().filename().string().find(".corrupt-"), std::string::npos);
  }
  // If all the bursts were empty, the kills would have interrupted no adds and the checks above
  // would prove little.
  EXPECT_GT(added, 0);
}

TEST(Headless, ChangesReachTheDiskWhileItRunsAndSurviveAKill) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto program = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  add(data, "https://example.com/kept/while-running.iso");

  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  bool saved = false;
  while (!saved && std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(data / "downloads.json")) {
      const auto list = list_of(data);
      // A list saved before the add exists too but is empty, so the file's presence alone is not
      // enough.
      saved = list && list->items.size() == 1;
    }
    if (!saved) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(saved);
  // SIGKILL can't be caught, so no save at the stop can help: what the next start shows was on
  // disk while the program ran.
  program->kill(SIGKILL);
  program->wait(kGenerous);

  fs::remove(data / "ipc.json");
  auto again = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  jvr_ipc::Command list;
  list.query = "list";
  // The running program is asked instead of the file, which shows that it has loaded the download
  // and not merely left it on disk.
  const auto line = jvr_ipc::exchange_at(data / "ipc.json", list, 10s);
  ASSERT_TRUE(line.has_value());
  const auto answer = jvr_ipc::api::read<jvr_ipc::api::ListAnswer>(*line);
  ASSERT_TRUE(answer.has_value()) << *line;
  ASSERT_EQ(answer->downloads.size(), 1u);
  EXPECT_EQ(answer->downloads[0].url, "https://example.com/kept/while-running.iso");
  EXPECT_EQ(answer->downloads[0].status, "Queued");
  again->kill(SIGINT);
  EXPECT_EQ(again->wait(kGenerous), 0);
}

TEST(Headless, AListWithOneQueueKeepsItAndGainsTheMissingBuiltIn) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  auto first = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());
  add(data, "https://example.com/files/mine.iso");
  first->kill(SIGINT);
  // The program must have ended before the file is edited, or its last save would overwrite the
  // edit.
  ASSERT_EQ(first->wait(kGenerous), 0);
  // The user's own single queue, holding the download.
  auto json = nlohmann::json::parse(jvr_test::read_file(data / "downloads.json"));
  ASSERT_EQ(json["queues"].size(), 2u);
  const std::uint64_t id = json["items"].at(0)["id"];
  // Copying a queue the program wrote keeps its other fields valid; just the name and the items
  // are replaced.
  nlohmann::json mine = json["queues"][0];
  mine["name"] = "My own queue";
  mine["items"] = {id};
  json["queues"] = nlohmann::json::array({mine});
  jvr_test::write_file(data / "downloads.json", json.dump(2));

  fs::remove(data / "ipc.json");
  auto again = start({"--data", data.string()});
  ASSERT_TRUE(switch_api_on(data).has_value());  // answers, so it has taken the list in
  again->kill(SIGINT);
  ASSERT_EQ(again->wait(kGenerous), 0);
  const auto list = list_of(data);
  ASSERT_TRUE(list.has_value());
  // The order matters as well: the user's queue stays first and the added one comes after it.
  ASSERT_EQ(list->queues.size(), 2u);
  EXPECT_EQ(list->queues[0].name, "My own queue");
  EXPECT_EQ(list->queues[0].items, std::vector<std::uint64_t>{id});
  EXPECT_EQ(list->queues[1].name, "Synchronization queue");
  EXPECT_TRUE(list->queues[1].sync);
}

TEST(Headless, LogLevelsComeFromJvrLogWhenItParses) {
  struct Case {
    const char* jvr_log;  // nullptr: unset
    bool start_line;
  };
  // "loud" is no level, so the whole value is dropped, the valid "warn" before it included, and
  // the start line appears as if nothing were set. In the last case the entry for one target lets
  // its info lines through although the rest is held to errors.
  const Case cases[] = {{nullptr, true},
                        {"warn", false},
                        {"warn,jvr=loud", true},
                        {"error,skerrydownloadmanager::headless=info", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jvr_log ? c.jvr_log : "<unset>");
    jvr_test::TempDir tmp;
    const fs::path data = tmp / "data";
    std::map<std::string, std::string> env;
    if (c.jvr_log) env["JVR_LOG"] = c.jvr_log;
    auto program = start({"--data", data.string()}, clean_env(env));
    ASSERT_TRUE(switch_api_on(data).has_value());
    program->kill(SIGINT);
    ASSERT_EQ(program->wait(kGenerous), 0);
    const std::string log = jvr_test::read_file(data / "logs" / "jvr.log");
    // Compared as two truths, so a line that appears where it should be hidden fails just as a
    // missing one does.
    EXPECT_EQ(log.find("starting without a window") != std::string::npos, c.start_line) << log;
  }
}

}  // namespace

// A sign-in the list holds sealed moves into the keychain after the start without any change
// of the user's: the list then keeps only its reference.
TEST(Headless, SignInsOfTheListMoveIntoTheKeychainAfterTheStart) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  fs::create_directories(data);
  jvr_test::write_file(data / "downloads.json", R"({"version": 2, "next_id": 1, "items": [],
    "settings": {"proxy_host": "proxy.example", "proxy_port": "3128", "proxy_user": "anna",
    "proxy_pass": "proxy-Secret-1"}})");
  auto program = start(
      {"--data", data.string()},
      clean_env({{"JVR_DATA_DIR", data.string()}, {"JVR_TEST_SEAL_DIR", (tmp / "seal").string()}}));
  // Nothing is asked of it: the keychain's confirmation alone makes it save again.
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  std::string text;
  while (std::chrono::steady_clock::now() < deadline) {
    // The text is taken while the program runs, and the checks below use this copy, so a save made
    // at the stop can't count.
    text = jvr_test::read_file(data / "downloads.json");
    if (text.find("keychain:") != std::string::npos) break;
    std::this_thread::sleep_for(50ms);
  }
  // The loop stops at "keychain:" anywhere in the file; this asks that it begins the password's
  // own value and leaves the rest of the reference open.
  EXPECT_NE(text.find(R"("proxy_pass": "keychain:)"), std::string::npos) << text;
  EXPECT_EQ(text.find("proxy-Secret-1"), std::string::npos);
  program->kill(SIGINT);
  EXPECT_EQ(program->wait(kGenerous), 0);
}
