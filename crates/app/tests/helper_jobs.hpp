/*
 * Runs the headless program as a child process and drives it through the command-line launcher. A
 * test saves its rows with write_list into the `data` folder of a VideoProgram, then calls start,
 * which returns once the endpoint file is there and the automation is switched on. From then on it
 * polls, either the status answer through listed or the saved list through saved. The destructor
 * stops the program, so each test gets an exit check as well.
 */
#pragma once
// The real headless program with helper rows: a list file written by the test, the console's
// commands, and waits for a row's state in its status answer or the saved list.

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "headless_run.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "skerrydownloadmanager/settings/settings.hpp"

namespace helper_jobs {

namespace fs = std::filesystem;
namespace model = skerrydownloadmanager::model;
using namespace headless_run;
using Json = nlohmann::json;
using skerrydownloadmanager::settings::Settings;

struct Ran {
  std::optional<int> status;
  std::string out;
};

inline std::string shell_out(const std::string& command) {
  jvr_test::Child child("/bin/sh", {"-c", command + " 2>&1"}, clean_env());
  std::string out = child.read_all(kGenerous);
  child.wait(kGenerous);
  return out;
}

// The launcher becomes `$0` and the arguments `$@`, so {"api", "on"} arrive as two separate words
// with no quoting needed. `exec` puts the launcher in the shell's place, which makes `status` its
// own exit status.
inline Ran cli(const fs::path& data, const std::vector<std::string>& args) {
  std::vector<std::string> shell{"-c", "exec \"$0\" \"$@\" 2>&1", JVR_CLI_LAUNCHER};
  shell.insert(shell.end(), args.begin(), args.end());
  jvr_test::Child child("/bin/sh", shell, clean_env({{"JVR_DATA_DIR", data.string()}}));
  Ran ran;
  ran.out = child.read_all(kGenerous);
  ran.status = child.wait(kGenerous);
  return ran;
}

inline model::Item video_row(std::uint64_t id, const std::string& url, const fs::path& dest,
                             const std::string& selector) {
  // The parse result is dereferenced unchecked, so `url` must be a valid one.
  model::Item row =
      model::Item::make(id, *jvr_engine::url::Url::parse(url), dest, model::Category::Tag::Video);
  row.video = model::VideoSpec{selector, {}, {}, true};
  row.status = model::Status::Stopped;
  return row;
}

inline void write_list(const fs::path& data, const std::vector<model::Item>& rows,
                       const std::function<void(Settings&)>& change = {}) {
  Settings settings = Settings::defaults();
  settings.automation_api = true;
  settings.show_progress = false;
  // Runs after the two settings above, so a test can override them too.
  if (change) change(settings);
  fs::create_directories(data);
  const auto bytes =
      store::encode(data / "downloads.json", rows.size() + 1, rows, std::nullopt, settings, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));
}

struct VideoProgram {
  // Declared first because `data` and `out` are built from it; it also outlives `child`.
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  fs::path out = tmp / "out";
  std::unique_ptr<jvr_test::Child> child;

  VideoProgram() { fs::create_directories(out); }
  // `path`: the PATH the program sees in place of this one's.
  void start(const std::optional<fs::path>& first_on_path = std::nullopt,
             const std::optional<std::string>& path = std::nullopt) {
    std::map<std::string, std::string> env{{"XDG_DATA_HOME", (tmp / "xdg").string()}};
    if (first_on_path) {
      const char* now = std::getenv("PATH");
      // With "/x" and no PATH set this gives "/x:/usr/bin:/bin". A given `path` then replaces the
      // whole value.
      env["PATH"] = first_on_path->string() + ":" + (now ? now : "/usr/bin:/bin");
    }
    if (path) env["PATH"] = *path;
    child =
        headless_run::start({"--data", data.string(), "--downloads", out.string()}, clean_env(env));
    // A failed assertion leaves only this method, with `child` already set, so the destructor
    // still stops the program.
    ASSERT_TRUE(appears(data / "ipc.json"));
    ASSERT_EQ(cli(data, {"api", "on"}).status, 0);
  }
  ~VideoProgram() {
    if (!child) return;
    child->kill(SIGTERM);
    EXPECT_EQ(child->wait(kGenerous), 0);
  }
  // The listed download once `done` holds for it.
  std::optional<Json> listed(std::uint64_t id, const std::function<bool(const Json&)>& done) {
    const auto end = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < end) {
      const Ran status = cli(data, {"status", "--json"});
      // Unparsable output gives a discarded value instead of an exception; it is no object, so the
      // loop asks again.
      const Json list = Json::parse(status.out, nullptr, false);
      if (status.status == 0 && list.is_object())
        for (const Json& d : list["downloads"])
          if (d["id"] == id && done(d)) return d;
      std::this_thread::sleep_for(100ms);
    }
    return std::nullopt;
  }
  // Looks at the first saved row only, and an empty list counts as not yet done.
  std::optional<store::ListFile> saved(const std::function<bool(const model::Item&)>& done) {
    return saved_when(
        data, [&](const store::ListFile& f) { return !f.items.empty() && done(f.items[0]); });
  }
};

inline bool logged(const model::Item& row, std::string_view text) {
  for (const auto line : row.log)
    if (line.text.find(text) != std::string_view::npos) return true;
  return false;
}

}  // namespace helper_jobs
