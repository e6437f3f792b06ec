/*
 * Follows secrets from the settings to their stored forms and back, with throwaway folders in
 * place of the user's own. A secret goes out either sealed ("dpapi:") or, once the vault has
 * confirmed its keychain write, as a "keychain:" reference. The first test works through the
 * process-wide vault, whose folders the global environment sets up before it runs. Later tests
 * build their own vaults, stepping one by hand through its writes, and point the seal at an
 * unusable folder to see that failure never lets a secret out in the clear.
 */
#include "skerrydownloadmanager/settings/sealed.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/secrets/prepared.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/settings/for_disk.hpp"
#include "skerrydownloadmanager/settings/json.hpp"

namespace {

namespace fs = std::filesystem;
namespace sealed = skerrydownloadmanager::settings::sealed;
namespace secrets = skerrydownloadmanager::secrets;
using skerrydownloadmanager::settings::DebridAccount;
using skerrydownloadmanager::settings::ForDisk;
using skerrydownloadmanager::settings::Settings;
using skerrydownloadmanager::settings::SiteLogin;

// The process-wide vault and seal point into one temporary home for the whole run.
class SealHome : public testing::Environment {
 public:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("jvr-sealed-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "data");
    ::setenv("JVR_DATA_DIR", (root_ / "data").c_str(), 1);
    ::setenv("JVR_TEST_SEAL_DIR", (root_ / "me").c_str(), 1);
    ::setenv("JVR_KEYCHAIN_SERVICE", "JVR-test-sealed", 1);
  }
  // The vault's thread may still be writing the keychain in the home: let it finish first.
  void TearDown() override {
    auto& vault = secrets::global();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (vault.busy() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // With an error code, remove_all reports a failure instead of throwing, so a leftover folder
    // doesn't fail the run.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  static fs::path root() { return root_; }

 private:
  static inline fs::path root_;
};
// Registered while statics are initialised, so SetUp has set the variables before any test asks
// for secrets::global(). GoogleTest takes ownership of the object and deletes it.
const auto* const kHome = testing::AddGlobalTestEnvironment(new SealHome);

// One secret of each kind: proxy, site login and debrid account. expect_no_secret_in searches for
// these same texts, so a secret changed here must change there too, or the leak checks pass
// without checking anything.
Settings with_secrets() {
  Settings s = Settings::defaults();
  s.proxy_host = "proxy.example";
  s.proxy_port = "3128";
  s.proxy_user = "me";
  s.proxy_pass = "proxy-Secret-1";
  s.site_logins = {{"*.example.com/files", "anna", "site-Secret-2"}};
  s.debrid_accounts = {DebridAccount{5, jvr_debrid::ServiceKind::TorBox, true, "anna", "",
                                     R"({"kind":"token","token":"debrid-Secret-3"})"}};
  return s;
}

// What the list writer writes: the sealed copy, its secrets marked prepared.
std::string list_text(const Settings& s, secrets::Vault* vault = nullptr) {
  const ForDisk copy = vault ? s.for_disk(*vault) : s.for_disk();
  // An EXPECT, since GoogleTest's ASSERT macros return without a value and can't be used in a
  // function that returns a string.
  EXPECT_TRUE(copy.unsaved.empty());
  // Must live until write is done: outside this scope serialize seals what it is given, and the
  // forms in the copy are already the stored ones.
  const secrets::prepared::Reset prepared;
  return skerrydownloadmanager::settings::write(copy.settings).dump(2);
}

// Looks for the bare token of the debrid secret, not its whole JSON, whose quotes would be escaped
// inside the written text and so never match.
void expect_no_secret_in(const std::string& text) {
  for (const char* secret : {"proxy-Secret-1", "site-Secret-2", "debrid-Secret-3"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in the clear";
}

TEST(SealedSecrets, the_list_text_holds_no_secret_in_the_clear_and_reads_them_back) {
  const Settings s = with_secrets();
  const std::string first = list_text(s);
  expect_no_secret_in(first);
  EXPECT_NE(first.find("\"proxy_pass\": \"dpapi:"), std::string::npos);
  auto back = skerrydownloadmanager::settings::read_text(first);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);
  // The opened secret gives the registry the account it was saved as.
  const auto account = back->debrid_accounts.at(0).account();
  ASSERT_TRUE(account);
  EXPECT_EQ(*account, (jvr_debrid::Account{
                          jvr_debrid::Credential(jvr_debrid::Credential::Token{"debrid-Secret-3"}),
                          5, jvr_debrid::ServiceKind::TorBox}));

  // Once the vault has them in the keychain, the file holds references only.
  auto& vault = secrets::global();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // The three secrets bring the generation to exactly 3. A test that ran earlier and stored others
  // through the global vault would upset this count.
  while (vault.generation() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(vault.generation(), 3u);
  const std::string second = list_text(s);
  expect_no_secret_in(second);
  const std::string ns = secrets::namespace_of((SealHome::root() / "data").string());
  // The closing quote pins the whole reference for the proxy and the account; the login's key ends
  // in a hash, so only its beginning is searched for.
  EXPECT_NE(second.find("\"keychain:JVR-test-sealed/" + ns + "/proxy\""), std::string::npos);
  EXPECT_NE(second.find("\"keychain:JVR-test-sealed/" + ns + "/debrid/5\""), std::string::npos);
  EXPECT_NE(second.find("keychain:JVR-test-sealed/" + ns + "/login/"), std::string::npos);
  expect_no_secret_in(jvr_test::read_file(SealHome::root() / "me" / "keychain.sealed"));
  back = skerrydownloadmanager::settings::read_text(second);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);

  // Another user (another key, another keychain) opens neither form, and the log says so.
  const jvr_test::ScopedEnv other("JVR_TEST_SEAL_DIR", (SealHome::root() / "other").c_str());
  // Both forms still read without an error: only the secrets come back empty, while fields such as
  // proxy_user survive. A settings file moved to another user therefore loses sign-ins, not the
  // rest.
  for (const bool referenced : {false, true}) {
    const std::string& text = referenced ? second : first;
    testing::internal::CaptureStderr();
    back = skerrydownloadmanager::settings::read_text(text);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->proxy_pass, "");
    EXPECT_EQ(back->site_logins.at(0).password, "");
    EXPECT_EQ(back->debrid_accounts.at(0).secret, "");
    EXPECT_EQ(back->proxy_user, "me");
    if (!referenced) {
      EXPECT_NE(log.find("sign-ins: a sealed sign-in can't be opened here"), std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find("sign-ins: proxy can't be read from the keychain (no such entry); its "
                         "reference is kept"),
                std::string::npos)
          << log;
    }
  }
}

TEST(SealedSecrets, an_account_whose_secret_is_no_credential_gives_none) {
  // In turn: empty, not JSON, a token kind without its token, and a valid object followed by a
  // second one.
  for (const char* secret :
       {"", "debrid-Secret-3", R"({"kind":"token"})", R"({"kind":"token","token":"a"} {})"}) {
    EXPECT_FALSE(
        (DebridAccount{5, jvr_debrid::ServiceKind::TorBox, true, "", "", secret}.account()))
        << secret;
  }
}

TEST(SealedSecrets, stored_forms_open_as_their_table_says) {
  // A secret that happens to look like a reference must come back as text, not be looked up in the
  // keychain.
  const auto sealed_text = sealed::seal("keychain:looks-like-a-reference");
  ASSERT_TRUE(sealed_text.has_value());
  EXPECT_TRUE(sealed_text->starts_with("dpapi:"));
  struct Case {
    std::string stored;
    std::string secret;
  };
  // "plain:" is taken off only when another stored-form prefix follows: "plain:plain:x" opens as
  // "plain:x", but "plain:abc" stays whole. A damaged "dpapi:" text opens as empty, never as its
  // own stored text.
  const Case cases[] = {
      {"", ""},
      {"plain:abc", "plain:abc"},
      {"plain:plain:x", "plain:x"},
      {"plain:keychain:a/b/c", "keychain:a/b/c"},
      {"an old plain secret", "an old plain secret"},
      {"dpapi:", ""},
      {"dpapi:not base64!", ""},
      {"dpapi:AAEC", ""},
      {"dpapi:AA=A", ""},
      {*sealed_text, "keychain:looks-like-a-reference"},
  };
  testing::internal::CaptureStderr();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(sealed::open(c.stored), c.secret);
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(sealed::seal(""), std::optional<std::string>(""));
  // Sealing the same text twice gives different results, so sealed forms can't be compared to tell
  // whether a secret has changed.
  EXPECT_NE(sealed::seal("same"), sealed::seal("same"));

  // While prepared, texts pass through both ways.
  {
    const secrets::prepared::Reset prepared;
    EXPECT_TRUE(secrets::is_prepared());
    // The same text opened as empty in the table above; here it comes back untouched.
    EXPECT_EQ(sealed::open("dpapi:AAEC"), "dpapi:AAEC");
    EXPECT_EQ(sealed::serialize("as it stands"), "as it stands");
  }
  EXPECT_FALSE(secrets::is_prepared());
  EXPECT_TRUE(sealed::serialize("x").starts_with("dpapi:"));
}

TEST(SealedSecrets, a_seal_that_fails_keeps_the_secret_out_of_the_file_and_says_so) {
  jvr_test::TempDir dir;
  jvr_test::write_file(dir / "file", "");
  // The seal folder would lie below a regular file, where no folder can be created, so sealing
  // fails.
  const jvr_test::ScopedEnv broken("JVR_TEST_SEAL_DIR", (dir / "file" / "below").c_str());
  const secrets::Vault portable("svc", "ns", false, false, std::make_unique<secrets::System>());
  const Settings s = with_secrets();
  const ForDisk copy = s.for_disk(const_cast<secrets::Vault&>(portable));
  EXPECT_EQ(copy.settings.proxy_pass, "");
  EXPECT_EQ(copy.settings.site_logins.at(0).password, "");
  EXPECT_EQ(copy.settings.debrid_accounts.at(0).secret, "");
  // The comparison includes the order: proxy, then debrid accounts, then site logins.
  EXPECT_EQ(copy.unsaved,
            (std::vector<std::string>{"proxy server proxy.example:3128", "TorBox (anna)",
                                      "*.example.com/files (anna)"}));
  ASSERT_TRUE(copy.notice().has_value());
  EXPECT_NE(copy.notice()->find("TorBox (anna)"), std::string::npos);
  // for_disk empties the secret in its copy alone; the settings in use keep theirs.
  EXPECT_EQ(s.proxy_pass, "proxy-Secret-1");
  // Any other JSON form of the settings leaves it out too.
  expect_no_secret_in(skerrydownloadmanager::settings::write(s).dump());
  // With no secret to lose, a broken seal is no reason for a notice.
  EXPECT_EQ(Settings::defaults().for_disk(const_cast<secrets::Vault&>(portable)).notice(),
            std::nullopt);
}

TEST(SealedSecrets, keys_are_unique_per_write_and_references_follow_confirmed_writes) {
  jvr_test::TempDir keychain;
  secrets::Vault vault("svc", "tag", true, false,
                       std::make_unique<secrets::System>(keychain.path().string()));
  Settings s = with_secrets();
  // Two accounts now share id 5 but hold different secrets; under one key the second would
  // overwrite the first. The repeat gets a suffix, giving "debrid/5" and "debrid/5-2".
  s.debrid_accounts.push_back(s.debrid_accounts.front());
  s.debrid_accounts.back().secret = "debrid-Secret-3b";
  const auto first = s.for_disk(vault);
  // Nothing has been written to the keychain yet, so the first copy must carry the sealed form; a
  // reference now could point at an entry that never arrives.
  EXPECT_TRUE(first.settings.proxy_pass.starts_with("dpapi:"));
  vault.open_keychain();
  vault.run_once();
  const auto second = s.for_disk(vault);
  EXPECT_EQ(second.settings.proxy_pass, "keychain:svc/tag/proxy");
  EXPECT_EQ(second.settings.debrid_accounts.at(0).secret, "keychain:svc/tag/debrid/5");
  EXPECT_EQ(second.settings.debrid_accounts.at(1).secret, "keychain:svc/tag/debrid/5-2");
  EXPECT_EQ(second.settings.site_logins.at(0).password,
            "keychain:svc/tag/" +
                skerrydownloadmanager::settings::login_key("*.example.com/files", "anna"));
  // A fixed value pins how the key is derived: a changed derivation would no longer match the
  // references in files already written.
  EXPECT_EQ(skerrydownloadmanager::settings::login_key("*.example.com", "user"),
            "login/fee1f55a6571f6a3");

  // A download's own login joins the same write: sealed first, then referenced, and kept
  // wanted so that a sweep leaves it.
  {
    skerrydownloadmanager::settings::ListSealing sealing(vault);
    sealing.settings(s);
    const auto stored = sealing.item_password(42, "bob", "item-Secret-4");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->starts_with("dpapi:"));
    EXPECT_EQ(sealed::open(*stored), "item-Secret-4");
  }
  vault.run_once();
  {
    skerrydownloadmanager::settings::ListSealing sealing(vault);
    sealing.settings(s);
    EXPECT_EQ(sealing.item_password(42, "bob", "item-Secret-4"),
              std::optional<std::string>("keychain:svc/tag/item/42"));
  }
  vault.saved();
  vault.sweep();
  // Opening it through the vault shows that the entry itself outlived the sweep, not merely its
  // reference.
  EXPECT_EQ(vault.open("keychain:svc/tag/item/42"), "item-Secret-4");
  {
    jvr_test::TempDir dir;
    jvr_test::write_file(dir / "file", "");
    const jvr_test::ScopedEnv broken("JVR_TEST_SEAL_DIR", (dir / "file" / "below").c_str());
    skerrydownloadmanager::settings::ListSealing sealing(vault);
    // Item 43 is new, so no confirmed entry can stand in for the failed seal. The answer is none,
    // not the plain password.
    EXPECT_EQ(sealing.item_password(43, "bob", "never-plain"), std::nullopt);
  }

  // A portable copy keeps every secret in the settings, yet still reads references.
  secrets::Vault portable("svc", "tag", false, false,
                          std::make_unique<secrets::System>(keychain.path().string()));
  // This vault shares the first one's keychain folder, which is why it finds the entry written
  // there.
  EXPECT_EQ(portable.open("keychain:svc/tag/proxy"), "proxy-Secret-1");
  EXPECT_TRUE(s.for_disk(portable).settings.proxy_pass.starts_with("dpapi:"));
  // for_disk has queued no keychain write.
  EXPECT_FALSE(portable.busy());
}

}  // namespace
