// Many downloads at once within the program's limit of open files: rows that do not fit wait and
// start as others end, and descriptors that run out in the middle of downloads fail those
// downloads with their sentence, never the program; resumed, they finish byte-exact.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "headless_run.hpp"
#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "jvr_test/temp_dir.hpp"

// Named: a batch of the tests' sources is one translation unit.
namespace open_files_test {

namespace fs = std::filesystem;
namespace api = jvr_ipc::api;
using namespace std::chrono_literals;

constexpr const char* kOutOfFiles =
    "too many files are open at once; resume it when fewer downloads run";

rlim_t hard_limit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  return files.rlim_max;
}

// Open files of another process, as its limits file says: {soft, hard}.
std::pair<rlim_t, rlim_t> limits_of(pid_t pid) {
  rlimit files{};
  ::prlimit(pid, RLIMIT_NOFILE, nullptr, &files);
  return {files.rlim_cur, files.rlim_max};
}

std::size_t open_files_of(pid_t pid) {
  std::error_code ec;
  const fs::directory_iterator listing("/proc/" + std::to_string(pid) + "/fd", ec);
  return ec ? 0 : static_cast<std::size_t>(std::distance(listing, fs::directory_iterator()));
}

// One site of `rows` files, each its own bytes, served at `rate` a connection.
struct Site {
  jvr_test::TempDir tmp;
  std::vector<std::string> bodies;
  std::unique_ptr<jvr_test::Nginx> nginx;

  Site(std::size_t rows, std::uint64_t size, const std::string& rate) {
    const fs::path web = tmp / "web";
    fs::create_directories(web);
    for (std::size_t i = 0; i < rows; ++i) {
      bodies.push_back(jvr_test::pattern_bytes(i * 7919, size));
      jvr_test::write_file(web / name(i), bodies.back());
    }
    nginx = std::make_unique<jvr_test::Nginx>(jvr_test::Nginx::Options{
        .root = web, .server_extra = "limit_rate " + rate + ";", .workers = 2});
  }
  static std::string name(std::size_t i) { return "f" + std::to_string(i) + ".bin"; }
};

// The headless program under a limit of open files (soft and hard: it raises the soft one to
// the hard one itself), its rows queued, not started.
struct Program {
  fs::path data;
  fs::path downloads;
  std::unique_ptr<jvr_test::Child> child;

  Program(const fs::path& folder, rlim_t limit) : data(folder / "data"), downloads(folder / "dl") {
    std::map<std::string, std::string> env;
    headless_run::home_beside(data, env);
    child = std::make_unique<jvr_test::Child>(
        "/bin/sh",
        std::vector<std::string>{
            "-c",
            "ulimit -n \"$1\" && exec \"$0\" --headless --data \"$2\" --downloads \"$3\" 2>&1",
            JVR_APP_PROGRAM, std::to_string(limit), data.string(), downloads.string()},
        headless_run::clean_env(env));
  }

  std::vector<std::uint64_t> add(const Site& site, std::size_t rows) {
    for (std::size_t i = 0; i < rows; ++i)
      headless_run::add(data, site.nginx->url("/" + Site::name(i)));
    std::vector<std::uint64_t> ids;
    if (auto list = headless_run::list_now(data))
      for (const auto& row : list->downloads)
        ids.push_back(row.id);
    return ids;
  }

  std::optional<api::ActAnswer> start(const std::vector<std::uint64_t>& ids) {
    jvr_ipc::Command command;
    command.action = "start";
    command.ids = ids;
    const auto line = jvr_ipc::exchange_at(data / "ipc.json", command, 60s);
    if (!line) return std::nullopt;
    auto answer = api::read<api::ActAnswer>(*line);
    if (!answer) return std::nullopt;
    return std::move(*answer);
  }

  // Polls the list until every row has ended; none when the program stops answering.
  std::optional<api::ListAnswer> all_ended(std::size_t rows) {
    const auto deadline = std::chrono::steady_clock::now() + 10 * headless_run::kGenerous;
    while (std::chrono::steady_clock::now() < deadline) {
      auto list = headless_run::list_now(data);
      if (!list) return std::nullopt;
      const bool ended = list->downloads.size() == rows &&
                         std::ranges::none_of(list->downloads, [](const api::DownloadInfo& row) {
                           return row.status == "Downloading" || row.status == "Queued";
                         });
      if (ended) return list;
      std::this_thread::sleep_for(200ms);
    }
    return std::nullopt;
  }

