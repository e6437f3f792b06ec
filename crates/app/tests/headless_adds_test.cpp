// Adds over the channel in the real program, headless: the name a new download gets beside the
// rows already listed, and an add the list could not be saved with.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <set>

#include "headless_run.hpp"
#include "skerrydownloadmanager/categories/category.hpp"
#include "skerrydownloadmanager/model/item.hpp"
#include "torrent_seeder.hpp"

namespace {

using namespace headless_run;
namespace api = jvr_ipc::api;
namespace model = skerrydownloadmanager::model;

std::string exchange(const fs::path& data, const jvr_ipc::Command& command) {
  const auto line = jvr_ipc::exchange_at(data / "ipc.json", command, 60s);
  EXPECT_TRUE(line.has_value());
  return line.value_or("");
}

jvr_ipc::Command automation_add(const std::string& url, bool later) {
  jvr_ipc::Command command;
  command.action = "add";
  command.url = url;
  command.later = later;
  return command;
}

// A row listed before the start claims its final name and its part file whatever it holds on
// disk: a new add of another address with the same file name is numbered, and no two rows of
// the list file share a final name.
TEST(HeadlessAdds, ANewDownloadTakesNoNameARowAlreadyClaims) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "dl";
  auto settings = quiet_torrents();
  struct Case {
    const char* what;
    std::string name;
    model::Status status;
    bool part;  // its part file is on disk
    std::string numbered;
  };
  const Case cases[] = {
      {"failed on a full disk, its part file left", "full-b.bin", model::Status::Error, true,
       "full-b (1).bin"},
      {"stopped before anything came", "stopped.bin", model::Status::Stopped, false,
       "stopped (1).bin"},
      {"queued, never started", "queued", model::Status::Queued, false, "queued (1)"},
  };
  // Where an add of that name goes.
  const auto folder_of = [&](const std::string& name) {
    return model::category_folder(model::Category::of(name), downloads, settings.category_dirs);
  };
  std::vector<model::Item> rows;
  std::uint64_t id = 1;
  for (const Case& c : cases) {
    const fs::path folder = folder_of(c.name);
    auto url = jvr_engine::url::Url::parse("http://127.0.0.1:9/first/" + c.name);
    ASSERT_TRUE(url);
    model::Item row = model::Item::make(id++, *url, folder / c.name, model::Category::of(c.name));
    row.status = c.status;
    if (c.status == model::Status::Error) row.error = "No space left on device";
    if (c.part) {
      fs::create_directories(folder);
      jvr_test::write_file(folder / (c.name + ".jvr.part"), "");
    }
    rows.push_back(std::move(row));
  }
  fs::create_directories(data);
  const auto bytes = store::encode(data / "downloads.json", id, rows, std::nullopt, settings, {});
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(store::write(data / "downloads.json", *bytes));

  std::map<std::string, std::string> env;
  home_beside(data, env);
  auto program =
      start({"--data", data.string(), "--downloads", downloads.string()}, clean_env(env));
  ASSERT_TRUE(switch_api_on(data).has_value());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto added = api::read<api::AddAnswer>(
        exchange(data, automation_add("http://127.0.0.1:9/second/" + c.name, true)));
    ASSERT_TRUE(added && added->id);
    const auto list = list_now(data);
    ASSERT_TRUE(list);
    const auto row = std::ranges::find(list->downloads, *added->id, &api::DownloadInfo::id);
    ASSERT_NE(row, list->downloads.end());
    EXPECT_EQ(row->path, (folder_of(c.name) / c.numbered).string());
  }
  const auto saved = saved_when(
      data, [&](const store::ListFile& list) { return list.items.size() == 2 * std::size(cases); });
  ASSERT_TRUE(saved) << program->read_all(1s);
  std::set<std::string> dests;
  for (const auto& row : saved->items)
    EXPECT_TRUE(dests.insert(row.dest.string()).second) << row.dest;
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
}

