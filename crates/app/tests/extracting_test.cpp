// Finished archives extracted by the real headless program: what lands where, what its log
// says, the trash after success, 7-Zip found or stood in for, and the origin mark.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>

#include "file_marks.hpp"
#include "headless_run.hpp"
#include "jvr_test/ports.hpp"

namespace extracting_test {

using namespace headless_run;
namespace api = jvr_ipc::api;

// The log lines without their isolate marks.
std::vector<std::string> plain_notes(const skerrydownloadmanager::model::Item& row) {
  std::vector<std::string> out;
  for (const auto& line : row.log) {
    std::string text;
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      // U+2066 to U+2069 are E2 81 A6 to E2 81 A9.
      if (line.text.compare(i, 2, "\xE2\x81") == 0 && i + 2 < line.text.size() &&
          static_cast<unsigned char>(line.text[i + 2]) >= 0xA6 &&
          static_cast<unsigned char>(line.text[i + 2]) <= 0xA9) {
        i += 2;
        continue;
      }
      text += line.text[i];
    }
    out.push_back(std::move(text));
  }
  return out;
}

bool has(const std::vector<std::string>& notes, const std::string& text) {
  return std::ranges::find(notes, text) != notes.end();
}

std::optional<std::string> origin_of(const fs::path& file) {
  return file_marks::attribute(file, "user.xdg.origin.url");
}

void sh(const std::string& command) {
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A ZIP holding one entry of that name, which may lead anywhere.
void zip_one(const fs::path& zip, const std::string& entry, const std::string& text) {
  sh("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1], 'w'); "
     "z.writestr(sys.argv[2], sys.argv[3]); z.close()\" '" +
     zip.string() + "' '" + entry + "' '" + text + "'");
}

// A program run with its own data, download and trash folders, serving the archives it fetches.
struct Program {
  jvr_test::TempDir tmp;
  fs::path data = tmp / "data";
  fs::path downloads = tmp / "downloads";
  fs::path src = tmp / "src";
  jvr_test::HttpServer server;
  std::unique_ptr<jvr_test::Child> program;

  explicit Program(const std::string& settings, std::map<std::string, std::string> env = {}) {
    fs::create_directories(data);
    fs::create_directories(downloads);
    fs::create_directories(src);
    jvr_test::write_file(
        data / "downloads.json",
        R"({"version": 2, "next_id": 1, "items": [], "settings": {)" + settings + "}}");
    env["XDG_DATA_HOME"] = (tmp / "xdg").string();
    program = start({"--data", data.string(), "--downloads", downloads.string()},
                    clean_env(std::move(env)));
  }
  ~Program() {
    program->kill(SIGTERM);
    program->wait(kGenerous);
  }

  // Serves the file made in src under its name, downloads it and waits for a note that begins
  // with until, or for a failure.
  std::optional<skerrydownloadmanager::model::Item> fetch(const std::string& name,
                                                          const std::string& until) {
    const std::string body = jvr_test::read_file(src / name);
    server.on("/" + name, [body](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file;
      file.body = body;
      return jvr_test::file_response(file, request);
    });
    return fetch_at(server.url("/" + name), name, until);
  }

  // Downloads the address, which names the file, and waits as fetch does.
  std::optional<skerrydownloadmanager::model::Item> fetch_at(const std::string& address,
                                                             const std::string& name,
                                                             const std::string& until) {
    if (!switch_api_on(data)) return std::nullopt;
    jvr_ipc::Command command;
    command.url = address;
    if (!jvr_ipc::send_at(data / "ipc.json", command)) return std::nullopt;
    // The note waited for, or the end of the run, whichever comes.
    const auto ended = [&](const skerrydownloadmanager::model::Item& row) {
      return std::ranges::any_of(plain_notes(row), [&](const std::string& note) {
        return note.starts_with(until) || note.starts_with("Couldn't extract");
      });
    };
    auto list = saved_when(data, [&](const store::ListFile& f) {
      return std::ranges::any_of(
          f.items, [&](const auto& row) { return row.file_name == name && ended(row); });
    });
    if (!list) return std::nullopt;
    return *std::ranges::find(list->items, name, &skerrydownloadmanager::model::Item::file_name);
  }
};

TEST(Extracting, AZipLeadingOutsideIsKeptInItsFolderAndLogged) {
  Program run(R"("extract_auto": true)");
  zip_one(run.src / "up.zip", "../o.txt", "out");
  auto row = run.fetch("up.zip",
                       "1 entry was left out (a link, or a name leading outside the "
                       "folder)");
  ASSERT_TRUE(row.has_value());
  const auto notes = plain_notes(*row);
  const fs::path folder = row->dest.parent_path();
  EXPECT_TRUE(has(notes, "Extracted 0 files to " + folder.string())) << notes.back();
  EXPECT_FALSE(fs::exists(run.tmp / "o.txt"));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "o.txt"));
  const std::string log = jvr_test::read_file(run.data / "logs" / "jvr.log");
  EXPECT_NE(log.find(R"(extract: left out "../o.txt": goes outside the folder)"),
            std::string::npos);
}