  std::string output() { return child->read_all(5s); }
};

std::map<std::string, std::size_t> statuses(const api::ListAnswer& list) {
  std::map<std::string, std::size_t> seen;
  for (const auto& row : list.downloads)
    ++seen[row.status + (row.error ? ": " + *row.error : "")];
  return seen;
}

void expect_byte_exact(const Site& site, const Program& program, std::size_t rows) {
  for (std::size_t i = 0; i < rows; ++i) {
    const fs::path file = program.downloads / Site::name(i);
    ASSERT_TRUE(fs::exists(file)) << file;
    ASSERT_EQ(jvr_test::read_file(file), site.bodies[i]) << file;
  }
}

struct ManyCase {
  const char* name;
  std::size_t rows;
  std::uint64_t size;
  rlim_t limit;  // 0: the hard limit the test was given
};

class ManyAtOnce : public ::testing::TestWithParam<ManyCase> {};

TEST_P(ManyAtOnce, EveryRowStartedAtOnceEndsCompleteAndTheProgramAnswersThroughout) {
  if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "needs nginx";
  const ManyCase& c = GetParam();
  const rlim_t limit = c.limit != 0 ? std::min(c.limit, hard_limit()) : hard_limit();
  Site site(c.rows, c.size, "256k");
  ASSERT_TRUE(site.nginx->up()) << site.nginx->errors();
  Program program(site.tmp.path(), limit);
  ASSERT_TRUE(headless_run::switch_api_on(program.data)) << program.output();
  EXPECT_EQ(limits_of(program.child->pid()), std::make_pair(limit, limit));
  const auto ids = program.add(site, c.rows);
  ASSERT_EQ(ids.size(), c.rows);

  const auto started = program.start(ids);
  ASSERT_TRUE(started.has_value()) << program.output();
  EXPECT_EQ(started->done.size(), c.rows);
  const auto ended = program.all_ended(c.rows);
  ASSERT_TRUE(ended.has_value()) << program.output();
  EXPECT_EQ(statuses(*ended), (std::map<std::string, std::size_t>{{"Complete", c.rows}}));
  expect_byte_exact(site, program, c.rows);
  program.child->kill(SIGTERM);
  EXPECT_EQ(program.child->wait(headless_run::kGenerous), 0) << program.output();
}

// 120 rows of 8 connections need about three times what a desktop session's 1,024 allow.
INSTANTIATE_TEST_SUITE_P(HeadlessOpenFiles, ManyAtOnce,
                         ::testing::Values(ManyCase{"AtADesktopLimit", 120, 1024 * 1024, 1024},
                                           ManyCase{"ThousandAtTheHardLimit", 1000, 256 * 1024, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeadlessOpenFiles, DescriptorsRunningOutMidwayFailThoseDownloadsTheyResumeByteExact) {
  if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "needs nginx";
  constexpr std::size_t kRows = 24;
  // Slow enough that every row still runs when the limit falls.
  Site site(kRows, 2 * 1024 * 1024, "16k");
  ASSERT_TRUE(site.nginx->up()) << site.nginx->errors();
  Program program(site.tmp.path(), std::min<rlim_t>(hard_limit(), 4096));
  ASSERT_TRUE(headless_run::switch_api_on(program.data)) << program.output();
  const auto ids = program.add(site, kRows);
  ASSERT_EQ(ids.size(), kRows);
  ASSERT_TRUE(program.start(ids).has_value());
  const pid_t pid = program.child->pid();
  // Every row's connections are open once the files in use stop growing.
  std::size_t open = 0;
  for (std::size_t seen = 0; open == 0 || seen != open;) {
    seen = open;
    std::this_thread::sleep_for(500ms);
    open = open_files_of(pid);
  }

  // The soft limit just above what is open: the next state saves and connections find none.
  const auto [soft, hard] = limits_of(pid);
  const rlimit short_of{static_cast<rlim_t>(open + 2), hard};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &short_of, nullptr), 0);
  std::optional<api::ListAnswer> told;
  const auto deadline = std::chrono::steady_clock::now() + headless_run::kGenerous;
  while (!told && std::chrono::steady_clock::now() < deadline) {
    // At the limit the channel itself may find no descriptor for the asker: the program
    // answers again once the downloads that failed gave theirs back.
    auto list = headless_run::list_now(program.data);
    ASSERT_FALSE(program.child->wait(0ms).has_value())
        << "the program ended while short of files:\n"
        << program.output();
    if (!list) continue;
    if (std::ranges::any_of(list->downloads,
                            [](const auto& row) { return row.error == kOutOfFiles; }))
      told = std::move(list);
  }
  const rlimit again{soft, hard};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &again, nullptr), 0);
  ASSERT_TRUE(told.has_value()) << "no download was told it ran out of files";

  auto ended = program.all_ended(kRows);
  ASSERT_TRUE(ended.has_value()) << program.output();
  std::vector<std::uint64_t> failed;
  for (const auto& row : ended->downloads) {
    if (row.status == "Complete") continue;
    EXPECT_EQ(row.status, "Error");
    EXPECT_EQ(row.error, kOutOfFiles);
    failed.push_back(row.id);
  }
  EXPECT_FALSE(failed.empty());
  ASSERT_TRUE(program.start(failed).has_value());
  ended = program.all_ended(kRows);
  ASSERT_TRUE(ended.has_value()) << program.output();
  EXPECT_EQ(statuses(*ended), (std::map<std::string, std::size_t>{{"Complete", kRows}}));
  expect_byte_exact(site, program, kRows);
  program.child->kill(SIGTERM);
  EXPECT_EQ(program.child->wait(headless_run::kGenerous), 0) << program.output();
}

