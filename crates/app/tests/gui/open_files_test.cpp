// Sixty stopped downloads resumed at once by a user in the real program under Xvfb and openbox,
// its open files held to 1,024: the window stays up and answers while they run, and every file
// arrives whole. With its open files run short under it while they run (its soft limit lowered
// from outside), the downloads that meet the shortfall fail with their sentence, the window tells
// them, and resumed they finish whole.
#include <sys/resource.h>

#include <algorithm>

#include "jvr_ipc/api.hpp"
#include "jvr_ipc/client.hpp"
#include "jvr_test/http_server.hpp"
#include "jvr_test/nginx.hpp"
#include "program_fixture.hpp"

// A named namespace: unity batches put this file beside others with names of their own.
namespace open_files_gui {

using namespace program_test;
namespace api = jvr_ipc::api;

constexpr std::uint64_t kRows = 60;
constexpr std::uint64_t kFileSize = 1 << 20;
// A desktop session's limit, soft and hard: the program cannot raise it.
constexpr rlim_t kLimit = 1024;
const std::string kOutOfFiles =
    "too many files are open at once; resume it when fewer downloads run";
const std::string kAllSelected = "60 downloads   60 selected";

std::string file_name(std::uint64_t id) {
  return "f" + std::to_string(id) + ".bin";
}

// The soft and hard limits of open files in the process's limits file.
std::pair<rlim_t, rlim_t> limits_file(pid_t pid) {
  const std::string text = read_or_empty(fs::path("/proc") / std::to_string(pid) / "limits");
  std::smatch m;
  if (!std::regex_search(text, m, std::regex("Max open files +([0-9]+) +([0-9]+)"))) return {};
  return {std::stoull(m[1]), std::stoull(m[2])};
}

std::size_t open_now(pid_t pid) {
  std::error_code ec;
  fs::directory_iterator fds(fs::path("/proc") / std::to_string(pid) / "fd", ec);
  return ec ? 0 : static_cast<std::size_t>(std::distance(fds, fs::directory_iterator()));
}

bool ended(const api::DownloadInfo& row) {
  return row.status != "Downloading" && row.status != "Queued";
}

bool complete(const api::DownloadInfo& row) {
  return row.status == "Complete";
}

// What each row came to, for a failure's message.
std::string statuses(const api::ListAnswer& list) {
  std::string out;
  for (const api::DownloadInfo& row : list.downloads)
    out += " " + row.file + ": " + row.status + (row.error ? " (" + *row.error + ")" : "");
  return out;
}

bool resume_button(const Json& n) {
  return n["role"] == "button" && n["label"] == "Resume";
}

bool first_row(const Json& n) {
  return n["role"] == "list box option";
}

class OpenFiles : public ProgramTest {
 protected:
  void SetUp() override {
    if (!jvr_test::Nginx::installed()) GTEST_SKIP() << "nginx is not installed";
    const fs::path web = home_ / "web";
    fs::create_directories(web);
    for (std::uint64_t id = 1; id <= kRows; ++id)
      jvr_test::write_file(web / file_name(id), body(id));
    // Slow enough that many run at once, and that rows still wait when the limit falls.
    nginx_ = std::make_unique<jvr_test::Nginx>(
        jvr_test::Nginx::Options{.root = web, .server_extra = "limit_rate 8k;", .workers = 2});
    ASSERT_TRUE(nginx_->up()) << nginx_->errors();
  }

  // Each file its own bytes, so that one written into another's place shows.
  static std::string body(std::uint64_t id) {
    return jvr_test::pattern_bytes(id * 7919, kFileSize);
  }

  // The program under the limit, its rows stopped before their first byte.
  void start_held() {
    shell_first_ = "ulimit -n " + std::to_string(kLimit);
    Json rows = Json::array();
    for (std::uint64_t id = 1; id <= kRows; ++id) {
      Json row = stored_row(id, file_name(id), downloads());
      row["url"] = nginx_->url("/" + file_name(id));
      row["size"] = kFileSize;
      rows.push_back(std::move(row));
    }
    start(Json{{"automation_api", true}}, rows, Json{{"next_id", kRows + 1}});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(limits_file(program_->pid()), std::make_pair(kLimit, kLimit));
    // The channel may open after the first frame; from its first answer on it must answer.
    ASSERT_TRUE(listed_once([](const api::ListAnswer&) { return true; }, false));
  }

  // Every row selected with Ctrl+A and the toolbar's Resume pressed, as a user does.
  void resume_all() {
    ASSERT_FALSE(focused_window(kTitle).empty()) << log();
    ASSERT_TRUE(click_node(kTitle, window_, first_row)) << log();
    key("ctrl+a");
    ASSERT_TRUE(dump_of(kTitle, [](const Json& w) {
      const Json* resume = GuiSession::node(w, resume_button);
      return labelled(w, kAllSelected) && resume && (*resume)["enabled"] == true;
    })) << log();
    ASSERT_TRUE(click_node(kTitle, window_, resume_button)) << log();
  }
  // The same from the File menu's Download Now: the downloads' windows stand over the toolbar
  // and the rows now, as they do for a user, not over the menu bar.
  void resume_all_from_the_menu() {
    ASSERT_FALSE(focused_window(kTitle).empty()) << log();
    key("ctrl+a");
    ASSERT_TRUE(dump_of(kTitle, [](const Json& w) { return labelled(w, kAllSelected); })) << log();
    ASSERT_TRUE(click_node(kTitle, window_, [](const Json& n) {
      return n["role"] == "menu item" && n["label"] == "File";
    })) << log();
    const std::string menu = session_->find_window({"--onlyvisible", "--name", "^" + kMenu0 + "$"});
    ASSERT_FALSE(menu.empty()) << log();
    ASSERT_TRUE(click_node(kMenu0, menu, [](const Json& n) {
      return n["label"] == "Download Now" && n["enabled"] == true;
    })) << log();
  }

