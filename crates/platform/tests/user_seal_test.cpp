/*
 * Checks sealing under a key file kept in a folder, and the keychain on top of it, which keeps its
 * entries in one sealed file in the same folder. Sealing makes the key when there is none, while
 * opening only uses one that is there. Separate temporary folders play separate users, since the
 * key in the folder decides what can be opened.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "jvr_platform/keychain_file.hpp"
#include "jvr_platform/user_seal.hpp"
#include "jvr_test/temp_dir.hpp"

namespace {

using jvr_platform::KeychainFile;
using jvr_platform::UserSeal;

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(UserSeal, seals_under_a_private_key_that_only_its_owner_opens) {
  jvr_test::TempDir mine;
  jvr_test::TempDir theirs;
  const UserSeal seal(mine / "cfg");
  const auto sealed = seal.seal(bytes("hunter2"));
  ASSERT_TRUE(sealed.has_value()) << sealed.error();

  struct stat st {};
  ASSERT_EQ(::stat((mine / "cfg" / "seal.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(std::string(sealed->begin(), sealed->end()).find("hunter2"), std::string::npos);

  const auto opened = seal.open(*sealed);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(*opened, bytes("hunter2"));
  // The nonce is fresh each time.
  EXPECT_NE(*seal.seal(bytes("hunter2")), *sealed);

  // Another user's key: the other folder gets a key of its own, which does not open it.
  const UserSeal other(theirs.path());
  ASSERT_TRUE(other.seal(bytes("x")).has_value());
  EXPECT_FALSE(other.open(*sealed).has_value());

  // One flipped bit must make the whole open fail, not give back altered text.
  auto changed = *sealed;
  changed.back() ^= 1;
  EXPECT_FALSE(seal.open(changed).has_value());
  EXPECT_FALSE(seal.open(bytes("short")).has_value());
}

// A key made while opening would be of no use, since it could not open what was sealed before it
// existed.
TEST(UserSeal, opening_never_makes_a_key_and_no_folder_fails) {
  jvr_test::TempDir dir;
  const UserSeal seal(dir / "none");
  EXPECT_FALSE(seal.open(std::vector<std::uint8_t>(40, 1)).has_value());
  EXPECT_FALSE(std::filesystem::exists(dir / "none" / "seal.key"));
  EXPECT_FALSE(UserSeal(std::filesystem::path()).seal(bytes("a")).has_value());

  // These are 9 bytes where a key has 32; the seal must fail and not use them as a key.
  jvr_test::write_file(dir / "seal.key", "too short");
  EXPECT_FALSE(UserSeal(dir.path()).seal(bytes("a")).has_value());
}

TEST(UserSeal, folder_follows_the_test_variable_then_xdg_then_home) {
  {
    const jvr_test::ScopedEnv test("JVR_TEST_SEAL_DIR", "/t/seal");
    EXPECT_EQ(jvr_platform::seal_folder(), std::filesystem::path("/t/seal"));
  }
  // The variable that ranks higher is cleared for the rest of the test, or a value from the
  // surrounding environment would hide the ones below it. It names the folder itself, while the
  // other two get the program's folder name added.
  const jvr_test::ScopedEnv test("JVR_TEST_SEAL_DIR", nullptr);
  {
    const jvr_test::ScopedEnv xdg("XDG_CONFIG_HOME", "/x/cfg");
    EXPECT_EQ(jvr_platform::seal_folder(), std::filesystem::path("/x/cfg/skerrydownloadmanager"));
  }
  const jvr_test::ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  const jvr_test::ScopedEnv home("HOME", "/h/me");
  EXPECT_EQ(jvr_platform::seal_folder(),
            std::filesystem::path("/h/me/.config/skerrydownloadmanager"));
}

TEST(KeychainFile, keeps_entries_sealed_and_lists_them_by_prefix) {
  jvr_test::TempDir dir;
  const KeychainFile store(UserSeal(dir.path()));
  // Before the first write there is no file, and that reads as an empty keychain, not as an error.
  EXPECT_EQ(store.names("svc/").value(), std::vector<std::string>{});
  EXPECT_EQ(store.read("svc/a/proxy").value(), std::nullopt);

  ASSERT_TRUE(store.write("svc/a/proxy", "Proxy (me)", "s3cret-one").has_value());
  ASSERT_TRUE(store.write("svc/b/login/1", "Site (you)", "s3cret-two").has_value());
  ASSERT_TRUE(store.write("other/a/x", "", "s3cret-three").has_value());
  // Writing a name again replaces its entry, so the list below still has two names.
  ASSERT_TRUE(store.write("svc/a/proxy", "Proxy (me)", "s3cret-new").has_value());

  EXPECT_EQ(store.read("svc/a/proxy").value(), std::optional<std::string>("s3cret-new"));
  EXPECT_EQ(store.names("svc/").value(),
            (std::vector<std::string>{"svc/a/proxy", "svc/b/login/1"}));
  // Names and descriptions are sealed along with the passwords. All the passwords start with
  // s3cret, so one search covers them.
  const std::string file = jvr_test::read_file(dir / "keychain.sealed");
  for (const char* secret : {"s3cret", "Proxy (me)", "svc/a"})
    EXPECT_EQ(file.find(secret), std::string::npos) << secret;

  ASSERT_TRUE(store.remove("svc/a/proxy").has_value());
  // Removing an entry that is already gone counts as success.
  ASSERT_TRUE(store.remove("svc/a/proxy").has_value());
  EXPECT_EQ(store.read("svc/a/proxy").value(), std::nullopt);

  // The file copied to another user's folder does not open there.
  jvr_test::TempDir theirs;
  std::filesystem::copy_file(dir / "keychain.sealed", theirs / "keychain.sealed");
  const KeychainFile copy(UserSeal(theirs.path()));
  // The other folder needs a key first, or the read would fail for want of one and show nothing
  // about a wrong key.
  ASSERT_TRUE(UserSeal(theirs.path()).seal(bytes("make a key")).has_value());
  const auto read = copy.read("svc/b/login/1");
  // A keychain that is there but cannot be opened is an error with missing false, which sets it
  // apart from having no folder at all, where missing is true.
  ASSERT_FALSE(read.has_value());
  EXPECT_FALSE(read.error().missing);
  EXPECT_TRUE(KeychainFile(UserSeal(std::filesystem::path())).read("a").error().missing);
}

}  // namespace
