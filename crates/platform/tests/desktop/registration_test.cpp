// Starting with the session, the magnet and .torrent handlers, the registry model and program
// runs, over a fixture home folder and the desktop's real tools.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "jvr_platform/autostart.hpp"
#include "jvr_platform/desktop_entry.hpp"
#include "jvr_platform/handlers.hpp"
#include "jvr_platform/registry.hpp"
#include "jvr_platform/run_captured.hpp"
#include "jvr_platform/shell.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A home of its own, with the desktop told apart from any the machine runs.
struct FixtureHome {
  // Comes first because members are initialised in order and those below build their paths from
  // it.
  jvr_test::TempDir dir;
  jvr_test::ScopedEnv home{"HOME", dir.path().c_str()};
  // The path is a temporary, so its pointer is good only until this initialisation ends.
  jvr_test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / ".config").c_str()};
  jvr_test::ScopedEnv data{"XDG_DATA_HOME", (dir / ".local/share").c_str()};
  // Keeps the machine's installed applications and their defaults out of every lookup, so a test
  // finds only the entries it wrote itself.
  jvr_test::ScopedEnv system{"XDG_DATA_DIRS", (dir / "system").c_str()};
  jvr_test::ScopedEnv config_dirs{"XDG_CONFIG_DIRS", (dir / "system-config").c_str()};
  // The xdg tools work out the running desktop from variables like these two, and would otherwise
  // hand over to that desktop's own tools.
  jvr_test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", nullptr};
  jvr_test::ScopedEnv session{"DESKTOP_SESSION", nullptr};
  // The spaces are wanted: the path has to be quoted in an Exec line and still come back as one
  // word.
  fs::path program = dir / "opt/Skerry Download Manager/skerrydownloadmanager";

  FixtureHome() {
    fs::create_directories(program.parent_path());
    // Stands only as a path to register. Tests that start a program make one with script.
    jvr_test::write_file(program, "#!/bin/sh\n");
  }
  // Writes the body under a shell line and makes the file executable. The same name again replaces
  // the earlier script, as the table of program runs does for each case.
  fs::path script(std::string_view name, std::string_view body) const {
    const fs::path file = dir / name;
    jvr_test::write_file(file, "#!/bin/sh\n" + std::string(body) + "\n");
    ::chmod(file.c_str(), 0755);
    return file;
  }
};

// The validator can print warnings and still exit with 0, so its output has to be empty too. The
// checks are EXPECT because ASSERT returns without a value and cannot stand in a function that
// returns bool.
bool valid_entry(const fs::path& file) {
  auto ran =
      jvr_platform::run_captured("/usr/bin/desktop-file-validate", {file.string()}, 60s, 64 * 1024);
  EXPECT_TRUE(ran.has_value());
  if (!ran) return false;
  EXPECT_EQ(ran->out + ran->err, "");
  return ran->exit_code == 0;
}

// Gives the bare id, so "other.desktop\n" becomes "other.desktop". An empty result means either
// that no default is set or that the tool gave no output to read.
std::string default_for(std::string_view type) {
  auto out =
      jvr_platform::desktop::tool_output({"xdg-mime", "query", "default", std::string(type)});
  if (!out) return {};
  while (!out->empty() && (out->back() == '\n' || out->back() == ' '))
    out->pop_back();
  return *out;
}

TEST(Autostart, TheEntryStartsThisProgramInTheNotificationAreaAndGoesOnlyWhenItIsOurs) {
  FixtureHome h;
  const auto name = jvr_platform::autostart::run_value(false);
  ASSERT_EQ(name, "SkerryDownloadManager");
  EXPECT_FALSE(jvr_platform::autostart::run_at_startup(name));

  jvr_platform::autostart::set_run_at_startup(name, true, h.program);
  const fs::path file = h.dir / ".config/autostart/SkerryDownloadManager.desktop";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(jvr_platform::autostart::run_at_startup(name));
  const auto command = jvr_platform::autostart::run_command(*name);
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->ends_with(" /startup")) << *command;
  // Splitting the command must undo the quoting: the program's path, spaces included, is one word
  // and the switch the other.
  EXPECT_EQ(jvr_platform::desktop::exec_words(*command),
            (std::vector<std::string>{h.program.string(), "/startup"}));
  EXPECT_TRUE(valid_entry(file));

  // Another program's entry under the same name is not ours to remove.
  jvr_test::write_file(file, "[Desktop Entry]\nType=Application\nName=X\nExec=/usr/bin/other\n");
  jvr_platform::autostart::set_run_at_startup(name, false, h.program);
  EXPECT_TRUE(fs::exists(file));
  // Turning on replaces whatever entry stands under the name. That the next call can remove the
  // file shows that it had become ours.
  jvr_platform::autostart::set_run_at_startup(name, true, h.program);
  jvr_platform::autostart::set_run_at_startup(name, false, h.program);
  EXPECT_FALSE(fs::exists(file));
}

