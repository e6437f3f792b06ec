#include "skerrydownloadmanager_nmhost/registration.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "host_run.hpp"
#include "jvr_browser/extension.hpp"
#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager_nmhost/services.hpp"

namespace skerrydownloadmanager_nmhost {
namespace {

namespace fs = std::filesystem;
using testing::Ran;

const std::string kFile = std::string(kHostName) + ".json";

ino_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

class Registration : public ::testing::Test {
 protected:
  Ran run(const std::vector<std::string>& args) {
    jvr_test::Child::Options o;
    o.env["HOME"] = home().string();
    o.env["JVR_DATA_DIR"] = (dir_ / "data").string();
    // The host refuses to register from a temporary folder: a build that lives under /tmp must
    // not count as one.
    const fs::path own_temp = dir_ / "tmp";
    fs::create_directories(own_temp);
    for (const char* name : {"TMPDIR", "TMP", "TEMP"})
      o.env[name] = own_temp.string();
    return testing::run_host(testing::host_program(), args, "", o);
  }
  fs::path home() const { return dir_ / "home"; }
  fs::path chromium() const { return home() / ".config/chromium/NativeMessagingHosts" / kFile; }
  fs::path firefox() const { return home() / ".mozilla/native-messaging-hosts" / kFile; }
  void install_browsers() {
    fs::create_directories(home() / ".config/chromium");
    fs::create_directories(home() / ".mozilla");
  }