TEST(Extracting, A7zGoesThroughTheReal7ZipAndIsMarkedWithItsOrigin) {
  Program run(R"("extract_auto": true, "extract_subfolder": 1)");
  jvr_test::write_file(run.src / "a.txt", "seven");
  sh("cd '" + run.src.string() + "' && 7zz a -bd a.7z a.txt >/dev/null");
  auto row = run.fetch("a.7z", "Extracted 1 file to ");
  ASSERT_TRUE(row.has_value());
  const fs::path folder = row->dest.parent_path();
  EXPECT_TRUE(has(plain_notes(*row), "Extracted 1 file to " + (folder / "a").string()));
  EXPECT_EQ(jvr_test::read_file(folder / "a" / "a.txt"), "seven");
  if (!file_marks::takes_user_attributes(folder)) GTEST_SKIP() << "no user attributes here";
  const std::string address = run.server.url("/a.7z");
  EXPECT_EQ(origin_of(folder / "a.7z"), address);
  EXPECT_EQ(origin_of(folder / "a" / "a.txt"), address);
}

TEST(Extracting, WithTheMarkOffNothingIsMarked) {
  Program run(R"("extract_auto": true, "mark_downloads": false)");
  zip_one(run.src / "m.zip", "m.txt", "m");
  auto row = run.fetch("m.zip", "Extracted 1 file to ");
  ASSERT_TRUE(row.has_value());
  const fs::path folder = row->dest.parent_path();
  EXPECT_TRUE(has(plain_notes(*row), "Extracted 1 file to " + folder.string()));
  if (!file_marks::takes_user_attributes(folder)) GTEST_SKIP() << "no user attributes here";
  EXPECT_EQ(origin_of(folder / "m.zip"), std::nullopt);
  EXPECT_EQ(origin_of(folder / "m.txt"), std::nullopt);
}