TEST(Autostart, AnEntryOfThisProgramWithoutTheSwitchIsWrittenAgain) {
  FixtureHome h;
  const std::string quoted = jvr_platform::desktop::exec_quoted(h.program.string());
  struct Case {
    std::string what;
    std::string exec;
    bool rewritten;
  };
  // Ownership goes by the first word of the command, so our path as an argument of env does not
  // count. Among our own entries only a missing switch calls for a rewrite, and the switch is
  // compared without regard to case.
  const Case cases[] = {
      {"the quoted program alone", quoted, true},
      {"with another switch", quoted + " --verbose", true},
      {"the switch in capitals", quoted + " /STARTUP", false},
      {"up to date", quoted + " /startup", false},
      {"another program", "/usr/bin/other", false},
      {"our path inside another program's command", "/usr/bin/env " + quoted, false},
  };
  const auto name = jvr_platform::autostart::run_value(false);
  const fs::path file = jvr_platform::autostart::entry_file(*name);
  fs::create_directories(file.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "[Desktop Entry]\nType=Application\nName=S\nExec=" + c.exec + "\n";
    jvr_test::write_file(file, text);
    EXPECT_EQ(jvr_platform::autostart::update_run_at_startup(name, h.program), c.rewritten);
    if (c.rewritten) {
      // The whole entry is written anew, so an added switch such as --verbose is lost.
      EXPECT_EQ(jvr_test::read_file(file), jvr_platform::autostart::entry_text(h.program));
    } else {
      EXPECT_EQ(jvr_test::read_file(file), text);
    }
  }
  // With no name there is no entry to look at, so nothing is written and the answer is false.
  EXPECT_FALSE(jvr_platform::autostart::update_run_at_startup(std::nullopt, h.program));
}