// An add answered with the failed save of the list is not kept: once there is room again the
// list holds no row of it and nothing of it is in the download folder, whichever road it came.
TEST(HeadlessAdds, AnAddTheListCouldNotBeSavedWithIsNotKept) {
  jvr_test::TempDir tmp;
  const fs::path data = tmp / "data";
  const fs::path downloads = tmp / "dl";
  // One file for each road: the second add is no duplicate of the first.
  SlowFile first("/full-a.bin", 1024 * 1024);
  SlowFile second("/full-c.bin", 1024 * 1024);
  save_settings(data, quiet_torrents());
  std::map<std::string, std::string> env;
  home_beside(data, env);
  auto program =
      start({"--data", data.string(), "--downloads", downloads.string()}, clean_env(env));
  ASSERT_TRUE(switch_api_on(data).has_value());

  // A folder in the list file's place: every write of the list fails.
  fs::rename(data / "downloads.json", tmp / "downloads.json");
  fs::create_directory(data / "downloads.json");
  jvr_ipc::Command channel;
  channel.url = second.server.url("/full-c.bin");
  struct Road {
    const char* name;
    jvr_ipc::Command command;
  };
  const Road roads[] = {
      {"the automation API", automation_add(first.server.url("/full-a.bin"), false)},
      {"the channel", channel},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    const auto refused = api::read<api::ErrorAnswer>(exchange(data, road.command));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->error.starts_with("the download list could not be saved: "))
        << refused->error;
  }

  fs::remove(data / "downloads.json");
  // A row that was running goes once its run has ended.
  EXPECT_TRUE(jvr_test::eventually([&] {
    const auto listed = list_now(data);
    return listed && listed->downloads.empty();
  })) << program->read_all(1s);
  // Answered once a save has gone through.
  jvr_ipc::Command on;
  on.api = true;
  EXPECT_TRUE(api::read<api::ApiAnswer>(exchange(data, on)));
  const auto saved = list_of(data);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->items.empty());
  first.slow = false;
  second.slow = false;
  program->kill(SIGTERM);
  EXPECT_EQ(program->wait(kGenerous), 0);
  for (const auto& entry : fs::recursive_directory_iterator(downloads))
    EXPECT_FALSE(entry.path().filename().string().starts_with("full-")) << entry.path();
}

// A list file that can hold no list at start (a FIFO, a folder, a file larger than any list)
// is set aside: the run starts from the copy, says so, and an add of the run is there after a
// stop and a start.
TEST(HeadlessAdds, AnAddOutlivesAListFileThatCouldNotBeRead) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* told;
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "downloads.json was a FIFO, not a file, and is kept as downloads.json.bad"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); },
       "downloads.json was a folder, not a file, and is kept as downloads.json.bad"},
      {"larger than any list",
       [](const fs::path& p) {
         jvr_test::write_file(p, "");
         fs::resize_file(p, std::uintmax_t{1} << 30);
       },
       "downloads.json was larger than 768 MiB and is kept as downloads.json.bad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jvr_test::TempDir tmp;
    const fs::path data = tmp / "data";
    fs::create_directories(data);
    auto url = jvr_engine::url::Url::parse("http://127.0.0.1:9/kept.bin");
    ASSERT_TRUE(url);
    const std::vector<model::Item> rows{model::Item::make(
        1, *url, tmp / "dl" / "kept.bin", model::Category(model::Category::Tag::Compressed))};
    const auto copy =
        store::encode(data / "downloads.json", 2, rows, std::nullopt, quiet_torrents(), {});
    ASSERT_TRUE(copy);
    jvr_test::write_file(store::backup_path(data / "downloads.json"), *copy);
    c.plant(data / "downloads.json");

    std::map<std::string, std::string> env;
    home_beside(data, env);
    const std::vector<std::string> args{"--data", data.string(), "--downloads",
                                        (tmp / "dl").string()};
    auto program = start(args, clean_env(env));
    ASSERT_TRUE(switch_api_on(data).has_value()) << program->read_all(1s);
    const auto added = api::read<api::AddAnswer>(
        exchange(data, automation_add("http://127.0.0.1:9/added.bin", true)));
    ASSERT_TRUE(added && added->id);
    program->kill(SIGTERM);
    EXPECT_EQ(program->wait(kGenerous), 0);
    const std::string told = program->read_all(1s);
    EXPECT_NE(told.find(c.told), std::string::npos) << told;

    auto again = start(args, clean_env(env));
    ASSERT_TRUE(switch_api_on(data).has_value()) << again->read_all(1s);
    const auto list = list_now(data);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->downloads.size(), 2u);
    EXPECT_NE(std::ranges::find(list->downloads, *added->id, &api::DownloadInfo::id),
              list->downloads.end());
    again->kill(SIGTERM);
    EXPECT_EQ(again->wait(kGenerous), 0);
  }
}

}  // namespace