TEST(Extracting, TheMarkLeavesTheAddressesLoginOutAndFtpUnmarked) {
  Program run(R"("extract_auto": true)");
  zip_one(run.src / "u.zip", "u.txt", "u");
  const std::string body = jvr_test::read_file(run.src / "u.zip");
  run.server.on("/u.zip", [body](const jvr_test::HttpRequest& request) {
    jvr_test::FileResource file;
    file.body = body;
    return jvr_test::file_response(file, request);
  });
  const std::string plain_address = run.server.url("/u.zip");
  const std::string with_login =
      "http://u:pw@" + plain_address.substr(std::string("http://").size());
  auto row = run.fetch_at(with_login, "u.zip", "Extracted 1 file to ");
  ASSERT_TRUE(row.has_value());
  const fs::path folder = row->dest.parent_path();
  ASSERT_TRUE(has(plain_notes(*row), "Extracted 1 file to " + folder.string()));
  const bool attributes = file_marks::takes_user_attributes(folder);
  if (attributes) {
    EXPECT_EQ(origin_of(folder / "u.zip"), plain_address);
    EXPECT_EQ(origin_of(folder / "u.txt"), plain_address);
  }

  const bool ftp = std::filesystem::exists("/usr/bin/python3") &&
                   std::system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") == 0;
  if (!ftp) GTEST_SKIP() << "pyftpdlib is not installed";
  zip_one(run.src / "f.zip", "f.txt", "f");
  const std::uint16_t port = jvr_test::free_loopback_port();
  jvr_test::Child server("/usr/bin/python3",
                         {"-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port), "-d",
                          run.src.string(), "-u", "user", "-P", "pass"});
  const auto listening = [port] { return jvr_test::loopback_accepts(port); };
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while (!listening() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(listening()) << "pyftpdlib never listened";
  auto ftp_row = run.fetch_at("ftp://user:pass@127.0.0.1:" + std::to_string(port) + "/f.zip",
                              "f.zip", "Extracted 1 file to ");
  ASSERT_TRUE(ftp_row.has_value());
  ASSERT_TRUE(has(plain_notes(*ftp_row), "Extracted 1 file to " + folder.string()));
  if (!attributes) GTEST_SKIP() << "no user attributes here";
  EXPECT_EQ(origin_of(folder / "f.zip"), std::nullopt);
  EXPECT_EQ(origin_of(folder / "f.txt"), std::nullopt);
}

TEST(Extracting, AfterSuccessTheArchiveGoesToTheTrash) {
  Program run(R"("extract_auto": true, "extract_delete": true)");
  zip_one(run.src / "t.zip", "t.txt", "t");
  auto row = run.fetch("t.zip", "The archive was moved to the Recycle Bin");
  ASSERT_TRUE(row.has_value());
  const fs::path folder = row->dest.parent_path();
  EXPECT_EQ(jvr_test::read_file(folder / "t.txt"), "t");
  EXPECT_FALSE(fs::exists(folder / "t.zip"));
  EXPECT_TRUE(fs::exists(run.tmp / "xdg" / "Trash" / "files" / "t.zip"));
  EXPECT_TRUE(fs::exists(run.tmp / "xdg" / "Trash" / "info" / "t.zip.trashinfo"));
}

#ifdef JVR_TEST_HOOKS
TEST(Extracting, OffScreenATestBuildTakes7ZipFromTheHook) {
  Program run(R"("extract_auto": true)", {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_7ZIP", "none"}});
  jvr_test::write_file(run.src / "x.txt", "x");
  sh("cd '" + run.src.string() + "' && 7zz a -bd x.7z x.txt >/dev/null");
  auto row = run.fetch("x.7z",
                       "Couldn't extract x.7z: 7z and RAR archives need 7-Zip, which isn't "
                       "installed");
  ASSERT_TRUE(row.has_value());
  EXPECT_FALSE(fs::exists(row->dest.parent_path() / "x.txt"));
}

#endif

TEST(Extracting, MossbrookOnThePathExtractsInPlaceAndItsOutcomesAreNoted) {
  jvr_test::TempDir bin;
  const fs::path stand_in = bin / "mossbrook";
  // A stand-in for Mossbrook: what it does is told by the archive's name.
  jvr_test::write_file(stand_in, R"(#!/bin/sh
out=${2#--output=}
case $(basename "$6") in
p.zip) exit 5;;
s.zip) echo one > "$out/one.txt"; : > "$6.mossbrook"; exit 130;;
d.zip) printf 'error: error: bad\n' >&2; exit 2;;
esac
exit 9
)");
  fs::permissions(stand_in, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  Program run(R"("extract_auto": true, "extract_in_place": true)",
              {{"PATH", bin.path().string() + ":" + (path ? path : "/usr/bin:/bin")}});
  for (const char* name : {"p.zip", "s.zip", "d.zip"})
    zip_one(run.src / name, "in.txt", "in");

  auto locked = run.fetch("p.zip", "Couldn't extract");
  ASSERT_TRUE(locked.has_value());
  EXPECT_TRUE(has(plain_notes(*locked), "Couldn't extract p.zip: it needs a password"));

  auto partway = run.fetch("s.zip", "Couldn't extract");
  ASSERT_TRUE(partway.has_value());
  const fs::path folder = partway->dest.parent_path();
  EXPECT_TRUE(has(plain_notes(*partway),
                  "Couldn't extract s.zip: it stopped partway. The files extracted so far are in " +
                      (folder / "s.mossbrook-out").string() +
                      ", the rest is still in the archive: Extract continues"));
  EXPECT_TRUE(fs::exists(partway->dest.string() + ".mossbrook"));
  EXPECT_FALSE(fs::is_empty(run.data / "mossbrook-runs"));

  auto damaged = run.fetch("d.zip", "Couldn't extract");
  ASSERT_TRUE(damaged.has_value());
  EXPECT_TRUE(has(plain_notes(*damaged),
                  "Couldn't extract d.zip: it is damaged, or not the archive its name says"));
  const std::string log = jvr_test::read_file(run.data / "logs" / "jvr.log");
  EXPECT_NE(log.find("extract: d.zip: bad"), std::string::npos);
}

TEST(Extracting, TheHooksNameTheProgramAndTheTrashOnlyInATestBuild) {
  jvr_test::TempDir elsewhere;
  const fs::path hook_trash = elsewhere / "trash";
  Program run(R"("extract_auto": true, "extract_delete": true)",
              {{"JVR_OFFSCREEN", "1"},
               {"JVR_TEST_7ZIP", "/bin/false"},
               {"JVR_TEST_TRASH_DIR", hook_trash.string()}});
  jvr_test::write_file(run.src / "h.txt", "h");
  sh("cd '" + run.src.string() + "' && 7zz a -bd h.7z h.txt >/dev/null");
  zip_one(run.src / "h.zip", "z.txt", "z");
#ifdef JVR_TEST_HOOKS
  const bool hooks = true;
#else
  const bool hooks = false;
#endif
  auto seven = run.fetch("h.7z", hooks ? "Couldn't extract" : "Extracted 1 file to ");
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ(fs::exists(seven->dest.parent_path() / "h.txt"), !hooks);
  auto zip = run.fetch("h.zip", "The archive was moved to the Recycle Bin");
  ASSERT_TRUE(zip.has_value());
  EXPECT_EQ(fs::exists(hook_trash / "h.zip"), hooks);
  EXPECT_EQ(fs::exists(run.tmp / "xdg" / "Trash" / "files" / "h.zip"), !hooks);
}

#ifdef JVR_TEST_HOOKS
// A 7-Zip stand-in that writes one file, tells its process group in `group` and sleeps.
struct Sleeping7Zip {
  jvr_test::TempDir dir;
  fs::path program = dir / "7zz";
  fs::path group = dir / "group";

  Sleeping7Zip() {
    jvr_test::write_file(program, "#!/bin/sh\necho one > one.txt\necho $$ > '" +
                                      (group.string() + ".tmp") + "'\nmv '" + group.string() +
                                      ".tmp' '" + group.string() + "'\nsleep 600 &\nwait\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  // Whether the group it told of ends in time.
  bool ends() const {
    const pid_t pgid = static_cast<pid_t>(std::stol(jvr_test::read_file(group)));
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (::kill(-pgid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    return ::kill(-pgid, 0) != 0;
  }
};

TEST(Extracting, RemovingTheDownloadEndsTheRunning7Zip) {
  Sleeping7Zip stand_in;
  Program run(R"("extract_auto": true)",
              {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_7ZIP", stand_in.program}});
  jvr_test::write_file(run.src / "s.txt", "s");
  sh("cd '" + run.src.string() + "' && 7zz a -bd s.7z s.txt >/dev/null");
  auto row = run.fetch("s.7z", "Extracting the archive...");
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(appears(stand_in.group));
  jvr_ipc::Command remove;
  remove.action = "delete";
  remove.ids = {row->id};
  ASSERT_TRUE(jvr_ipc::exchange_at(run.data / "ipc.json", remove, 30s).has_value());
  EXPECT_TRUE(stand_in.ends()) << "the stand-in's group is still there";
  EXPECT_FALSE(fs::exists(row->dest.parent_path() / "one.txt"));
}

TEST(Extracting, RemovingALaterVolumeStopsTheRunAndTheFirstVolumeSaysSo) {
  Sleeping7Zip stand_in;
  Program run(R"("extract_auto": true)",
              {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_7ZIP", stand_in.program}});
  jvr_test::write_file(run.src / "v.txt", std::string(4096, 'v'));
  sh("cd '" + run.src.string() +
     "' && 7zz a -bd v.7z v.txt >/dev/null && head -c 64 v.7z > v.7z.001 " +
     "&& tail -c +65 v.7z > v.7z.002");
  for (const char* name : {"v.7z.001", "v.7z.002"}) {
    const std::string body = jvr_test::read_file(run.src / name);
    run.server.on(std::string("/") + name, [body](const jvr_test::HttpRequest& request) {
      jvr_test::FileResource file;
      file.body = body;
      return jvr_test::file_response(file, request);
    });
  }
  ASSERT_TRUE(switch_api_on(run.data));
  // Both volumes are in the list before either finishes, as the last to finish starts the run.
  for (const char* name : {"v.7z.001", "v.7z.002"}) {
    jvr_ipc::Command command;
    command.url = run.server.url(std::string("/") + name);
    command.later = true;
    ASSERT_TRUE(jvr_ipc::send_at(run.data / "ipc.json", command).has_value());
  }
  ASSERT_TRUE(saved_when(run.data, [](const store::ListFile& f) { return f.items.size() == 2; }));
  jvr_ipc::Command start_queue;
  start_queue.start_queue = true;
  ASSERT_TRUE(jvr_ipc::send_at(run.data / "ipc.json", start_queue).has_value());
  const auto first_says = [](const store::ListFile& f, const std::string& text) {
    return std::ranges::any_of(f.items, [&](const auto& row) {
      return row.file_name == "v.7z.001" && has(plain_notes(row), text);
    });
  };
  auto list = saved_when(run.data, [&](const store::ListFile& f) {
    return first_says(f, "Extracting the archive...");
  });
  ASSERT_TRUE(list.has_value());
  const auto second =
      std::ranges::find(list->items, "v.7z.002", &skerrydownloadmanager::model::Item::file_name);
  ASSERT_NE(second, list->items.end());
  ASSERT_TRUE(appears(stand_in.group));
  jvr_ipc::Command remove;
  remove.action = "remove";
  remove.ids = {second->id};
  ASSERT_TRUE(jvr_ipc::exchange_at(run.data / "ipc.json", remove, 30s).has_value());
  EXPECT_TRUE(saved_when(run.data, [&](const store::ListFile& f) {
    return first_says(f, "Couldn't extract v.7z.001: it was stopped");
  }));
  EXPECT_TRUE(stand_in.ends()) << "the stand-in's group is still there";
}

// The real 7zz behind a stand-in that tells its process id in `pid` and, while it extracts,
// drops two files of another process where it writes when `plant` is set.
struct Watched7Zip {
  jvr_test::TempDir dir;
  fs::path program = dir / "7zz";
  fs::path pid = dir / "pid";

  explicit Watched7Zip(bool plant) {
    jvr_test::write_file(
        program, "#!/bin/sh\nif [ \"$1\" = x ]; then echo $$ > '" + pid.string() + ".tmp'; mv '" +
                     pid.string() + ".tmp' '" + pid.string() + "'\n" +
                     (plant ? "  echo p > planted-a.txt; echo p > planted-b.txt\n" : "") +
                     "fi\nexec /usr/bin/7zz \"$@\"\n");
    fs::permissions(program, fs::perms::owner_all);
  }
};

// Whether the process still runs: one gone, or ended and waiting to be reaped, does not.
bool runs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const auto close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
         stat[close + 2] != 'X';
}

std::vector<fs::path> staging_folders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (entry.is_directory() && entry.path().filename().string().starts_with(".jvr-extract-"))
      found.push_back(entry.path());
  }
  return found;
}

TEST(Extracting, ThroughThe7ZipOnlyTheArchivesEntriesArePlacedAndCounted) {
  Watched7Zip stand_in(true);
  Program run(R"("extract_auto": true)",
              {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_7ZIP", stand_in.program}});
  fs::create_directories(run.src / "big7");
  for (int i = 0; i < 8; ++i)
    jvr_test::write_file(run.src / "big7" / ("f" + std::to_string(i) + ".txt"), "file");
  sh("cd '" + (run.src / "big7").string() + "' && 7zz a -bd ../big7.7z . >/dev/null");
  auto row = run.fetch("big7.7z", "Extracted ");
  ASSERT_TRUE(row.has_value());
  const fs::path folder = row->dest.parent_path();
  EXPECT_TRUE(has(plain_notes(*row), "Extracted 8 files to " + (folder / "big7").string()))
      << plain_notes(*row).back();
  EXPECT_FALSE(fs::exists(folder / "planted-a.txt"));
  EXPECT_FALSE(fs::exists(folder / "big7" / "planted-a.txt"));
  EXPECT_FALSE(fs::exists(folder / "big7" / "planted-b.txt"));
}

TEST(Extracting, KilledWhile7ZipExtracts7ZipEndsAndItsOutputGoesWithIt) {
  Watched7Zip stand_in(false);
  Program run(R"("extract_auto": true)",
              {{"JVR_OFFSCREEN", "1"}, {"JVR_TEST_7ZIP", stand_in.program}});
  sh("mkdir -p '" + (run.src / "many").string() + "' && cd '" + (run.src / "many").string() +
     "' && for i in $(seq 1 808); do head -c 262144 /dev/urandom > f$i.bin; done && "
     "7zz a -bd -mx=0 ../many.7z . >/dev/null && cd .. && rm -r many");
  auto row = run.fetch("many.7z", "Extracting the archive...");
  ASSERT_TRUE(row.has_value());
  ASSERT_TRUE(appears(stand_in.pid));
  const pid_t seven = static_cast<pid_t>(std::stol(jvr_test::read_file(stand_in.pid)));
  const fs::path folder = row->dest.parent_path();
  run.program->kill(SIGKILL);
  run.program->wait(kGenerous);
  // The program cannot notice its own end: 7-Zip and what it wrote go without it.
  const auto deadline = std::chrono::steady_clock::now() + kGenerous;
  while ((runs(seven) || !staging_folders(folder).empty()) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(runs(seven)) << "7-Zip outlived the program";
  EXPECT_TRUE(staging_folders(folder).empty()) << "its output is still in the download folder";
  EXPECT_FALSE(fs::exists(folder / "many"));
}

#endif

}  // namespace extracting_test