TEST(Autostart, TheTestModeUsesOnlyATestName) {
  struct Case {
    const char* value;
    std::optional<std::string> name;
  };
  // The real name is refused in test mode, so a test run cannot change the entry the user's own
  // session starts from.
  const Case cases[] = {
      {"SkerryDownloadManagerTest42", "SkerryDownloadManagerTest42"},
      {"SkerryDownloadManager", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    jvr_test::ScopedEnv value("JVR_TEST_RUN_VALUE", c.value);
    EXPECT_EQ(jvr_platform::autostart::run_value(true), c.name);
  }
}

TEST(Handlers, RunsProgramComparesTheWholeProgramWord) {
  const fs::path program = "/opt/sdm/skerrydownloadmanager";
  struct Case {
    const char* command;
    const char* program;
    bool runs;
  };
  // The first word must equal the program in full, quotes aside: neither a longer name such as
  // "-old", a shorter one, nor the path as a later argument matches. An empty program matches no
  // command, not even an empty one.
  const Case cases[] = {
      {"/opt/sdm/skerrydownloadmanager %u", "/opt/sdm/skerrydownloadmanager", true},
      {"\"/opt/sdm/skerrydownloadmanager\" /startup", "/opt/sdm/skerrydownloadmanager", true},
      {"/opt/sdm/skerrydownloadmanager-old %u", "/opt/sdm/skerrydownloadmanager", false},
      {"/usr/bin/env /opt/sdm/skerrydownloadmanager", "/opt/sdm/skerrydownloadmanager", false},
      {"/opt/sdm/skerry", "/opt/sdm/skerrydownloadmanager", false},
      {"", "", false},
      {"/opt/sdm/skerrydownloadmanager", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(jvr_platform::handlers::runs_program(c.command, c.program), c.runs);
  }
}

TEST(Handlers, TurningOnTakesTheDefaultsAndTurningOffRemovesOnlyWhatIsOurs) {
  FixtureHome h;
  EXPECT_FALSE(jvr_platform::handlers::opens_torrent_files(h.program));
  jvr_platform::handlers::set_torrent_handlers(true, h.program);
  const fs::path file = h.dir / ".local/share/applications/skerrydownloadmanager.desktop";
  ASSERT_TRUE(fs::exists(file));
  EXPECT_TRUE(valid_entry(file));
  const auto entry = jvr_platform::desktop::read_entry(file);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->mime_types,
            (std::vector<std::string>{"x-scheme-handler/magnet", "application/x-bittorrent"}));
  EXPECT_EQ(default_for("x-scheme-handler/magnet"), "skerrydownloadmanager.desktop");
  EXPECT_EQ(default_for("application/x-bittorrent"), "skerrydownloadmanager.desktop");
  EXPECT_TRUE(jvr_platform::handlers::torrent_defaults_elsewhere(h.program).empty());
  EXPECT_TRUE(jvr_platform::handlers::opens_torrent_files(h.program));
  // The same defaults asked about for another path: the answer depends on which program the entry
  // starts, not on the entry's file name.
  EXPECT_FALSE(jvr_platform::handlers::opens_torrent_files(h.dir / "elsewhere"));

  // Another program takes the .torrent files; turning ours off leaves its choice.
  fs::create_directories(h.dir / ".local/share/applications");
  jvr_test::write_file(h.dir / ".local/share/applications/other.desktop",
                       "[Desktop Entry]\nType=Application\nName=Other Torrents\n"
                       "Exec=/usr/bin/other %f\nMimeType=application/x-bittorrent;\n");
  // xdg-mime records the choice in the user's association list, apart from our entry, which still
  // claims the type. The two can therefore disagree, and the recorded choice wins.
  ASSERT_TRUE(jvr_platform::desktop::tool_output(
      {"xdg-mime", "default", "other.desktop", "application/x-bittorrent"}));
  // Gives the entry's Name rather than its file id. The magnet links are still ours, so only one
  // program is listed.
  EXPECT_EQ(jvr_platform::handlers::torrent_defaults_elsewhere(h.program),
            std::vector<std::string>{"Other Torrents"});
  EXPECT_FALSE(jvr_platform::handlers::opens_torrent_files(h.program));
  // The start's renewal never takes the choice back.
  jvr_platform::handlers::renew_torrent_handlers(h.program);
  EXPECT_EQ(default_for("application/x-bittorrent"), "other.desktop");

  jvr_platform::handlers::set_torrent_handlers(false, h.program);
  EXPECT_FALSE(fs::exists(file));
  // With our entry gone no program is left for magnet links, while the other program keeps the
  // .torrent files.
  EXPECT_EQ(default_for("x-scheme-handler/magnet"), "");
  EXPECT_EQ(default_for("application/x-bittorrent"), "other.desktop");
}

TEST(Handlers, AnExecWordIsQuotedOnlyWhenItNeedsIt) {
  struct Case {
    const char* word;
    const char* exec;
  };
  // Two layers of escaping meet in the $ case. Quoting an Exec word turns $ into \$, and storing
  // it as an entry's value doubles the backslash, so the file holds \\$HOME inside the quotes. An
  // empty word still needs its pair of quotes, or it would vanish from the command.
  const Case cases[] = {
      {"/opt/sdm/skerrydownloadmanager", "/opt/sdm/skerrydownloadmanager"},
      {"/opt/sdm/100%", "/opt/sdm/100%%"},
      {"/opt/Skerry Download Manager/sdm", "\"/opt/Skerry Download Manager/sdm\""},
      {"/opt/it's/sdm", "\"/opt/it's/sdm\""},
      {"/opt/$HOME/sdm", "\"/opt/\\\\$HOME/sdm\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const std::string exec = jvr_platform::desktop::exec_quoted(c.word);
    EXPECT_EQ(exec, c.exec);
    // The reader leaves "%%" as it stands, as it does every field code.
    if (std::string_view(c.word).find('%') != std::string_view::npos) continue;
    // Undoes the layers in reverse: unescape_value makes \\$ into \$, then exec_words drops the
    // quotes and the last backslash. The added %u shows that the quoted word ends where it should.
    EXPECT_EQ(
        jvr_platform::desktop::exec_words(jvr_platform::desktop::unescape_value(exec) + " %u"),
        (std::vector<std::string>{c.word, "%u"}));
  }
}

// Debian's xdg-open without a desktop session reads the entry itself, and runs the program word
// only when it is bare.
TEST(Handlers, XdgOpenWithoutADesktopStartsTheProgramWithTheMagnet) {
  FixtureHome h;
  // The temporary folder's place depends on the machine, so its path can hold such characters. The
  // program is a script directly under it, as the folder of h.program has spaces in its name.
  if (h.dir.path().string().find_first_of(" \t\"'\\><~|&;$*?#()`") != std::string::npos)
    GTEST_SKIP() << "xdg-open cannot run a program whose path needs quoting";
  const fs::path heard = h.dir / "heard";
  // The script writes to a .part file and then renames it, so "heard" appears only with its full
  // content. The loop below waits for the file to exist and may read it at once.
  const fs::path program =
      h.script("skerrydownloadmanager", "echo \"$@\" > \"" + heard.string() + ".part\"; mv \"" +
                                            heard.string() + ".part\" \"" + heard.string() + "\"");
  jvr_platform::handlers::set_torrent_handlers(true, program);
  const fs::path file = h.dir / ".local/share/applications/skerrydownloadmanager.desktop";
  EXPECT_TRUE(valid_entry(file));
  const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  // xdg-open only looks whether a display is named; it never connects to one.
  jvr_test::ScopedEnv display{"DISPLAY", ":404"};
  // xdg-open can fall back to the programs named here, and one of those would get the magnet
  // instead of the script.
  jvr_test::ScopedEnv browser{"BROWSER", nullptr};
  auto ran = jvr_platform::run_captured("/usr/bin/xdg-open", {magnet}, 60s, 64 * 1024);
  ASSERT_TRUE(ran);
  EXPECT_EQ(ran->exit_code, 0) << ran->out << ran->err;
  // The end of xdg-open does not prove that the script has finished writing, so the result is
  // polled for with a limit.
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (!fs::exists(heard) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  // The script echoes all its arguments, so this also shows that the magnet came through unchanged
  // and with nothing added. The newline is echo's.
  EXPECT_EQ(jvr_test::read_file(heard), magnet + "\n");
}

TEST(Handlers, BothTypesOpenedByOneOtherProgramNameItOnce) {
  FixtureHome h;
  fs::create_directories(h.dir / ".local/share/applications");
  jvr_test::write_file(h.dir / ".local/share/applications/other.desktop",
                       "[Desktop Entry]\nType=Application\nName=Other\nExec=other %u\n"
                       "MimeType=x-scheme-handler/magnet;application/x-bittorrent;\n");
  ASSERT_TRUE(
      jvr_platform::desktop::tool_output({"xdg-mime", "default", "other.desktop",
                                          "x-scheme-handler/magnet", "application/x-bittorrent"}));
  // The program is the default for two types, but the list is meant to name programs, so it
  // appears once.
  EXPECT_EQ(jvr_platform::handlers::torrent_defaults_elsewhere(h.program),
            std::vector<std::string>{"Other"});
  // Looks in the system's data folders. Once our entry text stands in one of them the answer turns
  // true, although the user's own folder holds no entry of ours.
  EXPECT_FALSE(jvr_platform::handlers::registered_for_everyone(h.program));
  fs::create_directories(h.dir / "system/applications");
  jvr_test::write_file(h.dir / "system/applications/skerrydownloadmanager.desktop",
                       jvr_platform::handlers::entry_text(h.program));
  EXPECT_TRUE(jvr_platform::handlers::registered_for_everyone(h.program));
}

// The default for web links is read from the association files, in the standard's order.
TEST(DefaultApplication, TheFirstInstalledDefaultOfTheFirstFileThatNamesOneWins) {
  constexpr std::string_view kHttps = "x-scheme-handler/https";
  struct File {
    const char* path;  // under the fixture home
    const char* text;
  };
  const struct {
    const char* what;
    const char* desktop;  // XDG_CURRENT_DESKTOP
    std::vector<File> files;
    const char* expected;  // "" for none
  } cases[] = {
      {"an id without an installed file is passed over",
       nullptr,
       {{".config/mimeapps.list",
         "[Default Applications]\nx-scheme-handler/https=gone.desktop; b.desktop;\n"}},
       "b.desktop"},
      {"the current desktop's own list comes before the common one",
       "Other:Bar",
       {{".config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=a.desktop\n"},
        {".config/bar-mimeapps.list",
         "[Default Applications]\nx-scheme-handler/https=c.desktop\n"}},
       "c.desktop"},
      {"the user's configuration comes before the system's and the data folders",
       nullptr,
       {{".local/share/applications/mimeapps.list",
         "[Default Applications]\nx-scheme-handler/https=a.desktop\n"},
        {"system-config/mimeapps.list",
         "[Default Applications]\nx-scheme-handler/https=c.desktop\n"},
        {".config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=b.desktop\n"}},
       "b.desktop"},
      {"a file that names nothing installed gives way to the next",
       nullptr,
       {{".config/mimeapps.list", "[Default Applications]\nx-scheme-handler/https=gone.desktop\n"},
        {"system/applications/defaults.list",
         "[Default Applications]\nx-scheme-handler/https=c.desktop\n"}},
       "c.desktop"},
      {"other groups and other types choose nothing",
       nullptr,
       {{".config/mimeapps.list",
         "[Added Associations]\nx-scheme-handler/https=a.desktop\n[Default Applications]\n"
         "x-scheme-handler/http=b.desktop\n# x-scheme-handler/https=c.desktop\n"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new home for each case, so no association file of an earlier one is left to be found.
    FixtureHome h;
    // Set after the fixture, which would otherwise override the case's desktop with its own value.
    jvr_test::ScopedEnv desktop{"XDG_CURRENT_DESKTOP", c.desktop};
    // These three ids count as installed in every case; gone.desktop never gets a file.
    for (const char* id : {"a.desktop", "b.desktop", "c.desktop"}) {
      fs::create_directories(h.dir / "system/applications");
      jvr_test::write_file(h.dir / "system/applications" / id,
                           "[Desktop Entry]\nType=Application\nName=A\nExec=a %u\n");
    }
    // Written in the order of the table, which in the case of three files runs from the weakest
    // place to the strongest, so the order of writing cannot explain the result.
    for (const File& f : c.files) {
      fs::create_directories((h.dir / f.path).parent_path());
      jvr_test::write_file(h.dir / f.path, f.text);
    }
    EXPECT_EQ(jvr_platform::desktop::default_application(kHttps).value_or(""), c.expected);
  }

  // What the desktop's own tool sets is what the reader finds.
  FixtureHome h;
  fs::create_directories(h.dir / ".local/share/applications");
  jvr_test::write_file(h.dir / ".local/share/applications/web.desktop",
                       "[Desktop Entry]\nType=Application\nName=Web\nExec=web %u\n"
                       "MimeType=x-scheme-handler/https;\n");
  ASSERT_TRUE(jvr_platform::desktop::tool_output(
      {"xdg-mime", "default", "web.desktop", std::string(kHttps)}));
  // Our reader and the desktop's tool are asked the same question, so a difference in how they
  // read the list would show.
  EXPECT_EQ(jvr_platform::desktop::default_application(kHttps).value_or(""), "web.desktop");
  EXPECT_EQ(default_for(kHttps), "web.desktop");
}

TEST(Registry, ValuesLiveInTheStoreAndTheAttachmentPolicyReadsIt) {
  jvr_test::TempDir dir;
  // The store has no file yet, and reading from it gives absent values rather than an error. The
  // object can be const because the values live in the file.
  const jvr_platform::Registry registry(dir / "registry.json");
  EXPECT_EQ(registry.string(jvr_platform::kInstallerKey, "InstallLanguage"), std::nullopt);
  EXPECT_EQ(jvr_platform::zone_policy_in(registry), std::nullopt);
  registry.set_string(jvr_platform::kInstallerKey, "InstallLanguage", "lang_pt_BR");
  registry.set_dword(jvr_platform::kAttachmentsKey, "SaveZoneInformation", 1);
  EXPECT_EQ(registry.string(jvr_platform::kInstallerKey, "InstallLanguage"), "lang_pt_BR");
  // A value of the other kind reads as absent.
  EXPECT_EQ(registry.dword(jvr_platform::kInstallerKey, "InstallLanguage"), std::nullopt);
  EXPECT_EQ(jvr_platform::zone_policy_in(registry), 1u);
  // The result tells whether there was a value to erase, so the second call gives false. The
  // attachment policy under the other key stays.
  EXPECT_TRUE(registry.erase(jvr_platform::kInstallerKey, "InstallLanguage"));
  EXPECT_FALSE(registry.erase(jvr_platform::kInstallerKey, "InstallLanguage"));
  EXPECT_EQ(jvr_platform::zone_policy_in(registry), 1u);

  // The file changes behind an open registry that has just read 1 from it. Absent is the right
  // answer only if each read goes back to the file, and a broken store counts as an empty one.
  jvr_test::write_file(dir / "registry.json", "not a store");
  EXPECT_EQ(jvr_platform::zone_policy_in(registry), std::nullopt);
}

TEST(RunCaptured, TheOutcomeOfAProgramRun) {
  FixtureHome h;
  struct Case {
    const char* what;
    const char* body;
    std::optional<int> exit_code;
    std::optional<int> signal;
    const char* out;
    const char* err;
  };
  // A run ends with either an exit code or a signal, and the other stays empty. In the killed case
  // $$ is the script's own shell, so no exit code exists. The cat case ends only because its input
  // is at its end; an open input would hold it until the timeout.
  const Case cases[] = {
      {"two lines", "echo one; echo two", 0, std::nullopt, "one\ntwo\n", ""},
      {"a refusal", "echo no way >&2; exit 1", 1, std::nullopt, "", "no way\n"},
      {"killed", "kill -9 $$", std::nullopt, 9, "", ""},
      {"reads nothing in", "cat; echo done", 0, std::nullopt, "done\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto ran = jvr_platform::run_captured(h.script("run", c.body), {}, 60s, 64 * 1024);
    ASSERT_TRUE(ran.has_value());
    EXPECT_FALSE(ran->timed_out);
    EXPECT_EQ(ran->exit_code, c.exit_code);
    EXPECT_EQ(ran->signal, c.signal);
    EXPECT_EQ(ran->out, c.out);
    EXPECT_EQ(ran->err, c.err);
  }
  EXPECT_EQ(jvr_platform::signal_text(9), "killed by signal 9 (SIGKILL)");
  // A program that cannot be started gives no result at all, unlike one that ran and failed, which
  // gives its exit code.
  EXPECT_FALSE(jvr_platform::run_captured(h.dir / "missing", {}, 60s, 1024).has_value());
}

TEST(RunCaptured, AFloodIsCutAtTheLimitAndASleeperIsKilled) {
  FixtureHome h;
  // Both streams at once: a reader of one alone would leave the other full and the program stuck.
  auto flood = jvr_platform::run_captured(
      h.script("flood", "head -c 300000 /dev/zero >&2; head -c 300000 /dev/zero; echo end"), {},
      120s, 64 * 1024);
  ASSERT_TRUE(flood.has_value());
  // Each stream gets at least 300,000 bytes, of which 65,536 are kept. Exit code 0 shows that the
  // rest was still read and dropped: had reading stopped at the limit, the script would have
  // blocked on a full pipe.
  EXPECT_EQ(flood->exit_code, 0);
  EXPECT_EQ(flood->out.size(), 64u * 1024);
  EXPECT_EQ(flood->err.size(), 64u * 1024);

  // exec puts sleep in the shell's place, so the process that is killed is the sleeper itself. As
  // a child of the shell it could live on and hold the output pipes open.
  auto sleeper = jvr_platform::run_captured(h.script("sleeper", "exec sleep 600"), {}, 300ms, 1024);
  ASSERT_TRUE(sleeper.has_value());
  EXPECT_TRUE(sleeper->timed_out);
  // A run cut off by the timeout has no exit code of its own, so callers have to look at timed_out
  // first.
  EXPECT_EQ(sleeper->exit_code, std::nullopt);
}

}  // namespace
