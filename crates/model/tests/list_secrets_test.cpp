// The list file's sign-ins: sealed on disk, opened again on loading.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "jvr_test/temp_dir.hpp"
#include "skerrydownloadmanager/secrets/vault.hpp"
#include "skerrydownloadmanager/store/list_file.hpp"

namespace {

namespace fs = std::filesystem;
namespace store = skerrydownloadmanager::store;
namespace model = skerrydownloadmanager::model;
namespace secrets = skerrydownloadmanager::secrets;
using skerrydownloadmanager::settings::DebridAccount;

// The seal key, the keychain file and the data folder live in one temporary home for the run,
// and the regional defaults follow a pinned locale.
class SealHome : public testing::Environment {
 public:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("jvr-list-secrets-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "data");
    ::setenv("JVR_DATA_DIR", (root_ / "data").c_str(), 1);
    ::setenv("JVR_TEST_SEAL_DIR", (root_ / "me").c_str(), 1);
    ::setenv("JVR_KEYCHAIN_SERVICE", "JVR-test-list", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  }
  // The vault's thread may still be writing the keychain in the home: let it finish first.
  void TearDown() override {
    auto& vault = secrets::global();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (vault.busy() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

 private:
  fs::path root_;
};
const auto* const kHome = testing::AddGlobalTestEnvironment(new SealHome);

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

constexpr const char* kSecrets[] = {"proxy-Secret-1", "site-Secret-2", "debrid-Secret-3",
                                    "item-Secret-4"};

TEST(ListSecrets, NoSecretIsWrittenInTheClearAndLoadingOpensThemAgain) {
  jvr_test::TempDir dir;
  const fs::path list = dir / "downloads.json";

  auto s = store::SettingsRecord::defaults();
  s.proxy_host = "proxy.example";
  s.proxy_port = "3128";
  s.proxy_user = "me";
  s.proxy_pass = kSecrets[0];
  s.site_logins = {{"*.example.com/files", "anna", kSecrets[1]}};
  s.debrid_accounts = {DebridAccount{5, jvr_debrid::ServiceKind::TorBox, true, "anna", "",
                                     R"({"kind":"token","token":"debrid-Secret-3"})"}};
  auto url = jvr_engine::url::Url::parse("https://bob:item-Secret-4@example.com/a.zip").value();
  std::vector<model::Item> items{
      model::Item::make(3, url, "/d/a.zip", model::Category(model::Category::Tag::Compressed))};
  ASSERT_TRUE(items[0].login);

  std::optional<std::string> notice = "stale";
  auto bytes = store::encode(list, 4, items, std::nullopt, s, {}, &notice);
  ASSERT_TRUE(bytes) << bytes.error().message;
  EXPECT_FALSE(notice);
  ASSERT_TRUE(store::write(list, *bytes));
  // Written twice, so that the copy is made from a sealed file too.
  ASSERT_TRUE(store::write(list, *bytes));

  for (const auto& file : {list, store::backup_path(list)}) {
    const auto text = slurp(file);
    ASSERT_FALSE(text.empty()) << file;
    for (const char* secret : kSecrets) {
      SCOPED_TRACE(secret);
      EXPECT_EQ(text.find(secret), std::string::npos) << file;
    }
    EXPECT_NE(text.find("\"bob\""), std::string::npos);
  }

  const auto loaded = store::load_from(list);
  EXPECT_EQ(loaded.settings.proxy_pass, kSecrets[0]);
  ASSERT_EQ(loaded.settings.site_logins.size(), 1u);
  EXPECT_EQ(loaded.settings.site_logins[0].password, kSecrets[1]);
  ASSERT_EQ(loaded.settings.debrid_accounts.size(), 1u);
  EXPECT_EQ(loaded.settings.debrid_accounts[0].secret, s.debrid_accounts[0].secret);
  ASSERT_EQ(loaded.items.size(), 1u);
  ASSERT_TRUE(loaded.items[0].login);
  EXPECT_EQ(loaded.items[0].login->user, "bob");
  EXPECT_EQ(loaded.items[0].login->password, kSecrets[3]);
  EXPECT_EQ(loaded.items[0].url.str(), "https://example.com/a.zip");

  const auto only = store::settings_only(list);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->proxy_pass, kSecrets[0]);

  // A sign-in is sealed anew at each save, so its item stands between kept ones, never kept.
  store::ItemCache cache;
  auto around = items;
  around.insert(
      around.begin(),
      model::Item::make(1, jvr_engine::url::Url::parse("https://a.test/1").value(), "/d/1", {}));
  around.push_back(
      model::Item::make(2, jvr_engine::url::Url::parse("https://a.test/2").value(), "/d/2", {}));
  for (int save = 0; save < 2; ++save) {
    const auto kept = store::encode(cache, list, 4, around, std::nullopt, s, {});
    ASSERT_TRUE(kept) << kept.error().message;
    const std::string text = kept->joined();
    EXPECT_EQ(text.find(kSecrets[3]), std::string::npos);
    const auto parsed = store::parse_bytes(text);
    ASSERT_TRUE(parsed) << parsed.error();
    ASSERT_EQ(parsed->items.size(), 3u);
    EXPECT_TRUE(parsed->items[1].login);
  }
  EXPECT_EQ(cache.size(), 2u);
}

// The older array form of the settings member reads like the object form.
TEST(ListSecrets, SettingsInTheArrayFormRead) {
  const auto object = store::parse_bytes(R"({"next_id": 1, "items": [], "settings": {}})");
  ASSERT_TRUE(object) << object.error();
  const auto array = store::parse_bytes(R"({"next_id": 1, "items": [], "settings": []})");
  ASSERT_TRUE(array) << array.error();
  EXPECT_EQ(array->settings, object->settings);
  EXPECT_FALSE(store::parse_bytes(R"({"next_id": 1, "items": [], "settings": 5})"));
}

}  // namespace