// Every program of the build raises its soft limit to the hard one at start. The programs are
// those of the build's program folder, so that a new one fails here until it does or is named
// with why not.
TEST(HeadlessOpenFiles, EveryProgramRaisesItsSoftLimitToTheHardOne) {
  const rlim_t hard = hard_limit();
  if (hard <= 64) GTEST_SKIP() << "the hard limit leaves nothing to raise";
  jvr_test::HttpServer server;
  jvr_test::FileResource slow;
  slow.body = jvr_test::Body::pattern(64 << 20);
  slow.delivery.bytes_per_second = 64 << 10;
  server.on_file("/slow.bin", slow);
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path dl = tmp / "dl";
  // How each stays up long enough to be looked at.
  const std::map<std::string, std::vector<std::string>> ways{
      {"skerrydownloadmanager",
       {"--headless", "--data", data.string(), "--downloads", dl.string()}},
      {"skerrydownloadmanager-window",
       {"--headless", "--data", data.string(), "--downloads", dl.string()}},
      {"skerrydownloadmanager-cli", {"get", server.url("/slow.bin"), "-o", dl.string()}},
      {"skerrydownloadmanager-mcp", {}},     // waits on its standard input
      {"skerrydownloadmanager-nmhost", {}},  // waits for the browser's frames
  };
  // Runs one PAC script for the program that starts it, with that program's raised limit.
  const std::set<std::string> not_raising{"skerrydownloadmanager-pac"};
  std::map<std::string, std::string> env{{"JVR_DATA_DIR", data.string()}};
  headless_run::home_beside(data, env);

  const fs::path bin = fs::path(JVR_APP_PROGRAM).parent_path();
  std::size_t looked_at = 0;
  for (const auto& entry : fs::directory_iterator(bin)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("skerrydownloadmanager") || !entry.is_regular_file()) continue;
    if (not_raising.contains(name)) continue;
    SCOPED_TRACE(name);
    const auto way = ways.find(name);
    ASSERT_NE(way, ways.end()) << "a program this check does not know how to keep running";
    std::vector<std::string> args{"-c", "ulimit -S -n 64 && exec \"$0\" \"$@\" 2>&1",
                                  entry.path().string()};
    args.insert(args.end(), way->second.begin(), way->second.end());
    jvr_test::Child program("/bin/sh", args, headless_run::clean_env(env));
    std::pair<rlim_t, rlim_t> seen{};
    const auto deadline = std::chrono::steady_clock::now() + headless_run::kGenerous;
    while (std::chrono::steady_clock::now() < deadline) {
      seen = limits_of(program.pid());
      if (seen.first == hard) break;
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(seen, std::make_pair(hard, hard));
    program.kill(SIGKILL);
    (void)program.wait();
    ++looked_at;
  }
  EXPECT_EQ(looked_at, ways.size());
}

}  // namespace open_files_test