  // The channel's list answer once `done` holds for it, asked again and again; none after a
  // generous bound. With `answers`, every ask must be answered: the program is up and its loop
  // turns; else (its files run short) the channel may find no descriptor for the asker.
  std::optional<api::ListAnswer> listed_once(
      const std::function<bool(const api::ListAnswer&)>& done, bool answers = true) {
    jvr_ipc::Command query;
    query.query = "list";
    std::optional<api::ListAnswer> found;
    bool silent = false;
    std::string why;
    jvr_test::until(
        [&] {
          const auto line = jvr_ipc::exchange_at(data() / "ipc.json", query, 60s);
          // A loop busy past the channel's wait (sixty windows opening under a sanitizer) is
          // told as such: the program is up, ask again.
          if (line && *line == "timeout") return false;
          auto list = api::read<api::ListAnswer>(line.value_or(""));
          if (!list) {
            why = line ? *line : line.error().text;
            silent = answers;
            return silent;
          }
          if (list->downloads.size() != kRows || !done(*list)) return false;
          found = std::move(*list);
          return true;
        },
        std::chrono::seconds(600));
    EXPECT_FALSE(silent) << "the program stopped answering: " << why << "\n" << log();
    return silent ? std::nullopt : found;
  }

  void expect_whole() {
    for (std::uint64_t id = 1; id <= kRows; ++id)
      EXPECT_TRUE(read_or_empty(downloads() / file_name(id)) == body(id)) << file_name(id);
  }

  std::unique_ptr<jvr_test::Nginx> nginx_;
};

TEST_F(OpenFiles, SixtyRowsResumedAtOnceAllCompleteWholeWhileTheWindowAnswers) {
  ASSERT_NO_FATAL_FAILURE(start_held());
  ASSERT_NO_FATAL_FAILURE(resume_all());
  // The channel answers while they run, and again once each has ended.
  ASSERT_TRUE(listed_once([](const api::ListAnswer& l) {
    return std::ranges::any_of(l.downloads,
                               [](const auto& r) { return r.status == "Downloading"; });
  }));
  const auto last =
      listed_once([](const api::ListAnswer& l) { return std::ranges::all_of(l.downloads, ended); });
  ASSERT_TRUE(last);
  EXPECT_TRUE(std::ranges::all_of(last->downloads, complete)) << statuses(*last);
  expect_whole();
  EXPECT_FALSE(program_->wait(0ms).has_value());
  close();
}

TEST_F(OpenFiles, RowsThatMeetTooFewOpenFilesAreToldAndResumedCompleteWhole) {
  ASSERT_NO_FATAL_FAILURE(start_held());
  ASSERT_NO_FATAL_FAILURE(resume_all());
  const pid_t pid = program_->pid();
  // The downloads hold what the program lets them, and rows wait for room.
  ASSERT_TRUE(listed_once([](const api::ListAnswer& l) {
    return std::ranges::any_of(l.downloads, [](const auto& r) { return r.downloaded > 0; }) &&
           std::ranges::any_of(l.downloads, [](const auto& r) { return r.status == "Queued"; });
  }));
  // The soft limit just above what is open: what opens next, a download's or the window's own,
  // finds no descriptor.
  const rlimit short_of{static_cast<rlim_t>(open_now(pid) + 2), kLimit};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &short_of, nullptr), 0);
  const auto told = listed_once(
      [](const api::ListAnswer& l) {
        return std::ranges::any_of(l.downloads,
                                   [](const auto& r) { return r.error == kOutOfFiles; });
      },
      false);
  const rlimit again{kLimit, kLimit};
  ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &again, nullptr), 0);
  ASSERT_TRUE(told) << "no download was told that files ran out\n" << log();

  const auto after =
      listed_once([](const api::ListAnswer& l) { return std::ranges::all_of(l.downloads, ended); });
  ASSERT_TRUE(after);
  for (const api::DownloadInfo& row : after->downloads)
    EXPECT_TRUE(complete(row) || row.error == kOutOfFiles) << statuses(*after);
  // The window tells it: a failed row's download window gives the sentence.
  EXPECT_TRUE(session_->wait_dump([](const Json& d) {
    return std::ranges::any_of(d["windows"],
                               [](const Json& w) { return labelled(w, "Error: " + kOutOfFiles); });
  })) << log();

  ASSERT_NO_FATAL_FAILURE(resume_all_from_the_menu());
  const auto last = listed_once(
      [](const api::ListAnswer& l) { return std::ranges::all_of(l.downloads, complete); });
  ASSERT_TRUE(last);
  expect_whole();
  EXPECT_FALSE(program_->wait(0ms).has_value());
  close();
}

}  // namespace open_files_gui