  jvr_test::TempDir dir_;
};

nlohmann::json read_json(const fs::path& p) {
  return nlohmann::json::parse(jvr_test::read_file(p));
}

TEST_F(Registration, RegisterWritesManifestsTheBrowsersAccept) {
  install_browsers();
  Ran ran = run({"--register"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  EXPECT_NE(ran.out.find("registered " + std::string(kHostName) + " for Chrome"), std::string::npos)
      << ran.out;
  const fs::path program = testing::host_program();

  nlohmann::json chrome = read_json(chromium());
  EXPECT_EQ(chrome["name"], std::string(kHostName));
  EXPECT_EQ(chrome["type"], "stdio");
  EXPECT_EQ(chrome["description"], "Skerry Download Manager");
  EXPECT_EQ(fs::path(chrome["path"].get<std::string>()), fs::canonical(program));
  EXPECT_TRUE(fs::path(chrome["path"].get<std::string>()).is_absolute());
  ASSERT_TRUE(chrome["allowed_origins"].is_array());
  EXPECT_EQ(chrome["allowed_origins"][0],
            "chrome-extension://" + std::string(jvr_browser::extension::kPackagedId) + "/");
  EXPECT_FALSE(chrome.contains("allowed_extensions"));

  nlohmann::json fox = read_json(firefox());
  EXPECT_EQ(fox["name"], std::string(kHostName));
  EXPECT_EQ(fox["type"], "stdio");
  EXPECT_EQ(fox["allowed_extensions"],
            nlohmann::json::array({std::string(jvr_browser::extension::kFirefoxId)}));
  EXPECT_FALSE(fox.contains("allowed_origins"));
  EXPECT_EQ(fox["path"], chrome["path"]);
  std::string text = jvr_test::read_file(firefox());
  EXPECT_TRUE(text.starts_with("{\n  \"allowed_extensions\": [\n    \"")) << text;
  EXPECT_FALSE(text.ends_with("\n"));

  EXPECT_FALSE(fs::exists(home() / ".config/google-chrome")) << "not installed: left alone";
  EXPECT_FALSE(fs::exists(home() / ".config/BraveSoftware"));

  // Equal content is not written again.
  ino_t before = inode(chromium());
  Ran again = run({"--register"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, ran.out);
  EXPECT_EQ(inode(chromium()), before);

  Ran gone = run({"--unregister"});
  EXPECT_EQ(gone.status, 0);
  EXPECT_EQ(gone.out, "unregistered " + std::string(kHostName) + "\n");
  EXPECT_FALSE(fs::exists(chromium()));
  EXPECT_FALSE(fs::exists(firefox()));
  EXPECT_EQ(run({"--unregister"}).status, 0) << "nothing left to remove is no failure";
}

TEST_F(Registration, AChangedManifestIsWrittenAgain) {
  install_browsers();
  ASSERT_EQ(run({"--register"}).status, 0);
  nlohmann::json changed = read_json(chromium());
  changed["extra"] = true;
  jvr_test::write_file(chromium(), changed.dump());
  jvr_test::write_file(firefox(), "  " + read_json(firefox()).dump() + "\n");
  ino_t same = inode(firefox());
  ASSERT_EQ(run({"--register"}).status, 0);
  EXPECT_FALSE(read_json(chromium()).contains("extra"));
  EXPECT_EQ(inode(firefox()), same) << "another layout of the same object stays";
}

TEST_F(Registration, RepairRewritesOnlyBrokenRegistrations) {
  install_browsers();
  Ran nothing = run({"--repair"});
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_EQ(nothing.out, std::string(kHostName) + ": nothing to repair\n");

  ASSERT_EQ(run({"--register"}).status, 0);
  nlohmann::json moved = read_json(chromium());
  moved["path"] = (dir_ / "moved-away" / "skerrydownloadmanager-nmhost").string();
  jvr_test::write_file(chromium(), moved.dump());
  ino_t firefox_before = inode(firefox());

  Ran repaired = run({"--repair", "--all-users"});
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(repaired.out, chromium().string() + ": Some(ProgramGone(\"" +
                              moved["path"].get<std::string>() + "\")), now " +
                              chromium().string() + "\n");
  EXPECT_EQ(fs::path(read_json(chromium())["path"].get<std::string>()),
            fs::canonical(testing::host_program()));
  EXPECT_EQ(inode(firefox()), firefox_before);
}

TEST_F(Registration, NoInstalledBrowserIsAFailure) {
  Ran none = run({"--register"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(
      none.err.starts_with("skerrydownloadmanager-nmhost: found no browser to register "
                           "with"))
      << none.err;
  EXPECT_TRUE(none.out.empty());
}

TEST(RegistrationRepair, TheComputersWorkingRegistrationWins) {
  jvr_test::TempDir dir;
  Places user{dir / "home", false, {}};
  Places machine{{}, true, dir / "root"};
  const fs::path program = testing::host_program();
  fs::create_directories(dir / "home/.config/chromium");
  fs::create_directories(dir / "home/.mozilla");
  fs::create_directories(dir / "root/etc/chromium");
  const fs::path mine = dir / "home/.config/chromium/NativeMessagingHosts" / kFile;
  const fs::path computers = dir / "root/etc/chromium/native-messaging-hosts" / kFile;
  const fs::path broken_fox = dir / "root/usr/lib/mozilla/native-messaging-hosts" / kFile;
  ASSERT_TRUE(own_manifest(computers, program, false));
  fs::create_directories(mine.parent_path());
  jvr_test::write_file(mine, "not json");
  fs::create_directories(broken_fox.parent_path());
  jvr_test::write_file(broken_fox, R"j({"path":"/nowhere/host"})j");

  auto lines = repair_hosts(user, machine, program);
  ASSERT_TRUE(lines) << lines.error();
  EXPECT_EQ(*lines,
            (Lines{
                mine.string() + ": Some(ManifestGone(\"" + mine.string() +
                    "\")), removed (the computer's works)",
                (dir / "home/.mozilla/native-messaging-hosts" / kFile).string() + ": None, now " +
                    (dir / "home/.mozilla/native-messaging-hosts" / kFile).string(),
            }));
  EXPECT_FALSE(fs::exists(mine));
  EXPECT_EQ(jvr_test::read_file(broken_fox), R"j({"path":"/nowhere/host"})j")
      << "the computer's files are not touched";
}

TEST(RegistrationForms, DebugFormOfAState) {
  using jvr_browser::browsers::Holder;
  using jvr_browser::browsers::ManifestGone;
  EXPECT_EQ(debug_form(std::nullopt), "None");
  EXPECT_EQ(debug_form(Holder(ManifestGone{"/a \"b\"\\c.json"})),
            R"j(Some(ManifestGone("/a \"b\"\\c.json")))j");
}

}  // namespace
}  // namespace skerrydownloadmanager_nmhost
